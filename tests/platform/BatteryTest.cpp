/*
 * Checks how ReadBattery turns a folder of power supplies into a state number and a level from 0
 * to 1. The tests fill a fake folder first and then read, and the result tells whether a battery
 * was found. Without one the caller's reading is left as it was.
 */
#include "platform/Battery.h"

#include "tests/support/FakePowerSupplies.h"

#include <gtest/gtest.h>

namespace {

using ostrel::test::FakePowerSupplies;

TEST(Battery, TheFirstBatteryByNameIsReadAndOtherSuppliesPassedOver)
{
    FakePowerSupplies supplies;
    supplies.Add("AC", "Mains");
    supplies.Add("BAT1", "Battery", "Charging", "80");
    supplies.Add("ACAD", "Mains", "Full", "100");
    // Added last but first by name, so 45 and not 80 shows that the order of adding does not
    // count.
    supplies.Add("BAT0", "Battery", "Discharging", "45");
    BatteryReading reading;
    ASSERT_TRUE(ReadBattery(reading));
    EXPECT_EQ(reading.state, 1u);
    EXPECT_FLOAT_EQ(reading.level, 0.45f);
}

TEST(Battery, StatusAndCapacityGiveStateAndLevel)
{
    struct Case {
        const char* status;
        const char* capacity;
        std::uint32_t state;
        float level;
    };
    // Levels are held between 0 and 1: 150 gives 1.0 and -5 gives 0. Text that is not wholly a
    // number, such as "45%", gives 0 and not 0.45.
    const Case cases[] = {
        { "Discharging", "45", 1, 0.45f },
        { "Charging", "7", 2, 0.07f },
        { "Full", "100", 3, 1.0f },
        { "Not charging", "60", 0, 0.6f },
        { "Unknown", "0", 0, 0.0f },
        { "", "", 0, 0.0f },
        { "Discharging", "150", 1, 1.0f },
        { "Discharging", "-5", 1, 0.0f },
        { "Discharging", "45%", 1, 0.0f },
        { "Discharging", "abc", 1, 0.0f },
    };
    for (const Case& c : cases) {
        FakePowerSupplies supplies;
        supplies.Add("BAT0", "Battery", c.status, c.capacity);
        // No case expects 9 or 0.5, so a field left unwritten shows.
        BatteryReading reading { 9, 0.5f };
        ASSERT_TRUE(ReadBattery(reading)) << c.status;
        EXPECT_EQ(reading.state, c.state) << c.status;
        EXPECT_FLOAT_EQ(reading.level, c.level) << c.capacity;
    }
}

TEST(Battery, WithoutABatteryNothingIsRead)
{
    FakePowerSupplies supplies;
    BatteryReading reading { 2, 0.5f };
    EXPECT_FALSE(ReadBattery(reading)) << "no supplies";
    supplies.Add("AC", "Mains");
    supplies.Add("usb", "USB", "Charging", "50");
    EXPECT_FALSE(ReadBattery(reading));
    SetPowerSupplyRoot(supplies.Root() + "/missing");
    EXPECT_FALSE(ReadBattery(reading)) << "no folder";
    EXPECT_EQ(reading.state, 2u);
    EXPECT_FLOAT_EQ(reading.level, 0.5f);
}

} // namespace
