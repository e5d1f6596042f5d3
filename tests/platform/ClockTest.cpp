/*
 * Checks the clock functions, which count seconds from the start of 1970 in UTC. Dates turn into
 * seconds by UTC, while seconds turn into text by the local zone. The tests of the text therefore
 * set TZ and call tzset first, and go back to UTC at the end, since the zone holds for the whole
 * process.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

TEST(Clock, NowSecondsFollowsTheWallClock)
{
    // std::time drops the fraction, so the clock may read almost a second more at once; the bound
    // of 2 leaves another for a slow run.
    const double before = static_cast<double>(std::time(nullptr));
    const double now = NowSeconds();
    EXPECT_GE(now, before);
    EXPECT_LT(now, before + 2.0);
}

TEST(Clock, DateToSecondsGivesMidnightUtc)
{
    struct Case {
        int year, month, day;
        double seconds;
    };
    // The last case lies past 2147483647, the end of a signed 32-bit count, and 1969 gives a
    // negative one.
    const Case cases[] = {
        { 1970, 1, 1, 0.0 },
        { 2000, 2, 29, 951782400.0 },
        { 2026, 12, 12, 1797033600.0 },
        { 1969, 12, 31, -86400.0 },
        { 2038, 1, 20, 2147558400.0 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DateToSeconds(c.year, c.month, c.day), c.seconds) << c.year << '-' << c.month << '-' << c.day;
}

TEST(Clock, DateToSecondsRejectsDatesThatDoNotExist)
{
    // 257 is 1 modulo 256, so a month or day cut to eight bits would pass as valid.
    const int invalid[][3] = { { 2001, 2, 29 }, { 2020, 13, 1 }, { 2020, 0, 10 }, { 2020, 4, 31 }, { 2020, 1, 0 },
        { 2020, 1, 32 }, { 100000, 1, 1 }, { -100000, 1, 1 }, { 2020, 257, 1 }, { 2020, 1, 257 } };
    for (const auto& date : invalid)
        EXPECT_TRUE(std::isnan(DateToSeconds(date[0], date[1], date[2])))
            << date[0] << '-' << date[1] << '-' << date[2];
}

TEST(Clock, FormatDateGivesTheLocalDate)
{
    setenv("TZ", "Pacific/Auckland", 1);
    tzset();
    // 2026-12-12 11:30 UTC is already the 13th in Auckland (UTC+13).
    EXPECT_EQ(FormatDate(1797033600.0 + 11.5 * 3600), "Sun Dec 13 2026");
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(FormatDate(1797033600.0 + 11.5 * 3600), "Sat Dec 12 2026");
}

// The local date as Qt's local time gives it, at moments either side of
// midnights, daylight-saving changes and the epoch, in zones either side of
// UTC; no text for a moment that is no number.
TEST(Clock, FormatDateAgreesWithQtsLocalTime)
{
    const char* const zones[] = { "Pacific/Auckland", "America/New_York", "Europe/Amsterdam", "UTC" };
    // -0.5 is still 1969 in UTC; rounding toward zero would give 1970.
    const double moments[] = { 0.0, -0.5, -1.0, -86'400.5, 1797033600.0 + 11.5 * 3600 - 0.25, 1797033600.0 - 0.001,
        1774746000.0 - 1, 1774746000.0, 1762650000.0 + 4.999 * 3600, -2208988800.0, 4102444800.0 + 0.75,
        -62135596800.0 + 43200, -62135596800.0 - 86400 * 400, 253402300800.0 - 3600, 253402300800.0 + 86400 * 3 };
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        tzset();
        for (double seconds : moments) {
            const auto msecs = static_cast<qint64>(seconds * 1000.0);
            const std::string expected
                = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).date().toString(Qt::TextDate).toStdString();
            EXPECT_EQ(FormatDate(seconds), expected) << zone << " " << std::fixed << seconds;
        }
    }
    // Kept out of the loop above because none of these fits the cast to qint64. 1e300 is finite,
    // yet it gets no text either.
    for (double bad : { std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300 })
        EXPECT_EQ(FormatDate(bad), "") << bad;
    setenv("TZ", "UTC", 1);
    tzset();
}

} // namespace
