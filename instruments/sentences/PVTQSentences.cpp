/*
 * Registers three proprietary sentence types at static initialisation and parses the values of two
 * of them. The dispatcher publishes an object only when its Parse returns true.
 */
#include "instruments/sentences/PVTQSentences.h"

#include "core/geo/GlobePosition.h"
#include "instruments/sentences/NMEAFields.h"

namespace NMEA_PVTQ {
namespace {

// The identifier itself holds a comma, so it fills fields 0 and 1 and the values start at f[2].
const TNMEASentenceType<SetStartTimer> g_startTimerType(1, "PVTQ,SetStartTimer");
const TNMEASentenceType<SetStartLine> g_startLineType(1, "PVTQ,SetStartLine");
const TNMEASentenceType<AcknowledgeNotifications> g_acknowledgeType(1, "PVTQ,ACKALLALERTS");

} // namespace

bool SetStartTimer::Parse(char* text)
{
    char* f[4];
    SplitNMEAFields(text, 4, f);
    return ReadNMEANumber(f[2], startTime) && ReadNMEANumber(f[3], periodMinutes);
}

bool SetStartLine::Parse(char* text)
{
    char* f[6];
    SplitNMEAFields(text, 6, f);
    // Latitude and longitude of both ends wait here, so the line changes as a whole or not at all.
    double ends[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!ReadNMEANumber(f[2 + i], ends[i]))
            return false;
    }
    if (!IsOnGlobe(ends[0], ends[1]) || !IsOnGlobe(ends[2], ends[3]))
        return false;
    leftLatitude = ends[0];
    leftLongitude = ends[1];
    rightLatitude = ends[2];
    rightLongitude = ends[3];
    return true;
}

} // namespace NMEA_PVTQ
