/*
 * Connects the start timer and start line records to their settings sections. Each Transfer serves
 * both reading and writing, so one list of keys defines the stored form in both directions. The
 * save functions mark their section before saving, and callers publish changes themselves.
 */
#include "instruments/race/StartData.h"

#include "core/channels/Listener.h"
#include "core/settings/PersistantData.h"

namespace {

class StartTimerSection final : public PersistantData {
public:
    StartTimerSection()
        : PersistantData("CDataStartTimer")
    { }

    void Transfer() override
    {
        CDataStartTimer& timer = CDataStartTimer::Current();
        TransferDouble("time_of_start", timer.timeOfStart);
        TransferInt("period_minutes", timer.periodMinutes);
        // Stored as raw bytes, five ids of four bytes making 20; changing kPageIds or the id type
        // changes the size of the stored value.
        TransferBytes("after_start_page", timer.afterStartPage, sizeof timer.afterStartPage);
        TransferBool("new_track_at_start", timer.newTrackAtStart);
    }
};

class StartLineSection final : public PersistantData {
public:
    StartLineSection()
        : PersistantData("CDataStartLine")
    { }

    void Transfer() override
    {
        CDataStartLine& line = CDataStartLine::Current();
        TransferDouble("left_lat", line.leftLatitude);
        TransferDouble("left_lon", line.leftLongitude);
        TransferDouble("right_lat", line.rightLatitude);
        TransferDouble("right_lon", line.rightLongitude);
        TransferFloat("axis", line.axis);
        // Publishes after all five values are in, so listeners see a complete line. Writing
        // changes nothing, so it needs no recomputation.
        if (!IsWriting())
            Listener<CDataStartLine>::Publish(line);
    }
};

StartTimerSection g_timerSection;
StartLineSection g_lineSection;

} // namespace

CDataStartTimer& CDataStartTimer::Current()
{
    static CDataStartTimer timer;
    return timer;
}

void CDataStartTimer::SaveSettings()
{
    g_timerSection.MarkChanged();
    PersistantData::SaveAll();
}

CDataStartLine& CDataStartLine::Current()
{
    static CDataStartLine line;
    return line;
}

void CDataStartLine::SaveSettings()
{
    g_lineSection.MarkChanged();
    PersistantData::SaveAll();
}
