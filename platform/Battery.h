#pragma once

#include <cstdint>
#include <string>

// The device's battery as the kernel lists it among the power supplies: the
// first supply (in name order) whose "type" is "Battery".

struct BatteryReading {
    // 1 discharging, 2 charging, 3 full, 0 unknown.
    std::uint32_t state = 0;
    // 0 (empty) to 1 (full).
    float level = 0.0f;
};

inline constexpr const char* kPowerSupplyRoot = "/sys/class/power_supply";

// The folder that lists the power supplies; tests point it at a folder of
// their own.
void SetPowerSupplyRoot(const std::string& folder);

// False, leaving the reading alone, when no supply is a battery. A battery
// whose capacity cannot be read has level 0.
bool ReadBattery(BatteryReading& reading);
