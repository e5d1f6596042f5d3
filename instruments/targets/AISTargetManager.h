#pragma once

#include "core/geo/LocalFrame.h"
#include "core/heartbeat/Heartbeat.h"
#include "instruments/ownship/OwnShipData.h"
#include "instruments/sentences/AISSentences.h"
#include "instruments/targets/AISTarget.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The settings of the AIS targets, section "CAISTargetManager".
struct CAISSettings {
    float alarmDistance = 300.0f; // CPA limit, metres, all but class B
    float cpaClassBDistance = 100.0f; // CPA limit for class B, metres
    float alarmTime = 1200.0f; // TCPA limit, seconds
    float minClosingVelocityKnots = 1.0f;
    bool alarmBeep = true; // collision alarms raise and clear alerts
    bool recordTracks = false; // kept only
    bool showRangeRing = false; // range rings around targets
    bool enableSettings = false; // set by the first target heard
};

// Every AIS target heard, by MMSI. Position reports (VDM) create and update
// targets, colour them by status and class and, while the own ship has a
// fix, test them against it: closest point of approach (CPA) and the time
// to it (TCPA) raise and clear collision alerts, and a man-overboard beacon
// within 10 km raises its alert and asks for its mark. Without a fix
// targets have no CPA and raise no alert; the next fix tests them all.
// A target's CPA starts from where its last report puts it now: moved on
// along its course at its speed for the time since. Reports of the own
// transponder (VDO) feed the own ship while no other source has a fix.
// Every 120 s targets silent for 366 s are marked lost and those silent
// for 600 s removed; silence is measured on the monotonic clock, which no
// sentence moves. A target silent for 366 s when the own fix returns is
// marked lost at once, without a CPA. Alert ids are the MMSI, so numbers
// of ten digits, which are no MMSI, make no target.
//
// One static object, reached through AISTargets(); user-interface thread
// only.
class CAISTargetManager final : Listener<CNEMA_AIS::VDM>,
                                Listener<CNEMA_AIS::VDO>,
                                Listener<CDataGPSPosition>,
                                public CHeartbeat::Counter {
public:
    class Persistant;
    class SettingsPage;

    using TargetMap = std::map<std::uint32_t, std::unique_ptr<CAISTarget>>;

    static constexpr std::int32_t kAgeingTicks = 1200;
    static constexpr double kLostContactSeconds = 366.0;
    static constexpr double kExpirySeconds = 600.0;
    static constexpr double kManOverboardRange = 10000.0; // metres
    static constexpr double kNavigateRange = 500.0; // metres
    // Nine digits at most; higher ids belong to other alerts.
    static constexpr std::uint32_t kMaxMMSI = 999'999'999;

    CAISTargetManager();

    // A decoded message heard at `heardAt` (seconds of the monotonic clock,
    // MonotonicNow). Incomplete messages (type 0) and numbers above
    // kMaxMMSI change nothing.
    void Update(const CNEMA_AIS::AISMessage& message, double heardAt);

    // Distance, bearing, CPA and TCPA of the target, where its last report
    // puts it now, against the own ship, with the colour and the alerts
    // that follow. Needs an own fix.
    void CheckAlarms(CAISTarget& target);

    // Ageing.
    void OnHeartbeat() override;

    // Loads an instrument server's target list, an XML document whose
    // "Watchmate" element holds a "Target" element per vessel (its "MMSI",
    // "Name", "VesselTypeString" and "CallSign"). Targets heard of this way
    // have no position until a report gives one. False when the file holds
    // no list.
    bool ReadWatchmateXml(const std::string& path);

    CAISTarget* Find(std::uint32_t mmsi);
    const TargetMap& Targets() const { return m_targets; }
    // Whether the own ship has a fix now, so that targets can be tested.
    bool HasOwnPosition() const { return m_hasOwnFix; }

    CAISSettings settings;

private:
    void OnUpdate(CNEMA_AIS::VDM& report) override;
    void OnUpdate(CNEMA_AIS::VDO& report) override;
    void OnUpdate(CDataGPSPosition& fix) override;

    CAISTarget& FindOrCreate(std::uint32_t mmsi);
    void MarkLost(CAISTarget& target);
    void ClearAlert(CAISTarget& target);
    void RaiseCollisionAlert(CAISTarget& target);
    void ManOverboard(CAISTarget& target);
    void EnableSettings();
    // The own fix is lost: no target's CPA holds any longer.
    void ForgetClosestApproaches();
    // The own fix is back: every target is tested against it.
    void CheckAllAlarms();

    TargetMap m_targets;
    CLocalFrame m_frame; // on the own ship at its last fix
    bool m_hasOwnFix = false;
    float m_ownVelocityEast = 0.0f; // m/s
    float m_ownVelocityNorth = 0.0f;
    std::string m_alertTitle;
    std::string m_alertText;
};

// The program's AIS target store.
CAISTargetManager& AISTargets();
