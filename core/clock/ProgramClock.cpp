#include "core/clock/ProgramClock.h"

#include "platform/Clock.h"

namespace {

double g_offset = 0.0;
WallClockSource g_wallClock = nullptr;

} // namespace

double ProgramClockNow()
{
    return (g_wallClock ? g_wallClock() : NowSeconds()) + g_offset;
}

double ProgramClockOffset()
{
    return g_offset;
}

void SetProgramClockOffset(double seconds)
{
    g_offset = seconds;
}

void SetWallClockSource(WallClockSource source)
{
    g_wallClock = source;
}
