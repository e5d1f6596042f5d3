#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

TEST(Clock, NowSecondsFollowsTheWallClock)
{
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

} // namespace
