#include "core/clock/ProgramClock.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace {

constexpr double kDay = 86400.0;
// Fixes of a source that came within this many seconds of the first of
// them share one moment: a burst, or the fixes of a fast receiver.
constexpr double kMomentSeconds = 0.5;
// A source votes with the fixes of its last this many moments, none older
// than kRecentSeconds.
constexpr std::uint64_t kRecentMoments = 10;
constexpr double kRecentSeconds = 180.0;
// Fixes that came within this many seconds of each other are one burst,
// which no time is taken from alone.
constexpr double kBurstSeconds = 1.5;
// The most fixes a source keeps: a 50 Hz receiver's ten moments, so that a
// burst of sentences costs no more than that.
constexpr std::size_t kMostFixes = 256;
// A wall clock that drifts from the monotonic clock by more than this, plus
// what slewing moves it (at most 500 ppm), was set: a step.
constexpr double kWallClockStep = 1.0;
constexpr double kSlewRate = 0.001;

WallClockSource g_wallClock = nullptr;
MonotonicClockSource g_monotonicClock = nullptr;

bool IsPossibleTime(double seconds)
{
    return std::isfinite(seconds) && seconds >= kEarliestTrueTime && seconds < kLatestTrueTime;
}

// The time nearest `near` at the UTC time of day `secondsOfDay`: a time of
// day dated from a clock, across midnight too.
double NearestTimeOfDay(double secondsOfDay, double near)
{
    return secondsOfDay + kDay * std::round((near - secondsOfDay) / kDay);
}

// What the fixes of a ballot tell: a time, or a time of day only, which
// agrees with the same time of day of any other date.
enum class Told { Time, TimeOfDay };

// `offset` less `other`; between times of day, the shortest way round the
// clock.
double Difference(double offset, double other, Told told)
{
    const double difference = offset - other;
    return told == Told::TimeOfDay ? std::remainder(difference, kDay) : difference;
}

bool Agree(double offset, double other, Told told)
{
    return std::fabs(Difference(offset, other, told)) <= kGPSTimeTolerance;
}

// The offsets of a source's recent fixes, each its GPS time (or time of
// day) less the monotonic time it came: those of one GPS time agree,
// however the wall clock is set.
class Ballot {
public:
    explicit Ballot(Told told)
        : m_told(told)
    { }

    void Cast(double offset, double at)
    {
        if (m_fixes.empty() || at - m_momentStart >= kMomentSeconds) {
            ++m_moment;
            m_momentStart = at;
        }
        if (m_fixes.size() == kMostFixes)
            m_fixes.pop_front();
        m_fixes.push_back({ offset, at, m_moment });
        while (m_fixes.front().moment + kRecentMoments <= m_moment)
            m_fixes.pop_front();
    }

    // Lets the fixes go that came more than kRecentSeconds before `now`.
    void Expire(double now)
    {
        while (!m_fixes.empty() && m_fixes.front().at < now - kRecentSeconds)
            m_fixes.pop_front();
    }

    bool Empty() const { return m_fixes.empty(); }

    // The offset more than half the fixes, at least kAgreeingGPSFixes that
    // came over more than kBurstSeconds, agree on; none without such a
    // majority. Any majority holds the median fix, so those within the
    // tolerance of it are the majority, if there is one. Their offset is
    // the median of the latest of each moment, as a link only holds fixes
    // back: a burst counts with its newest fix.
    std::optional<double> Majority() const
    {
        if (m_fixes.size() < std::size_t(kAgreeingGPSFixes))
            return std::nullopt;
        std::vector<Fix> fixes = InOneDay();
        const auto byOffset = [](const Fix& a, const Fix& b) { return a.offset < b.offset; };
        const auto middle = fixes.begin() + std::ptrdiff_t(fixes.size() / 2);
        std::nth_element(fixes.begin(), middle, fixes.end(), byOffset);
        const double median = middle->offset;
        const auto agreeing = std::partition(
            fixes.begin(), fixes.end(), [median](const Fix& fix) { return Agree(fix.offset, median, Told::Time); });
        const std::size_t count = std::size_t(agreeing - fixes.begin());
        if (count < std::size_t(kAgreeingGPSFixes) || 2 * count <= fixes.size())
            return std::nullopt;
        const auto [first, last]
            = std::minmax_element(fixes.begin(), agreeing, [](const Fix& a, const Fix& b) { return a.at < b.at; });
        if (last->at - first->at <= kBurstSeconds)
            return std::nullopt;
        std::sort(fixes.begin(), agreeing, [](const Fix& a, const Fix& b) {
            return a.moment != b.moment ? a.moment < b.moment : a.offset > b.offset;
        });
        const auto moments
            = std::unique(fixes.begin(), agreeing, [](const Fix& a, const Fix& b) { return a.moment == b.moment; });
        const auto middleMoment = fixes.begin() + (moments - fixes.begin()) / 2;
        std::nth_element(fixes.begin(), middleMoment, moments, byOffset);
        return middleMoment->offset;
    }

    // Whether two fixes in five at least agree with `offset`, or none came.
    bool Backs(double offset) const
    {
        const auto agreeing = std::count_if(
            m_fixes.begin(), m_fixes.end(), [&](const Fix& fix) { return Agree(fix.offset, offset, m_told); });
        return 5 * std::size_t(agreeing) >= 2 * m_fixes.size();
    }

private:
    struct Fix {
        double offset = 0.0;
        double at = 0.0; // monotonic seconds
        std::uint64_t moment = 0;
    };

    // The fixes with their offsets as numbers to order: times of day moved
    // by whole days to within half a day of the newest.
    std::vector<Fix> InOneDay() const
    {
        std::vector<Fix> fixes(m_fixes.begin(), m_fixes.end());
        const double newest = fixes.back().offset;
        for (Fix& fix : fixes)
            fix.offset = newest + Difference(fix.offset, newest, m_told);
        return fixes;
    }

    Told m_told;
    std::deque<Fix> m_fixes;
    std::uint64_t m_moment = 0;
    double m_momentStart = 0.0;
};

// One source's recent times and times of day.
struct Source {
    explicit Source(TimeSource identity)
        : id(identity)
    { }

    TimeSource id;
    Ballot times { Told::Time };
    Ballot timesOfDay { Told::TimeOfDay };
};

// What the program clock runs on.
enum class Basis {
    kWallClock,
    kGPSTimeOfDay, // dated from the wall clock
    kGPSTime,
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
        m_basis = seconds != 0.0 ? Basis::kGPSTime : Basis::kWallClock;
        m_sources.clear();
    }

    // Whether the clock agrees with the GPS time and can be vouched for.
    bool Follow(double gpsTime, TimeSource source)
    {
        const std::lock_guard lock(m_mutex);
        const Reading now = Observe();
        const double offset = gpsTime - now.monotonic;
        SourceOf(source).times.Cast(offset, now.monotonic);
        if (const std::optional<double> elected = Elect(&Source::times, Told::Time, now, m_basis == Basis::kGPSTime)) {
            m_offset = *elected + now.monotonic - now.wall;
            m_basis = Basis::kGPSTime;
        }
        return Agree(offset, ClockOffset(now), Told::Time) && IsVouched(now);
    }

    // The time of day dated from the clock, when the clock runs on it and
    // can be vouched for; else kNoTime.
    double FollowTimeOfDay(double secondsOfDay, TimeSource source)
    {
        const std::lock_guard lock(m_mutex);
        const Reading now = Observe();
        const double offset = secondsOfDay - now.monotonic;
        SourceOf(source).timesOfDay.Cast(offset, now.monotonic);
        if (m_basis != Basis::kGPSTime) {
            if (const std::optional<double> elected
                = Elect(&Source::timesOfDay, Told::TimeOfDay, now, m_basis == Basis::kGPSTimeOfDay)) {
                m_offset += Difference(*elected, ClockOffset(now), Told::TimeOfDay);
                m_basis = Basis::kGPSTimeOfDay;
            }
        }
        if (m_basis == Basis::kWallClock || !Agree(offset, ClockOffset(now), Told::TimeOfDay) || !IsVouched(now))
            return kNoTime;
        return NearestTimeOfDay(secondsOfDay, now.wall + m_offset);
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

    // Reads both clocks, takes a step of the wall clock since the last
    // reading, and lets the fixes go that are no longer recent.
    Reading Observe()
    {
        const Reading now { WallClockNow(), MonotonicNow() };
        if (m_read) {
            const double elapsed = now.monotonic - m_last.monotonic;
            const double step = now.wall - m_last.wall - elapsed;
            if (std::fabs(step) > kWallClockStep + kSlewRate * std::fabs(elapsed))
                TakeStep(step, now.wall);
        }
        m_last = now;
        m_read = true;
        for (Source& source : m_sources) {
            source.times.Expire(now.monotonic);
            source.timesOfDay.Expire(now.monotonic);
        }
        std::erase_if(
            m_sources, [](const Source& source) { return source.times.Empty() && source.timesOfDay.Empty(); });
        return now;
    }

    // On GPS time the clock goes on without a jump. On a GPS time of day it
    // goes on at the new wall clock's date, or at its own when the wall
    // clock now reads no possible date. On the wall clock alone it follows.
    void TakeStep(double step, double wall)
    {
        if (m_basis == Basis::kWallClock)
            return;
        m_offset -= step;
        if (m_basis == Basis::kGPSTimeOfDay && IsPossibleTime(wall))
            m_offset = std::remainder(m_offset, kDay);
    }

    Source& SourceOf(TimeSource id)
    {
        const auto found
            = std::find_if(m_sources.begin(), m_sources.end(), [id](const Source& source) { return source.id == id; });
        return found != m_sources.end() ? *found : m_sources.emplace_back(id);
    }

    // The offset the sources elect from their ballots of `told`, if any:
    // the latest of the votes for the time more sources vote for than
    // dispute; on a tie, for the one the clock runs on, else the one the
    // wall clock agrees with. Holding, a source votes for the clock while
    // it backs it.
    std::optional<double> Elect(Ballot Source::*ballotOf, Told told, const Reading& now, bool holding) const
    {
        const double clock = ClockOffset(now);
        const double wall = now.wall - now.monotonic;
        struct Stand {
            std::optional<double> vote;
            const Ballot* ballot = nullptr;
        };
        std::vector<Stand> stands;
        for (const Source& source : m_sources) {
            const Ballot& ballot = source.*ballotOf;
            if (ballot.Empty())
                continue;
            std::optional<double> vote = ballot.Majority();
            if (holding && ballot.Backs(clock) && !(vote && Agree(*vote, clock, told)))
                vote = clock;
            stands.push_back({ vote, &ballot });
        }
        struct Candidate {
            int margin = 0; // sources for less sources against
            bool onClock = false;
            bool onWallClock = false;
            double latest = 0.0;
            auto Rank() const { return std::tuple(margin, onClock, onWallClock); }
        };
        std::optional<Candidate> best;
        for (const Stand& candidate : stands) {
            if (!candidate.vote)
                continue;
            const double offset = *candidate.vote;
            Candidate standing { 0, Agree(offset, clock, told), Agree(offset, wall, told), offset };
            for (const Stand& stand : stands) {
                if (stand.vote && Agree(*stand.vote, offset, told)) {
                    ++standing.margin;
                    standing.latest = std::max(standing.latest, offset + Difference(*stand.vote, offset, told));
                } else if (stand.vote || !stand.ballot->Backs(offset)) {
                    --standing.margin;
                }
            }
            if (!best || standing.Rank() > best->Rank())
                best = standing;
        }
        if (!best || best->margin < 0 || (best->margin == 0 && !best->onClock && !best->onWallClock))
            return std::nullopt;
        return best->latest;
    }

    // The program clock less the monotonic clock: the offset a fix that
    // agrees with the program clock gives.
    double ClockOffset(const Reading& now) const { return now.wall + m_offset - now.monotonic; }

    bool IsVouched(const Reading& now) const
    {
        switch (m_basis) {
        case Basis::kGPSTime:
            return true;
        case Basis::kGPSTimeOfDay:
            return IsPossibleTime(now.wall + m_offset);
        case Basis::kWallClock:
            break;
        }
        return IsPossibleTime(now.wall) && SourcesBack(ClockOffset(now));
    }

    // Whether two sources in five at least back the offset, or none sent
    // a time.
    bool SourcesBack(double offset) const
    {
        const auto backing = std::count_if(m_sources.begin(), m_sources.end(),
            [offset](const Source& source) { return source.times.Backs(offset) && source.timesOfDay.Backs(offset); });
        return 5 * std::size_t(backing) >= 2 * m_sources.size();
    }

    std::mutex m_mutex;
    double m_offset = 0.0;
    Basis m_basis = Basis::kWallClock;
    std::vector<Source> m_sources;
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

bool ProgramClockVouched()
{
    return TheClock().Vouched();
}

double VouchedClockTime(double programClockReading)
{
    return ProgramClockVouched() ? programClockReading : kNoTime;
}

double FixTimeOf(double gpsTime, double came, TimeSource source)
{
    if (!IsPossibleTime(gpsTime))
        return VouchedClockTime(came);
    return TheClock().Follow(gpsTime, source) ? gpsTime : kNoTime;
}

double FixTimeOfDay(double secondsOfDay, TimeSource source)
{
    if (!std::isfinite(secondsOfDay))
        return kNoTime;
    return TheClock().FollowTimeOfDay(secondsOfDay, source);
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
