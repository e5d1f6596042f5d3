#include "core/clock/ProgramClock.h"

#include "platform/Clock.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Fixes that count toward a new GPS time lie at least this far apart in
// real time, seconds.
constexpr double kFixSpacing = 0.9;
// How far a fix's time may stray from the first fix's time plus the real
// time since, seconds: the fraction of a second an RMC drops and the
// delay of a link.
constexpr double kPaceTolerance = 1.5;
// A wall clock that drifts from the monotonic clock by more than this, plus
// what slewing moves it (at most 500 ppm), was set: a step.
constexpr double kWallClockStep = 1.0;
constexpr double kSlewRate = 0.001;

WallClockSource g_wallClock = nullptr;
MonotonicClockSource g_monotonicClock = nullptr;

// A GPS time too far from the program clock to be taken at once.
struct Candidate {
    double gpsTime = 0.0; // of its first fix
    double firstAt = 0.0; // monotonic seconds of its first fix
    double countedAt = 0.0; // monotonic seconds of the last fix that counted
    int fixes = 0; // that agreed, less those that confirmed the clock; 0: none

    // Whether a GPS time seen at `at` keeps the pace of the first fix.
    bool KeepsPace(double time, double at) const
    {
        return fixes > 0 && std::fabs(time - (gpsTime + (at - firstAt))) <= kPaceTolerance;
    }
};

class Clock {
public:
    double Now()
    {
        const std::lock_guard lock(m_mutex);
        return Observe().wall + m_offset;
    }

    double Offset()
    {
        const std::lock_guard lock(m_mutex);
        return m_offset;
    }

    void SetOffset(double seconds)
    {
        const std::lock_guard lock(m_mutex);
        Observe();
        RunOn(seconds);
        m_onGPSTime = seconds != 0.0;
        m_candidate = {};
    }

    bool Follow(double gpsTime)
    {
        const std::lock_guard lock(m_mutex);
        if (!std::isfinite(gpsTime) || gpsTime < kEarliestTrueTime)
            return false;
        const Reading now = Observe();
        const double offset = gpsTime - now.wall;
        if (std::fabs(offset - m_offset) <= kGPSClockStep) {
            Confirm(now.monotonic);
            RunOn(offset);
            return true;
        }
        Candidate& candidate = m_candidate;
        if (!candidate.KeepsPace(gpsTime, now.monotonic))
            candidate = { gpsTime, now.monotonic, now.monotonic, 1 };
        else if (now.monotonic - candidate.countedAt >= kFixSpacing) {
            ++candidate.fixes;
            candidate.countedAt = now.monotonic;
        }
        if (!m_onGPSTime)
            m_contradicted = true;
        if (candidate.fixes < kAgreeingGPSFixes)
            return false;
        RunOn(offset);
        candidate = {};
        return true;
    }

    bool Vouched()
    {
        const std::lock_guard lock(m_mutex);
        const Reading now = Observe();
        return m_onGPSTime || (now.wall >= kEarliestTrueTime && !m_contradicted);
    }

    // A new source: no step between the old clock and the new one.
    void ForgetReading()
    {
        const std::lock_guard lock(m_mutex);
        m_read = false;
    }

private:
    struct Reading {
        double wall = 0.0;
        double monotonic = 0.0;
    };

    // Reads both clocks. A step of the wall clock since the last reading is
    // taken back into the offset on GPS time; on the wall clock alone it is
    // a new setting, which no GPS time contradicted yet.
    Reading Observe()
    {
        const Reading now { WallClockNow(), MonotonicNow() };
        if (m_read) {
            const double elapsed = now.monotonic - m_last.monotonic;
            const double step = now.wall - m_last.wall - elapsed;
            if (std::fabs(step) > kWallClockStep + kSlewRate * std::fabs(elapsed)) {
                if (m_onGPSTime)
                    m_offset -= step;
                else
                    m_contradicted = false;
            }
        }
        m_last = now;
        m_read = true;
        return now;
    }

    // A fix agreed with the program clock: one fewer for a GPS time that
    // disagrees, once a second at most, as such fixes count.
    void Confirm(double at)
    {
        if (m_candidate.fixes == 0 || at - m_confirmedAt < kFixSpacing)
            return;
        m_confirmedAt = at;
        if (--m_candidate.fixes == 0)
            m_candidate = {};
    }

    // The program clock runs on a GPS time that was agreed on.
    void RunOn(double offset)
    {
        m_offset = offset;
        m_onGPSTime = true;
        m_contradicted = false;
    }

    std::mutex m_mutex;
    double m_offset = 0.0;
    // The offset was taken from GPS time, not left at the wall clock.
    bool m_onGPSTime = false;
    // A GPS time disagrees with the wall clock the program clock runs on.
    bool m_contradicted = false;
    Candidate m_candidate;
    double m_confirmedAt = -std::numeric_limits<double>::infinity();
    bool m_read = false;
    Reading m_last;
};

Clock& TheClock()
{
    static Clock clock;
    return clock;
}

} // namespace

double ProgramClockNow()
{
    return TheClock().Now();
}

double WallClockNow()
{
    return g_wallClock ? g_wallClock() : NowSeconds();
}

double ProgramClockOffset()
{
    return TheClock().Offset();
}

void SetProgramClockOffset(double seconds)
{
    TheClock().SetOffset(seconds);
}

bool FollowGPSTime(double gpsTime)
{
    return TheClock().Follow(gpsTime);
}

bool ProgramClockVouched()
{
    return TheClock().Vouched();
}

double VouchedClockTime(double programClockReading)
{
    return ProgramClockVouched() ? programClockReading : kNoTime;
}

double MonotonicNow()
{
    return g_monotonicClock ? g_monotonicClock() : ElapsedSeconds();
}

void SetWallClockSource(WallClockSource source)
{
    g_wallClock = source;
    TheClock().ForgetReading();
}

void SetMonotonicClockSource(MonotonicClockSource source)
{
    g_monotonicClock = source;
    TheClock().ForgetReading();
}
