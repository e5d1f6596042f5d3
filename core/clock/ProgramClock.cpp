#include "core/clock/ProgramClock.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// How long a fix votes on the GPS time, seconds.
constexpr double kVotingSeconds = 10.0;
// Fixes that came within this many seconds of each other are one burst,
// which no GPS time is taken from alone.
constexpr double kBurstSeconds = 1.5;
// The most votes kept: a 10 Hz receiver's and some more, so that a burst
// of sentences costs no more than that.
constexpr std::size_t kMostVotes = 256;
// A wall clock that drifts from the monotonic clock by more than this, plus
// what slewing moves it (at most 500 ppm), was set: a step.
constexpr double kWallClockStep = 1.0;
constexpr double kSlewRate = 0.001;

WallClockSource g_wallClock = nullptr;
MonotonicClockSource g_monotonicClock = nullptr;

bool IsPossibleGPSTime(double seconds)
{
    return std::isfinite(seconds) && seconds >= kEarliestTrueTime;
}

bool Agree(double offset, double other)
{
    return std::fabs(offset - other) <= kGPSTimeTolerance;
}

// The offsets of the recent fixes, each its GPS time less the monotonic
// time it came: those of one GPS time agree, however the wall clock is set.
class Ballot {
public:
    void Cast(double offset, double at)
    {
        if (m_votes.size() == kMostVotes)
            m_votes.pop_front();
        m_votes.push_back({ offset, at });
    }

    // Lets the votes go that came more than kVotingSeconds before `now`.
    void Expire(double now)
    {
        while (!m_votes.empty() && m_votes.front().at < now - kVotingSeconds)
            m_votes.pop_front();
    }

    void Clear() { m_votes.clear(); }

    // The median offset of more than half the votes, at least
    // kAgreeingGPSFixes that came over more than kBurstSeconds, that agree
    // on one; none without such a majority. Any majority holds the median
    // vote, so those within the tolerance of it are the majority, if there
    // is one.
    std::optional<double> Majority() const
    {
        if (m_votes.size() < std::size_t(kAgreeingGPSFixes))
            return std::nullopt;
        std::vector<Vote> votes(m_votes.begin(), m_votes.end());
        const auto byOffset = [](const Vote& a, const Vote& b) { return a.offset < b.offset; };
        const auto middle = votes.begin() + std::ptrdiff_t(votes.size() / 2);
        std::nth_element(votes.begin(), middle, votes.end(), byOffset);
        const double median = middle->offset;
        const auto agreeing = std::partition(
            votes.begin(), votes.end(), [median](const Vote& vote) { return Agree(vote.offset, median); });
        const std::size_t count = std::size_t(agreeing - votes.begin());
        if (count < std::size_t(kAgreeingGPSFixes) || 2 * count <= votes.size())
            return std::nullopt;
        const auto [first, last]
            = std::minmax_element(votes.begin(), agreeing, [](const Vote& a, const Vote& b) { return a.at < b.at; });
        if (last->at - first->at <= kBurstSeconds)
            return std::nullopt;
        const auto middleAgreeing = votes.begin() + std::ptrdiff_t(count / 2);
        std::nth_element(votes.begin(), middleAgreeing, agreeing, byOffset);
        return middleAgreeing->offset;
    }

    // Whether two votes in five at least agree with `offset`, or none came.
    bool Backs(double offset) const
    {
        const auto agreeing = std::count_if(
            m_votes.begin(), m_votes.end(), [offset](const Vote& vote) { return Agree(vote.offset, offset); });
        return 5 * std::size_t(agreeing) >= 2 * m_votes.size();
    }

private:
    struct Vote {
        double offset = 0.0;
        double at = 0.0; // monotonic seconds
    };
    std::deque<Vote> m_votes;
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
        m_offset = seconds;
        m_onGPSTime = seconds != 0.0;
        m_ballot.Clear();
    }

    bool Follow(double gpsTime)
    {
        const std::lock_guard lock(m_mutex);
        if (!IsPossibleGPSTime(gpsTime))
            return false;
        const Reading now = Observe();
        const double offset = gpsTime - now.monotonic;
        m_ballot.Cast(offset, now.monotonic);
        const std::optional<double> majority = m_ballot.Majority();
        if (majority && (!HoldsGPSTime(now) || Agree(*majority, ClockOffset(now)))) {
            m_offset = *majority + now.monotonic - now.wall;
            m_onGPSTime = true;
        }
        return Agree(offset, ClockOffset(now)) && IsVouched(now);
    }

    bool Vouched()
    {
        const std::lock_guard lock(m_mutex);
        return IsVouched(Observe());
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

    // Reads both clocks, and lets the votes go that are no longer recent. A
    // step of the wall clock since the last reading is taken back into the
    // offset on GPS time; on the wall clock alone it is a new setting.
    Reading Observe()
    {
        const Reading now { WallClockNow(), MonotonicNow() };
        if (m_read && m_onGPSTime) {
            const double elapsed = now.monotonic - m_last.monotonic;
            const double step = now.wall - m_last.wall - elapsed;
            if (std::fabs(step) > kWallClockStep + kSlewRate * std::fabs(elapsed))
                m_offset -= step;
        }
        m_last = now;
        m_read = true;
        m_ballot.Expire(now.monotonic);
        return now;
    }

    // The program clock less the monotonic clock: the offset a fix that
    // agrees with the program clock gives.
    double ClockOffset(const Reading& now) const { return now.wall + m_offset - now.monotonic; }

    // Whether the clock runs on a GPS time that enough recent fixes agree
    // with to keep it.
    bool HoldsGPSTime(const Reading& now) const { return m_onGPSTime && m_ballot.Backs(ClockOffset(now)); }

    bool IsVouched(const Reading& now) const
    {
        return m_onGPSTime || (now.wall >= kEarliestTrueTime && m_ballot.Backs(ClockOffset(now)));
    }

    std::mutex m_mutex;
    double m_offset = 0.0;
    // The offset was taken from GPS time, not left at the wall clock.
    bool m_onGPSTime = false;
    Ballot m_ballot;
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

double NearestTimeOfDay(double secondsOfDay, double near)
{
    constexpr double kDay = 86400.0;
    return secondsOfDay + kDay * std::round((near - secondsOfDay) / kDay);
}

double VouchedClockTime(double programClockReading)
{
    return ProgramClockVouched() ? programClockReading : kNoTime;
}

double FixTimeOf(double gpsTime, double came)
{
    if (!IsPossibleGPSTime(gpsTime))
        return VouchedClockTime(came);
    return FollowGPSTime(gpsTime) ? gpsTime : kNoTime;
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
