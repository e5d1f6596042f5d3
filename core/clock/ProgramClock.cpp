#include "core/clock/ProgramClock.h"

#include "platform/Clock.h"

namespace {

double g_offset = 0.0;
WallClockSource g_wallClock = nullptr;

} // namespace

double ProgramClockNow()
{
    return WallClockNow() + g_offset;
}

double WallClockNow()
{
    return g_wallClock ? g_wallClock() : NowSeconds();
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
