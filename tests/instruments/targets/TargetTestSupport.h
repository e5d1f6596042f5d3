#pragma once

#include "core/channels/Listener.h"
#include "instruments/alerts/UserNotificationManager.h"
#include "instruments/ownship/OwnShipData.h"
#include "instruments/sentences/AISSentences.h"
#include "instruments/targets/AISTargetManager.h"
#include "instruments/targets/TargetMark.h"
#include "overlays/base/OverlayObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::test {

// An alert display that writes down what it is told.
class RecordingDisplay final : public UserNotificationManager::UserInterface {
public:
    struct Call {
        bool added;
        std::int32_t id;
        std::string title;
        std::string text;
    };

    void add(std::int32_t id, const std::string& title, const std::string& text) override
    {
        calls.push_back({ true, id, title, text });
    }
    void remove(std::int32_t id) override { calls.push_back({ false, id, {}, {} }); }

    int Count(bool added, std::int32_t id) const
    {
        int count = 0;
        for (const Call& call : calls)
            count += call.added == added && call.id == id;
        return count;
    }

    std::vector<Call> calls;
};

// Stands in for the mark manager: keeps every mark request while it lives.
class RecordingMarks {
public:
    RecordingMarks()
    {
        SetTargetMarkHandler([this](const CTargetMark& mark) { marks.push_back(mark); });
    }
    ~RecordingMarks() { SetTargetMarkHandler(nullptr); }
    RecordingMarks(const RecordingMarks&) = delete;
    RecordingMarks& operator=(const RecordingMarks&) = delete;

    std::vector<CTargetMark> marks;
};

// Counts the publications of one overlay object by change state.
class OverlayLog final : public Listener<COverlayObject> {
public:
    void OnUpdate(COverlayObject& object) override
    {
        if (&object == watched)
            states.push_back(object.ChangeState());
    }
    int Count(std::uint32_t state) const
    {
        int count = 0;
        for (std::uint32_t seen : states)
            count += seen == state;
        return count;
    }

    const COverlayObject* watched = nullptr;
    std::vector<std::uint32_t> states;
};

// The stored target of the MMSI; fails the test, and gives a blank
// target, when there is none.
inline CAISTarget& StoredTarget(std::uint32_t mmsi)
{
    CAISTarget* target = AISTargets().Find(mmsi);
    EXPECT_NE(target, nullptr) << mmsi;
    static CAISTarget none(0);
    return target ? *target : none;
}

// A decoded report published on the VDM channel, as the dispatcher does.
inline void PublishReport(const CNEMA_AIS::AISMessage& message)
{
    CNEMA_AIS::VDM report(nullptr);
    static_cast<CNEMA_AIS::AISMessage&>(report) = message;
    Listener<CNEMA_AIS::VDM>::Publish(report);
}

// A position report of type 1 (class A) or 18 (class B).
inline CNEMA_AIS::AISMessage PositionReport(std::uint8_t type, std::uint32_t mmsi, double latitude, double longitude,
    float course, float speed, float heading = CNEMA_AIS::kHeadingNotAvailable)
{
    CNEMA_AIS::AISMessage m;
    m.messageType = type;
    m.mmsi = mmsi;
    m.latitude = latitude;
    m.longitude = longitude;
    m.courseOverGround = course;
    m.speedOverGround = speed;
    m.heading = heading;
    m.navigationalStatus = 0;
    return m;
}

// An own-ship fix published as the own ship publishes one.
inline void PublishOwnFix(double latitude, double longitude, float course, float speed)
{
    CDataGPSPosition fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.frame.Init(latitude, longitude);
    fix.fixType = CDataGPSPosition::kGPSFix;
    fix.SetCourseSpeed(course, speed);
    fix.SelectSource(false);
    Listener<CDataGPSPosition>::Publish(fix);
}

} // namespace ostrel::test
