#pragma once

#include "core/channels/Listener.h"
#include "core/geo/LocalFrame.h"
#include "instruments/ownship/OwnShipData.h"
#include "instruments/race/StartData.h"

#include <cstdint>
#include <functional>
#include <string>

// Time to the race start, the own ship's signed distance to the start line
// and how early or late it would reach the line at its present closing
// speed. Recomputed on every start timer, start line and own fix, and
// published on Listener<CDataDistanceToStart> (with a fix and a usable
// line; once more, cleared, when the line stops being usable). At the start
// it shows the chosen page, and two minutes before it starts a new track,
// through the handlers below.
class CDataDistanceToStart final : Listener<CDataStartTimer>, Listener<CDataGPSPosition>, Listener<CDataStartLine> {
public:
    static constexpr double kNoStart = 1e10;
    static constexpr double kMinimumLineLength = 5.0; // metres
    static constexpr double kMaximumLineLength = 10000.0;
    static constexpr double kNewTrackSeconds = 120.0; // before the start
    static constexpr double kMarginHorizon = 3600.0; // seconds before the start

    // The program's record.
    static CDataDistanceToStart& Current();

    double timeToStart = kNoStart; // seconds
    double distance = 0.0; // metres to the line, positive on the pre-start side
    bool distanceValid = false;
    // Seconds the own ship needs to reach the line minus the time to start;
    // negative: early.
    double margin = 0.0;
    bool marginValid = false;
    CLocalFrame lineFrame; // origin at the right end; unset without a usable line
    double normalEast = 0.0; // unit normal of the line, towards the course side
    double normalNorth = 0.0;

private:
    CDataDistanceToStart() = default;

    // What the computation takes of the last own fix.
    struct OwnFix {
        std::int32_t fixType = CDataGPSPosition::kNoFix;
        double fixTime = 0.0;
        double latitude = 0.0;
        double longitude = 0.0;
        std::int32_t source = CDataSpeedDirection::kNoSource;
        UnitVector direction;
        float gpsSpeed = 0.0f;
    };

    void OnUpdate(CDataStartTimer& timer) override;
    void OnUpdate(CDataGPSPosition& fix) override;
    void OnUpdate(CDataStartLine& line) override;

    // Recomputes and publishes; true when the distance is valid.
    bool Update();
    void UpdateStartTime(const CDataStartTimer& timer);
    void PublishCleared();

    OwnFix m_fix;
};

// Shows the page that best matches a five-id signature, at the start. The
// display views install it; without one nothing happens.
using StartPageHandler = std::function<void(const std::uint32_t (&signature)[CDataStartTimer::kPageIds])>;
void SetStartPageHandler(StartPageHandler handler);

// Starts a new track with the name (stopping the one being recorded), two
// minutes before the start. The track recorder installs it; without one
// nothing happens.
using StartTrackHandler = std::function<void(const std::string& name)>;
void SetStartTrackHandler(StartTrackHandler handler);
