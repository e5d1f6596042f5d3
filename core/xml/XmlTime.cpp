#include "core/xml/XmlTime.h"

#include "core/text/StringUtils.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

std::string FormatXmlTime(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    const auto whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm utc {};
    if (!gmtime_r(&whole, &utc))
        return {};
    return FormatString("%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
        utc.tm_min, utc.tm_sec);
}

double ParseXmlTime(const std::string& text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return 0;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return 0;

    // Track points come in runs of the same day: keep that day's value.
    thread_local long long cachedKey = -1;
    thread_local double cachedDay = 0;
    const long long key = (static_cast<long long>(year) * 256 + month) * 256 + day;
    if (key != cachedKey) {
        cachedDay = DateToSeconds(year, month, day);
        cachedKey = key;
    }
    if (std::isnan(cachedDay))
        return 0;
    return cachedDay + hour * 3600.0 + minute * 60.0 + second;
}
