#include "platform/Clock.h"

#include <QDateTime>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

double NowSeconds()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

double ElapsedSeconds()
{
#ifdef CLOCK_BOOTTIME
    // The steady clock stands still while the computer sleeps: after a
    // night suspended the wall clock would seem set a night ahead.
    timespec now {};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string FormatDate(double seconds)
{
    // Beyond a million years either way no calendar of the C library or of
    // Qt holds the date.
    constexpr double kLimit = 3.2e13;
    if (!(std::abs(seconds) < kLimit))
        return {};
    // The C library's local time, unlike Qt's, does not read the zone file
    // again at every call: lists format thousands of dates.
    const auto whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm local {};
    const bool found = localtime_r(&whole, &local) != nullptr;
    const int year = local.tm_year + 1900;
    if (!found || year < 1 || year > 9999) {
        // Qt's calendar has no year 0, and more digits make a longer year.
        const QDate date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0), Qt::LocalTime).date();
        return date.toString(Qt::TextDate).toStdString();
    }
    // Qt's text date, without its locale's strings.
    static const char* const kDays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static const char* const kMonths[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    char text[24];
    std::snprintf(text, sizeof text, "%s %s %d %04d", kDays[local.tm_wday], kMonths[local.tm_mon], local.tm_mday, year);
    return text;
}

double DateToSeconds(int year, int month, int day)
{
    using namespace std::chrono;
    // The chrono types keep only a short year and a byte for month and day:
    // values outside their range would wrap to another, valid date.
    if (year < static_cast<int>(std::chrono::year::min()) || year > static_cast<int>(std::chrono::year::max())
        || month < 1 || month > 12 || day < 1 || day > 31)
        return std::numeric_limits<double>::quiet_NaN();
    const year_month_day date { std::chrono::year { year }, std::chrono::month { static_cast<unsigned>(month) },
        std::chrono::day { static_cast<unsigned>(day) } };
    if (!date.ok())
        return std::numeric_limits<double>::quiet_NaN();
    const auto days = sys_days { date }.time_since_epoch().count();
    return static_cast<double>(days) * 86400.0;
}
