#include "core/xml/XmlTime.h"

#include "core/text/StringUtils.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kLatestZoneMinutes = 14 * 60;
// 60 is a leap second.
constexpr int kLatestSecond = 60;

// The fraction of a second that starts at text[i] with '.', as seconds; i
// moves past it.
double ReadFraction(const std::string& text, std::size_t& i)
{
    if (i >= text.size() || text[i] != '.')
        return 0;
    double fraction = 0;
    double scale = 0.1;
    for (++i; i < text.size() && IsDigit(text[i]); ++i, scale *= 0.1)
        fraction += (text[i] - '0') * scale;
    return fraction;
}

// Reads a zone "+hh:mm", "-hh:mm", "+hhmm" or "+hh" at text[i] into
// `offset`, seconds east of UTC: 0 for "Z", for nothing and for anything
// else. False for a zone beyond +-14:00 or with minutes beyond 59.
bool ReadZoneOffset(const std::string& text, std::size_t i, double& offset)
{
    offset = 0;
    if (i >= text.size() || (text[i] != '+' && text[i] != '-'))
        return true;
    const double sign = text[i] == '-' ? -1.0 : 1.0;
    int digits[4] = {};
    int count = 0;
    for (++i; i < text.size() && count < 4; ++i) {
        if (IsDigit(text[i]))
            digits[count++] = text[i] - '0';
        else if (text[i] != ':' || count != 2)
            break;
    }
    if (count != 2 && count != 4)
        return true;
    const int hours = digits[0] * 10 + digits[1];
    const int minutes = digits[2] * 10 + digits[3];
    if (minutes > 59 || hours * 60 + minutes > kLatestZoneMinutes)
        return false;
    offset = sign * (hours * 3600.0 + minutes * 60.0);
    return true;
}

} // namespace

std::string FormatXmlTime(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    const double milliseconds = std::round(seconds * 1000.0);
    const double whole = std::floor(milliseconds / 1000.0);
    const int fraction = static_cast<int>(milliseconds - whole * 1000.0);
    const auto time = static_cast<std::time_t>(whole);
    std::tm utc {};
    if (!gmtime_r(&time, &utc))
        return {};
    std::string text = FormatString("%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
        utc.tm_hour, utc.tm_min, utc.tm_sec);
    if (fraction != 0)
        text += FormatString(".%03d", fraction);
    text += 'Z';
    return text;
}

double ParseXmlTime(const std::string& text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dateEnd = 0;
    int end = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d%n", &year, &month, &day, &dateEnd) != 3
        || (text[static_cast<std::size_t>(dateEnd)] != 'T' && text[static_cast<std::size_t>(dateEnd)] != ' ')
        || std::sscanf(text.c_str() + dateEnd + 1, "%d:%d:%d%n", &hour, &minute, &second, &end) != 3)
        return 0;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > kLatestSecond)
        return 0;
    auto i = static_cast<std::size_t>(dateEnd + 1 + end);
    const double fraction = ReadFraction(text, i);
    double zoneOffset = 0;
    if (!ReadZoneOffset(text, i, zoneOffset))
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
    return cachedDay + hour * 3600.0 + minute * 60.0 + second + fraction - zoneOffset;
}
