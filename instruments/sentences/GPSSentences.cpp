#include "instruments/sentences/GPSSentences.h"

#include "instruments/sentences/NMEAFields.h"
#include "platform/Clock.h"

#include <cmath>

namespace CNMEA_GPS {
namespace {

const TNMEASentenceType<RMC> g_rmcType(3, "RMC");
const TNMEASentenceType<GGA> g_ggaType(3, "GGA");
const TNMEASentenceType<VTG> g_vtgType(3, "VTG");
const TNMEASentenceType<GSA> g_gsaType(3, "GSA");
const TNMEASentenceType<GSV> g_gsvType(3, "GSV");

// "hhmmss" with an optional fraction, which is dropped; 0 unless the field
// starts with six digits.
double TimeOfDaySeconds(const char* field)
{
    const std::int32_t hhmmss = NMEADigits(field, 6);
    if (hhmmss < 0)
        return 0.0;
    return hhmmss / 10000 * 3600.0 + hhmmss / 100 % 100 * 60.0 + hhmmss % 100;
}

// Two-digit years from this one on are of the twentieth century.
constexpr int kFirstTwentiethCenturyYear = 80;

// "ddmmyy" (or a longer year) at midnight UTC in seconds since 1970; false
// for an empty, malformed or impossible date. Years 00 to 79 are 2000 to
// 2079, 80 to 99 1980 to 1999, 100 to 199 years since 1900.
bool DateSeconds(const char* field, double& seconds)
{
    const std::int32_t ddmm = NMEADigits(field, 4);
    if (ddmm < 0 || !IsNMEADigit(field[4]))
        return false;
    int year = NMEAFieldInt(field + 4);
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
    valid = f[2][0] == 'A' || (f[12][0] != '\0' && f[12][0] != 'N');
    ParseNMEAPosition(f[3], f[4], f[5], f[6], latitude, longitude);
    double date = 0.0;
    hasDate = DateSeconds(f[9], date);
    time = (hasDate ? date : 0.0) + TimeOfDaySeconds(f[1]);
    speedOverGround = NMEAFieldFloat(f[7]);
    courseOverGround = NMEAFieldFloat(f[8]);
    const auto variation = NMEAFieldFloat(f[10]);
    magneticVariation = f[11][0] == 'W' ? -variation : variation;
    talker = text[2];
    return true;
}

bool GGA::Parse(char* text)
{
    char* f[10];
    SplitNMEAFields(text, 10, f);
    ParseNMEAPosition(f[2], f[3], f[4], f[5], latitude, longitude);
    fixQuality = NMEAFieldInt(f[6]);
    satellitesUsed = NMEAFieldInt(f[7]);
    horizontalDilution = NMEAFieldFloat(f[8]);
    altitude = NMEAFieldFloat(f[9]);
    talker = text[2];
    return true;
}

bool VTG::Parse(char* text)
{
    char* f[6];
    SplitNMEAFields(text, 6, f);
    courseOverGround = NMEAFieldFloat(f[1]);
    speedOverGround = NMEAFieldFloat(f[5]);
    talker = text[2];
    return true;
}

bool GSA::Parse(char* text)
{
    char* f[18];
    SplitNMEAFields(text, 18, f);
    selectionMode = f[1][0];
    fixType = static_cast<std::uint8_t>(NMEAFieldInt(f[2]));
    for (int i = 0; i < kSatellites; ++i)
        satellitesUsed[i] = static_cast<std::uint8_t>(NMEAFieldInt(f[3 + i]));
    positionDilution = NMEAFieldFloat(f[15]);
    horizontalDilution = NMEAFieldFloat(f[16]);
    verticalDilution = NMEAFieldFloat(f[17]);
    talker = text[2];
    return true;
}

bool GSV::Parse(char* text)
{
    char* f[20];
    SplitNMEAFields(text, 20, f);
    numberOfMessages = NMEAFieldInt(f[1]);
    messageNumber = NMEAFieldInt(f[2]);
    satellitesInView = NMEAFieldInt(f[3]);
    for (int i = 0; i < kSatellitesPerMessage; ++i) {
        char** group = f + 4 + 4 * i;
        Satellite& satellite = satellites[i];
        satellite.id = static_cast<std::uint8_t>(NMEAFieldInt(group[0]));
        satellite.elevation = static_cast<std::uint8_t>(NMEAFieldInt(group[1]));
        satellite.azimuth = static_cast<std::uint16_t>(NMEAFieldInt(group[2]));
        satellite.signalToNoise = static_cast<std::uint16_t>(NMEAFieldInt(group[3]));
    }
    talker = text[2];
    return true;
}

} // namespace CNMEA_GPS
