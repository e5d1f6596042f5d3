/*
 * Turns date texts into plain numbers and fills date fields into templates. ExpandDateTimeTemplate
 * walks the pattern from one '%' pair to the next and asks FieldText for each replacement, which
 * is either a stored profile text or the formatted moment. The profile texts are shared by all
 * callers and must be set before the expansion that uses them.
 */
#include "core/text/DateText.h"

#include "core/heartbeat/Heartbeat.h"

#include <QDateTime>
#include <QString>

#include <cmath>
#include <cstdio>

namespace {

std::string g_profileTexts[2];

std::string FormatLocalTime(double seconds, std::string_view format)
{
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)));
    return moment.toLocalTime()
        .toString(QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size())))
        .toStdString();
}

std::string FieldText(std::string_view field, double seconds)
{
    if (field.empty())
        return "%";
    if (field == "0")
        return g_profileTexts[0];
    if (field == "1")
        return g_profileTexts[1];
    return FormatLocalTime(seconds, field);
}

} // namespace

long long ParseSlashDate(std::string_view text)
{
    // The length test comes first so that indexes 1 and 2 exist. "1/2/2023" gives 20230102; a text
    // that does not yield three numbers falls through to the digit scan.
    if (text.size() > 5 && (text[1] == '/' || text[2] == '/')) {
        const std::string copy(text);
        int month = 0;
        int day = 0;
        int year = 0;
        if (std::sscanf(copy.c_str(), "%d/%d/%d", &month, &day, &year) == 3)
            return year * 10000LL + month * 100LL + day;
    }
    long long number = 0;
    for (const char c : text) {
        // Once the number has reached 16 digits further ones are ignored, which keeps it within a
        // long long.
        if (c >= '0' && c <= '9' && number < 1'000'000'000'000'000LL)
            number = number * 10 + (c - '0');
    }
    return number;
}

int TodayDayNumber()
{
    return static_cast<int>(std::floor(HeartbeatNow() / 86400.0));
}

std::string ExpandDateTimeTemplate(std::string_view pattern, double seconds)
{
    if (pattern.size() < 2)
        return std::string(pattern);
    if (seconds == 0)
        seconds = HeartbeatNow();

    std::string result;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const auto open = pattern.find('%', i);
        const auto close = open == std::string_view::npos ? open : pattern.find('%', open + 1);
        if (close == std::string_view::npos) {
            result += pattern.substr(i);
            break;
        }
        result += pattern.substr(i, open - i);
        const std::string replacement = FieldText(pattern.substr(open + 1, close - open - 1), seconds);
        // An inserted text is not scanned again, so a '%' in it stays literal. With "X" as first
        // profile text, "a%0%b" becomes "aXb".
        result += replacement.empty() ? pattern.substr(open, close - open + 1) : std::string_view(replacement);
        i = close + 1;
    }
    return result;
}

void SetDateTimeTemplateProfileTexts(std::string first, std::string second)
{
    g_profileTexts[0] = std::move(first);
    g_profileTexts[1] = std::move(second);
}
