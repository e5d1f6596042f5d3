#include "instruments/sentences/PVTQSentences.h"

#include "instruments/sentences/NMEAFields.h"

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
    startTime = NMEAFieldDouble(f[2]);
    periodMinutes = NMEAFieldInt(f[3]);
    return true;
}

bool SetStartLine::Parse(char* text)
{
    char* f[6];
    SplitNMEAFields(text, 6, f);
    leftLatitude = NMEAFieldDouble(f[2]);
    leftLongitude = NMEAFieldDouble(f[3]);
    rightLatitude = NMEAFieldDouble(f[4]);
    rightLongitude = NMEAFieldDouble(f[5]);
    return true;
}

} // namespace NMEA_PVTQ
