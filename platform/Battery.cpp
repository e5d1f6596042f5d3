/*
 * Finds the first power supply of type "Battery" under a replaceable root folder and turns its
 * one-line status and capacity files into a state number and a share. Each call lists and reads
 * the folders afresh; only the root is kept between calls.
 */
#include "platform/Battery.h"

#include "platform/FileSystem.h"
#include "platform/TextLines.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

std::string& PowerSupplyRoot()
{
    static std::string root = kPowerSupplyRoot;
    return root;
}

std::uint32_t StateOf(const std::string& status)
{
    if (status == "Discharging")
        return 1;
    if (status == "Charging")
        return 2;
    if (status == "Full")
        return 3;
    return 0;
}

// The capacity in percent as a share; 0 when it is not a whole number.
float LevelOf(const std::string& capacity)
{
    int percent = 0;
    const char* end = capacity.data() + capacity.size();
    const auto [last, error] = std::from_chars(capacity.data(), end, percent);
    // The number must use up the whole line: "87" gives 0.87, while "87%" and an empty line give
    // 0.
    if (error != std::errc() || last != end)
        return 0.0f;
    return static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
}

} // namespace

void SetPowerSupplyRoot(const std::string& folder)
{
    PowerSupplyRoot() = folder;
}

bool ReadBattery(BatteryReading& reading)
{
    std::vector<std::string> supplies;
    ListDirectory(PowerSupplyRoot(), supplies);
    // Folders are listed in no fixed order; sorting makes BAT0 win over BAT1 at every call.
    std::sort(supplies.begin(), supplies.end());
    for (const std::string& supply : supplies) {
        const std::string folder = PowerSupplyRoot() + "/" + supply;
        if (ReadFirstLine(folder + "/type") != "Battery")
            continue;
        reading.state = StateOf(ReadFirstLine(folder + "/status"));
        reading.level = LevelOf(ReadFirstLine(folder + "/capacity"));
        return true;
    }
    return false;
}
