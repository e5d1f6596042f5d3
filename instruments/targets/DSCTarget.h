#pragma once

#include "core/channels/Listener.h"
#include "core/heartbeat/Heartbeat.h"
#include "instruments/sentences/DSCSentences.h"

#include <cstdint>
#include <map>

// A finished DSC call: the DSC sentence with its expansion (DSE), when one
// came. Published on Listener<CDSCTarget>.
struct CDSCTarget {
    static constexpr std::int32_t kNotDistress = -1;
    static constexpr std::uint8_t kWest = 1; // quadrant flags
    static constexpr std::uint8_t kSouth = 2;

    std::uint32_t mmsi = 0;
    double latitude = 0.0; // degrees
    double longitude = 0.0;
    float course = 0.0f; // degrees; 0 until an expansion gives it
    float speed = 0.0f; // knots
    double time = 0.0; // seconds of the program clock, when the DSC came
    std::uint8_t quadrant = 0;
    std::int32_t natureOfDistress = kNotDistress;
};

// Joins each DSC call with a position to its expansion, by MMSI, and
// publishes the finished call: at once when no expansion is announced,
// with the last DSE of the expansion, or, when the expansion has not
// completed within 10 s (on the monotonic clock, which no sentence moves),
// with the call's own position.
//
// One static object; user-interface thread only.
class CDSCTargetManager final : Listener<CNMEA_DSC::DSC>, Listener<CNMEA_DSC::DSE>, public CHeartbeat::Counter {
public:
    static constexpr double kExpansionWaitSeconds = 10.0;
    static constexpr std::int32_t kDistressFormat = 12;

    CDSCTargetManager();

    // Publishes the calls whose expansion is overdue.
    void OnHeartbeat() override;

    std::size_t PendingCalls() const { return m_pending.size(); }

private:
    void OnUpdate(CNMEA_DSC::DSC& call) override;
    void OnUpdate(CNMEA_DSC::DSE& expansion) override;
    // A call waiting for its expansion.
    struct Pending {
        CDSCTarget call;
        double heardAt = 0.0; // seconds of the monotonic clock
    };
    using PendingMap = std::map<std::uint32_t, Pending>;

    void Publish(PendingMap::iterator pending);

    PendingMap m_pending;
};

// Turns each published call into the mark "DSC:%d" of its MMSI, red for a
// distress call, green otherwise. A distress call raises the alert
// "DSC Distress Call" (id minus the MMSI) with the nature of distress and
// the distance, and navigates to its mark when it is within 500 m or the
// own ship has no position.
//
// One static object; user-interface thread only.
class CDSC_to_Mark final : Listener<CDSCTarget> {
public:
    static constexpr double kNavigateRange = 500.0; // metres
    // The distance that counts while the own ship has no position.
    static constexpr double kUnknownDistance = 100.0;

    CDSC_to_Mark();

    // "Fire", "Flooding", ... "Man overboard", else "Distress code %d".
    static std::string NatureText(std::int32_t nature);

private:
    void OnUpdate(CDSCTarget& call) override;
};

// The program's DSC store.
CDSCTargetManager& DSCTargets();
