#include "core/clock/ProgramClock.h"

#include "platform/Clock.h"

#include <chrono>
#include <cmath>

namespace {

// GPS time before this is a receiver without its date.
constexpr double kEarliestGPSTime = 946684800.0; // 2000-01-01 UTC

double g_offset = 0.0;
WallClockSource g_wallClock = nullptr;
MonotonicClockSource g_monotonicClock = nullptr;

// A GPS time too far from the program clock to be taken at once, with the
// number of fixes in a row that agreed on it.
struct Candidate {
    double offset = 0.0;
    int fixes = 0;
} g_candidate;

bool Agree(double offset, double other)
{
    return std::fabs(offset - other) <= kGPSClockStep;
}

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
    g_candidate = {};
}

bool FollowGPSTime(double gpsTime)
{
    if (!std::isfinite(gpsTime) || gpsTime < kEarliestGPSTime)
        return false;
    const double offset = gpsTime - WallClockNow();
    if (!Agree(offset, g_offset)) {
        g_candidate.fixes = g_candidate.fixes > 0 && Agree(offset, g_candidate.offset) ? g_candidate.fixes + 1 : 1;
        g_candidate.offset = offset;
        if (g_candidate.fixes < kAgreeingGPSFixes)
            return false;
    }
    SetProgramClockOffset(offset);
    return true;
}

double MonotonicNow()
{
    if (g_monotonicClock)
        return g_monotonicClock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SetWallClockSource(WallClockSource source)
{
    g_wallClock = source;
}

void SetMonotonicClockSource(MonotonicClockSource source)
{
    g_monotonicClock = source;
}
