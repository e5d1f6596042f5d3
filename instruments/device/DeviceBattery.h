#pragma once

#include "core/heartbeat/Heartbeat.h"

#include <cstdint>

// The device's battery, published on its channel (Listener<DeviceBatteryState>)
// whenever a reading changes it.
struct DeviceBatteryState {
    static constexpr std::uint32_t kUnknown = 0;
    static constexpr std::uint32_t kDischarging = 1;
    static constexpr std::uint32_t kCharging = 2;
    static constexpr std::uint32_t kFull = 3;

    // One of the above; any other value counts as unknown.
    std::uint32_t state = kUnknown;
    // 0 (empty) to 1 (full).
    float level = 0.0f;

    bool operator==(const DeviceBatteryState&) const = default;
};

// The program-wide current state: unknown at level 0 until a reading.
DeviceBatteryState& CurrentBatteryState();

// Reads the platform's battery when made and every kPeriodTicks of the
// heartbeat; a reading that differs from the current state becomes it and
// is published. Without a battery the state stays as it is. Start-up makes
// one for the run; user-interface thread only.
class CDeviceBatteryMonitor final : public CHeartbeat::Counter {
public:
    static constexpr std::int32_t kPeriodTicks = 300; // 30 s

    CDeviceBatteryMonitor();

    void OnHeartbeat() override;
};
