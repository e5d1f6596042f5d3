#include "instruments/sentences/PVTQSentences.h"

#include "instruments/sentences/NMEAFields.h"

#include <cmath>

namespace NMEA_PVTQ {
namespace {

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
    double ends[4] = {};
    for (int i = 0; i < 4; ++i) {
        const double limit = i % 2 == 0 ? 90.0 : 180.0; // latitude, longitude
        if (!ReadNMEANumber(f[2 + i], ends[i]) || std::fabs(ends[i]) > limit)
            return false;
    }
    leftLatitude = ends[0];
    leftLongitude = ends[1];
    rightLatitude = ends[2];
    rightLongitude = ends[3];
    return true;
}

} // namespace NMEA_PVTQ
