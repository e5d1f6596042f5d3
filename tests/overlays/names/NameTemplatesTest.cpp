/*
 * Checks how numbered names are made from patterns with a "#". MakeUniqueName looks through
 * existing objects for the largest number in use, while waypoint names first get the route name
 * and then their own number. Both kinds end at a length limit.
 */
#include "overlays/names/NameTemplates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// MakeUniqueName needs no more of an object than a name reached through a pointer.
struct Named {
    std::string name;
};

std::vector<std::unique_ptr<Named>> Objects(const std::vector<std::string>& names)
{
    std::vector<std::unique_ptr<Named>> objects;
    for (const std::string& name : names)
        objects.push_back(std::make_unique<Named>(Named { name }));
    return objects;
}

TEST(NameTemplates, ANewNameTakesOneMoreThanTheLargestNumberAfterThePrefix)
{
    struct Case {
        const char* pattern;
        std::vector<std::string> existing;
        const char* expected;
    };
    // Text after the number is ignored, so "Trip 10" counts and gives 11. The last "#" takes the
    // number, "%%" stands for one percent sign, and a number too large for 64 bits ends at the
    // maximum instead of wrapping.
    const Case cases[] = {
        { "P#", { "P1", "P7", "Q9" }, "P8" },
        { "P#", {}, "P1" },
        { "P#", { "Q9", "p4" }, "P1" },
        { "P#", { "Pier", "P" }, "P1" },
        { "P#", { "P-5" }, "P1" },
        { "R#", { "R3", "R12", "R4a" }, "R13" },
        { "Trip # of the day", { "Trip 2 of the day", "Trip 10" }, "Trip 11 of the day" },
        { "A#B#", { "A#B2", "AXB9" }, "A#B3" },
        { "#", { "5", "x" }, "6" },
        { "Mark", { "Mark" }, "Mark" },
        { "100%% #", { "100% 4" }, "100% 5" },
        { "P#", { "P99999999999999999999" }, "P9223372036854775807" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeUniqueName(c.pattern, Objects(c.existing)), c.expected) << c.pattern;
}

TEST(NameTemplates, WaypointPatternsTakeTheRouteNameAndTheirNumber)
{
    struct Case {
        const char* pattern;
        const char* route;
        std::int64_t number;
        const char* expected;
    };
    // Only the first "%R" is replaced; without a "#" the number is appended.
    const Case cases[] = {
        { "%RP#", "R3", 1, "R3P1" },
        { "%RP#", "Bay to Cove", 12, "Bay to CoveP12" },
        { "WP", "R1", 4, "WP4" },
        { "%R-%R #", "X", 2, "X-%R 2" },
        { "a#b#c", "R", 7, "a#b7c" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceLastHash(ReplaceRouteName(c.pattern, c.route), c.number), c.expected) << c.pattern;
}

TEST(NameTemplates, NamesStayWithinWhatObjectFilesStore)
{
    // A route named by a long imported text, its waypoints after it.
    const std::string route(999'998, 'r');
    // 999,998 characters plus "-12" would be 1,000,001, so the last digit is cut.
    const std::string waypoint = ReplaceLastHash(ReplaceRouteName("%R-#", route), 12);
    EXPECT_EQ(waypoint, route + "-1");
    // The next number is 100, but only its first digit fits within 1,000,000 characters.
    const std::string pattern = std::string(999'999, 'P').append("#");
    EXPECT_EQ(MakeUniqueName(pattern, Objects({ std::string(999'999, 'P').append("99") })),
        std::string(999'999, 'P').append("1"));
}

} // namespace
