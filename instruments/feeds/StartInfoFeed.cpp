// Feed_StartInfo: exchanges the race start time and line with other
// devices. A start timer or line published here (a dialog changed it) goes
// out as a "$PVTQ" sentence; a received one is stored, saved and published
// again, without going back out.

#include "core/text/StringUtils.h"
#include "instruments/race/StartData.h"
#include "instruments/sentences/PVTQSentences.h"

namespace {

class Feed_StartInfo final : Listener<CDataStartTimer>,
                             Listener<CDataStartLine>,
                             Listener<NMEA_PVTQ::SetStartTimer>,
                             Listener<NMEA_PVTQ::SetStartLine> {
    void OnUpdate(CDataStartTimer& timer) override
    {
        if (!m_republishing)
            SendNMEASentence(FormatString("$PVTQ,SetStartTimer,%.0f,%d", timer.timeOfStart, timer.periodMinutes));
    }

    void OnUpdate(CDataStartLine& line) override
    {
        if (!m_republishing && line.leftLatitude != 0.0 && line.rightLatitude != 0.0)
            SendNMEASentence(FormatString("$PVTQ,SetStartLine,%.6f,%.6f,%.6f,%.6f", line.leftLatitude,
                line.leftLongitude, line.rightLatitude, line.rightLongitude));
    }

    // $PVTQ,SetStartTimer,start time,period minutes
    void OnUpdate(NMEA_PVTQ::SetStartTimer& sentence) override
    {
        CDataStartTimer& timer = CDataStartTimer::Current();
        timer.timeOfStart = sentence.startTime;
        timer.periodMinutes = sentence.periodMinutes;
        CDataStartTimer::SaveSettings();
        Republish(timer);
    }

    // $PVTQ,SetStartLine,left lat,left lon,right lat,right lon; published
    // only with both ends on the globe.
    void OnUpdate(NMEA_PVTQ::SetStartLine& sentence) override
    {
        CDataStartLine& line = CDataStartLine::Current();
        line.leftLatitude = sentence.leftLatitude;
        line.leftLongitude = sentence.leftLongitude;
        line.rightLatitude = sentence.rightLatitude;
        line.rightLongitude = sentence.rightLongitude;
        CDataStartLine::SaveSettings();
        Republish(line);
    }

    template <typename Record> void Republish(Record& record)
    {
        m_republishing = true;
        Listener<Record>::Publish(record);
        m_republishing = false;
    }

    bool m_republishing = false;
};

Feed_StartInfo g_startInfoFeed;

} // namespace
