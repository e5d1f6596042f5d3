#include "instruments/sentences/GPSSentences.h"

#include "instruments/sentences/NMEAFields.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstdint>

namespace CNMEA_GPS {
namespace {

const TNMEASentenceType<RMC> g_rmcType(3, "RMC");
const TNMEASentenceType<GGA> g_ggaType(3, "GGA");
const TNMEASentenceType<VTG> g_vtgType(3, "VTG");
const TNMEASentenceType<GSA> g_gsaType(3, "GSA");
const TNMEASentenceType<GSV> g_gsvType(3, "GSV");

// "hhmmss" with an optional fraction, which is dropped, as seconds since
// midnight; false for anything else: an empty field, one that starts with a
// blank, fewer digits, text after them, an hour, minute or second that no
// clock shows (a leap second 60 aside).
bool TimeOfDaySeconds(const char* field, double& seconds)
{
    const std::int32_t hhmmss = NMEADigits(field, 6);
    if (hhmmss < 0)
        return false;
    const char* rest = field + 6;
    if (*rest == '.') {
        do
            ++rest;
        while (IsNMEADigit(*rest));
    }
    const std::int32_t hours = hhmmss / 10000;
    const std::int32_t minutes = hhmmss / 100 % 100;
    const std::int32_t secs = hhmmss % 100;
    if (*rest != '\0' || hours > 23 || minutes > 59 || secs > 60)
        return false;
    seconds = hours * 3600.0 + minutes * 60.0 + secs;
    return true;
}

// Counts and satellite values beyond these are no reading.
constexpr std::uint32_t kMaximumSatellites = 255;
constexpr std::uint32_t kMaximumFixType = 3; // three-dimensional
constexpr std::uint32_t kMaximumElevation = 90; // degrees
constexpr std::uint32_t kMaximumAzimuth = 359; // degrees

// Two-digit years from this one on are of the twentieth century.
constexpr int kFirstTwentiethCenturyYear = 80;

// "ddmmyy" (or a longer year) at midnight UTC in seconds since 1970; false
// for an empty, malformed or impossible date. Years 00 to 79 are 2000 to
// 2079, 80 to 99 1980 to 1999, 100 to 199 years since 1900.
bool DateSeconds(const char* field, double& seconds)
{
    const std::int32_t ddmm = NMEADigits(field, 4);
    std::int32_t year = 0;
    if (ddmm < 0 || !IsNMEADigit(field[4]) || !ReadNMEANumber(field + 4, year))
        return false;
    if (year < kFirstTwentiethCenturyYear)
        year += 2000;
    else if (year < 200)
        year += 1900;
    seconds = DateToSeconds(year, ddmm % 100, ddmm / 100);
    return !std::isnan(seconds);
}

} // namespace

bool RMC::Parse(char* text)
{
    char* f[13];
    SplitNMEAFields(text, 13, f);
    if (!ReadNMEAPosition(f + 3, latitude, longitude, hasPosition))
        return false;
    speedOverGround = 0.0f;
    if (!ReadOptionalNMEANumber(f[7], speedOverGround))
        return false;
    valid = f[2][0] == 'A' || (f[12][0] != '\0' && f[12][0] != 'N');
    double date = 0.0;
    hasDate = DateSeconds(f[9], date);
    double timeOfDay = 0.0;
    hasTimeOfDay = TimeOfDaySeconds(f[1], timeOfDay);
    time = (hasDate ? date : 0.0) + timeOfDay;
    courseOverGround = kNoAngle;
    ReadNMEADirection(f[8], courseOverGround);
    magneticVariation = NMEAEastPositive<float>(f[10], f[11]);
    talker = text[2];
    return true;
}

bool GGA::Parse(char* text)
{
    char* f[10];
    SplitNMEAFields(text, 10, f);
    if (!ReadNMEAPosition(f + 2, latitude, longitude, hasPosition))
        return false;
    fixQuality = NMEANumberOr<std::int32_t>(f[6], 0);
    satellitesUsed = static_cast<std::int32_t>(NMEACountField(f[7], kMaximumSatellites));
    horizontalDilution = NMEANumberOr(f[8], 0.0f);
    altitude = 0.0f;
    hasAltitude = ReadNMEANumber(f[9], altitude);
    timeOfDay = 0.0;
    hasTimeOfDay = TimeOfDaySeconds(f[1], timeOfDay);
    talker = text[2];
    return true;
}

bool VTG::Parse(char* text)
{
    char* f[6];
    SplitNMEAFields(text, 6, f);
    if (!ReadNMEANumber(f[5], speedOverGround))
        return false;
    courseOverGround = kNoAngle;
    ReadNMEADirection(f[1], courseOverGround);
    talker = text[2];
    return true;
}

bool GSA::Parse(char* text)
{
    char* f[18];
    SplitNMEAFields(text, 18, f);
    selectionMode = f[1][0];
    fixType = static_cast<std::uint8_t>(NMEACountField(f[2], kMaximumFixType));
    for (int i = 0; i < kSatellites; ++i)
        satellitesUsed[i] = static_cast<std::uint8_t>(NMEACountField(f[3 + i], UINT8_MAX));
    positionDilution = NMEANumberOr(f[15], 0.0f);
    horizontalDilution = NMEANumberOr(f[16], 0.0f);
    verticalDilution = NMEANumberOr(f[17], 0.0f);
    talker = text[2];
    return true;
}

bool GSV::Parse(char* text)
{
    char* f[20];
    SplitNMEAFields(text, 20, f);
    numberOfMessages = NMEANumberOr<std::int32_t>(f[1], 0);
    messageNumber = NMEANumberOr<std::int32_t>(f[2], 0);
    satellitesInView = static_cast<std::int32_t>(NMEACountField(f[3], kMaximumSatellites));
    for (int i = 0; i < kSatellitesPerMessage; ++i) {
        char** group = f + 4 + 4 * i;
        Satellite& satellite = satellites[i];
        satellite.id = static_cast<std::uint8_t>(NMEACountField(group[0], UINT8_MAX));
        satellite.elevation = static_cast<std::uint8_t>(NMEACountField(group[1], kMaximumElevation));
        satellite.azimuth = static_cast<std::uint16_t>(NMEACountField(group[2], kMaximumAzimuth));
        satellite.signalToNoise = static_cast<std::uint16_t>(NMEACountField(group[3], UINT16_MAX));
    }
    talker = text[2];
    return true;
}

} // namespace CNMEA_GPS
