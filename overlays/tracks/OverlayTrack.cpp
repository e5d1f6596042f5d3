/*
 * Works on a track as a list of sections, a later one opening with a copy of the point before it,
 * so that sections can be summed one by one without losing the step across a joint. Points arrive
 * through AppendPoint, which opens a section when the last is full. Loading, cutting, joining,
 * clearing and thinning invalidate the kept statistics; EnsureStatistics recomputes them, and
 * CountRecordedStep adds to them step by step. The getters of averages and of the highest speed
 * read the kept values as they stand, so EnsureStatistics belongs before them.
 */
#include "overlays/tracks/OverlayTrack.h"

#include "core/geo/ElevationData.h"
#include "core/geo/GeoTables.h"
#include "core/geometry/Bounds.h"
#include "core/serialization/SerializableChunk.h"
#include "core/sync/SyncableDestroyed.h"
#include "core/text/DateText.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/base/ObjectEditor.h"
#include "overlays/names/NameTemplates.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kMaxSections = 10'000'000;
// Bits of the kind byte that may follow the category of a track record.
constexpr std::uint8_t kRecordedByReplay = 1;
// Joined ends closer than this (squared degrees of latitude and longitude)
// are one point.
constexpr double kSamePointDegreesSquared = 1e-12;
// Speed samples of a profile lie at least this far apart in time.
constexpr double kSpeedSampleSeconds = 10.0;

// The own ship's current fix time, when it has a live fix with a time.
bool LiveFixTime(double& fixTime)
{
    const COverlayGPSPosition& ship = OwnShip();
    if (ship.fixType == CDataGPSPosition::kNoFix || !ship.HasFixTime())
        return false;
    // Written only on success; on false the caller's value stays as it was.
    fixTime = ship.fixTime;
    return true;
}

} // namespace

COverlayTrack::COverlayTrack() = default;

COverlayTrack::~COverlayTrack()
{
    // Goes out first, while the sections are still held. The sections are then notified directly,
    // because the track's own NotifyChanged would also mark the store changed.
    SyncableDestroyed::Publish(*this);
    for (const auto& section : m_sections)
        section->NotifyChanged(COverlayObject::kDeleted);
}

bool COverlayTrack::Serialize(IOStream& stream)
{
    Chunk chunk(stream);
    const bool reading = chunk.IsReading();
    auto count = static_cast<std::uint32_t>(m_sections.size());
    if (!chunk.TransferString(name) || !chunk.TransferColor(colour) || !chunk.Transfer(width) || !chunk.Transfer(count))
        return false;
    if (reading) {
        // Checked before the held sections are cleared, so an excessive count leaves them in
        // place, though name, colour and width have been read over by then.
        if (count > kMaxSections)
            return false;
        m_sections.clear();
        for (std::uint32_t i = 0; i < count && !chunk.AtEnd(); ++i) {
            // A section left without points (all off the globe) goes: the
            // first and last points of a track are those of its end sections.
            auto section = std::make_unique<CTrackSection>(this);
            // When reading, a section that fails is dropped and the loop goes on with the next;
            // when writing, a failing section ends the whole record.
            if (section->Serialize(stream)) {
                if (section->Count() > 0)
                    m_sections.push_back(std::move(section));
            } else if (!stream.IsReading()) {
                return false;
            }
        }
    } else {
        for (const auto& section : m_sections) {
            if (!section->Serialize(stream))
                return false;
        }
    }
    if (!chunk.TransferString(comment) || !chunk.Transfer(pattern))
        return false;
    // A record read may end before the sync part, so it is read only when something is left;
    // writing always includes it.
    if (!reading || !chunk.AtEnd())
        SerializeSync(stream);
    chunk.TransferString(category);
    TransferKind(chunk);
    if (reading) {
        // Runs after the other fields are read, so a first point with a time decides the creation
        // time over anything set earlier. A time of 0 stands for none and changes nothing.
        if (const TrackPoint* first = GetFirstPoint(); first && first->time != 0.0)
            created = first->time;
        InvalidateStatistics();
    }
    return true;
}

void COverlayTrack::TransferKind(Chunk& chunk)
{
    // Written only for a replay's track, so that other records stay as
    // older versions wrote them.
    std::uint8_t kind = simulation ? kRecordedByReplay : 0;
    // The two directions stop for different reasons: reading when the record has no byte left,
    // which leaves the flag untouched, and writing when there is nothing to say.
    if (chunk.IsReading() ? chunk.AtEnd() : kind == 0)
        return;
    // Only the one bit is tested, so other bits in the byte do not affect the flag.
    if (chunk.Transfer(kind) && chunk.IsReading())
        simulation = (kind & kRecordedByReplay) != 0;
}

bool COverlayTrack::GrowBounds(CBounds& bounds) const
{
    // Tests the last section only, relying on every held section having a point; the box is
    // untouched when false is returned.
    if (m_sections.empty() || m_sections.back()->Count() == 0)
        return false;
    for (const auto& section : m_sections) {
        for (const TrackPoint& point : section->Points())
            bounds.Include(point.latitude, point.longitude);
    }
    return true;
}

std::string COverlayTrack::GetDescription(const CLocalFrame&) const
{
    if (!GetLastPoint())
        return "Empty track";
    std::string distance;
    // Measured from the points rather than taken from the cached distance, so the text is right
    // without EnsureStatistics.
    g_units->FormatDistanceWithUnit(static_cast<float>(GetDistance()), distance);
    std::string text = FormatDate(created) + ", " + distance;
    if (const double elapsed = GetElapsedTime(); elapsed > 0.0) {
        std::string duration;
        CUnits::FormatDuration(elapsed, duration);
        text += ", " + duration;
    }
    return text + FormatString(", %zu points", GetPointCount());
}

CTrackSection& COverlayTrack::AppendSection()
{
    // The vector holds pointers, so the returned reference stays valid when the vector grows
    // later.
    m_sections.push_back(std::make_unique<CTrackSection>(this));
    return *m_sections.back();
}

void COverlayTrack::AddPoint(const TrackPoint& point, bool notify)
{
    TrackManager().MarkChanged();
    AppendPoint(point, notify);
}

void COverlayTrack::AppendPoint(const TrackPoint& point, bool notify)
{
    // The modified time only moves forward: a point without a time, or one older than it, leaves
    // it alone.
    if (point.time > modified)
        modified = point.time;
    CTrackSection* section = m_sections.empty() ? &AppendSection() : m_sections.back().get();
    // The full section's last point is repeated at the start of the new one, so the step to the
    // new point lies wholly inside one section. If a section fills at point P and Q follows, the
    // new one holds P, Q and the length from P to Q is counted there, once.
    if (section->IsFull()) {
        const TrackPoint joint = section->Last();
        section = &AppendSection();
        section->Append(joint);
    }
    section->Append(point);
    // Only the section that received the point is published; a full section before it has not
    // changed.
    if (notify)
        section->NotifyChanged(COverlayObject::kGeometryChanged);
}

CTrackSection* COverlayTrack::FindSection(std::uint64_t serial) const
{
    // Looking up by serial lets a holder find out whether a section still exists without touching
    // a pointer that may be dead.
    const auto found = std::find_if(
        m_sections.begin(), m_sections.end(), [serial](const auto& held) { return held->Serial() == serial; });
    return found != m_sections.end() ? found->get() : nullptr;
}

const TrackPoint* COverlayTrack::GetFirstPoint() const
{
    // The pointer leads into the section's own points, so use it before the track is changed.
    return m_sections.empty() || m_sections.front()->Count() == 0 ? nullptr : &m_sections.front()->Point(0);
}

const TrackPoint* COverlayTrack::GetLastPoint() const
{
    return m_sections.empty() || m_sections.back()->Count() == 0 ? nullptr : &m_sections.back()->Last();
}

std::size_t COverlayTrack::GetPointCount() const
{
    std::size_t count = 0;
    for (const auto& section : m_sections)
        count += static_cast<std::size_t>(section->Count());
    return count;
}

std::size_t COverlayTrack::GetDistinctPointCount() const
{
    // Takes off one copy for each section after the first: sections of 100, 100 and 40 points give
    // 240 - 2 = 238. This needs the rule that later sections open with a copy.
    const std::size_t count = GetPointCount();
    return m_sections.size() > 1 ? count - (m_sections.size() - 1) : count;
}

bool COverlayTrack::EnsureLocalFrame()
{
    // A frame once set is kept while the track grows. Clear and Split reset it, and the next call
    // then sets it anew at the last point of that moment.
    if (m_frame.IsSet())
        return true;
    const TrackPoint* last = GetLastPoint();
    if (!last)
        return false;
    m_frame.Init(last->latitude, last->longitude);
    return m_frame.IsSet();
}

double COverlayTrack::GetDistance() const
{
    double distance = 0.0;
    for (const auto& section : m_sections)
        distance += section->GetDistance();
    return distance;
}

double COverlayTrack::ComputeStatistics(double& moving, double& highest)
{
    moving = 0.0;
    highest = 0.0;
    double distance = 0.0;
    timedDistance = 0.0;
    movingDistance = 0.0;
    // Fails only when there is no point to set the frame at or the frame stays unset; the results
    // are then zeros, which are kept as valid.
    if (EnsureLocalFrame()) {
        for (const auto& section : m_sections) {
            // Starts again at 0 in each section, so the first step of a section can never set the
            // highest speed.
            double smoothed = 0.0;
            for (int i = 1; i < section->Count(); ++i) {
                const TrackPoint& from = section->Point(i - 1);
                const TrackPoint& to = section->Point(i);
                const double step = StepLength(from, to);
                distance += step;
                const double dt = to.time - from.time;
                // Written as a negation so that a NaN time difference is skipped too. The step's
                // length has already been added to the distance.
                if (!(dt > kMinimumSpeedInterval))
                    continue;
                const double speed = step / dt;
                timedDistance += step;
                if (speed > kMovingSpeed) {
                    moving += dt;
                    movingDistance += step;
                }
                // The speed is compared with the smoothed value from before this step. At a steady
                // 10 m/s the smoothed speed runs 0, 5, 7.5, 8.75, and 1.25 times it first exceeds
                // 10 at the fourth step (10.94), so only then does 10 become the highest. A lone
                // spike never gets that far.
                if (kSpeedSpikeFactor * smoothed > speed && speed > highest)
                    highest = speed;
                smoothed = 0.5 * speed + 0.5 * smoothed;
            }
        }
    }
    cachedDistance = distance;
    movingTime = moving;
    maxSpeed = highest;
    m_statisticsValid = true;
    return distance;
}

void COverlayTrack::CountRecordedStep(double metres, double seconds, double speed)
{
    // Keeps the same sums as ComputeStatistics without walking the points. The highest speed is
    // taken as the caller gives it, without the spike filter, so a later recomputation may arrive
    // at another value.
    cachedDistance += metres;
    if (seconds > kMinimumSpeedInterval)
        timedDistance += metres;
    if (speed > kMovingSpeed) {
        movingTime += seconds;
        movingDistance += metres;
        maxSpeed = std::max(maxSpeed, speed);
    }
}

double COverlayTrack::GetDistanceToNow() const
{
    const TrackPoint* last = GetLastPoint();
    double fixTime = 0.0;
    const COverlayGPSPosition& ship = OwnShip();
    // In all these cases there is no current stretch to add, and the kept distance is the answer.
    if (!last || !IsRecording() || !LiveFixTime(fixTime) || !ship.HasPosition())
        return cachedDistance;
    TrackPoint here;
    here.latitude = ship.latitude;
    here.longitude = ship.longitude;
    return cachedDistance + StepLength(*last, here);
}

std::optional<double> COverlayTrack::GetMovingAverageSpeed() const
{
    // The negated test also refuses a NaN. With 900 m in 300 moving seconds the result is 3 m/s;
    // with 10 s or less there is none.
    if (!(movingTime > kShortestAverage))
        return std::nullopt;
    return movingDistance / movingTime;
}

std::optional<double> COverlayTrack::GetAverageSpeed() const
{
    // The time up to the last recorded point, as the distance counts.
    const double seconds = Times().forward;
    if (!(seconds > kShortestAverage))
        return std::nullopt;
    // Divides only the metres of steps that gave a speed, so stretches without usable times do not
    // raise the average.
    return timedDistance / seconds;
}

double COverlayTrack::GetMaxSpeed() const
{
    // The averages matter on short tracks, where the spike filter may let no step through. Three
    // steps of 5 s at 10 m/s leave the kept maximum at 0, but the moving average is 150 / 15 = 10,
    // which is returned.
    return std::max({ maxSpeed, GetMovingAverageSpeed().value_or(0.0), GetAverageSpeed().value_or(0.0) });
}

void COverlayTrack::EnsureStatistics()
{
    if (!m_statisticsValid) {
        double moving = 0.0;
        double highest = 0.0;
        ComputeStatistics(moving, highest);
    }
}

bool COverlayTrack::GetAscentDescent(double& ascent, double& descent, double& highest) const
{
    // The sections' walks are joined in track order, so the order of this loop matters to the
    // climb and descent.
    AltitudeWalk walk;
    for (const auto& section : m_sections)
        walk.Append(section->Altitudes());
    ascent = walk.ascent;
    descent = walk.descent;
    highest = walk.highest;
    return walk.known;
}

bool COverlayTrack::IsRecording() const
{
    const CTrackManager& manager = TrackManager();
    // The track being recorded is the last one in the manager's list; the list is tested for being
    // empty before its back is read.
    return manager.IsRecording() && !manager.Tracks().empty() && manager.Tracks().back().get() == this;
}

double COverlayTrack::SecondsSinceLastPoint() const
{
    double fixTime = 0.0;
    const TrackPoint* last = GetLastPoint();
    if (!last || !IsRecording() || !LiveFixTime(fixTime))
        return -1.0;
    // May also be negative when the fix is older than the last point; GetMovingTime treats that
    // like the -1 above.
    return fixTime - last->time;
}

TimeWalk COverlayTrack::Times() const
{
    TimeWalk walk;
    for (const auto& section : m_sections)
        walk.Append(section->Times());
    return walk;
}

double COverlayTrack::GetElapsedTime() const
{
    const TrackPoint* first = GetFirstPoint();
    if (!first || !(first->time > 0.0))
        return 0.0;
    const TimeWalk times = Times();
    double fixTime = 0.0;
    if (IsRecording() && LiveFixTime(fixTime))
        return times.forward + std::max(0.0, fixTime - times.last);
    // The last point can be read without a test, as a first point exists and each section holds a
    // point.
    return GetLastPoint()->time > 0.0 ? times.forward : 0.0;
}

double COverlayTrack::GetMovingTime()
{
    EnsureStatistics();
    const double sinceLast = SecondsSinceLastPoint();
    // The ship's speed is converted to metres per second before it is held against the moving
    // limit. The time since the last point is added to the result only, not to the kept sum, so
    // repeated calls do not pile it up.
    if (sinceLast >= 0.0 && OwnShip().GetSpeed() * kMetresPerSecondPerKnot > kMovingSpeed)
        return movingTime + sinceLast;
    return movingTime;
}

double COverlayTrack::GetStoppedTime()
{
    const double elapsed = GetElapsedTime();
    // The clamp covers a moving time that exceeds the elapsed one. With 600 s elapsed and 450 s
    // moving the result is 150.
    return elapsed > 0.0 ? std::max(0.0, elapsed - GetMovingTime()) : 0.0;
}

std::string COverlayTrack::GetPointInfoText(const CTrackSection* section, int index, double& distanceFromStart) const
{
    distanceFromStart = 0.0;
    const auto found = std::find_if(
        m_sections.begin(), m_sections.end(), [section](const auto& own) { return own.get() == section; });
    // The section is dereferenced only in the last test, after it was found among the track's own,
    // so a pointer to a section no longer held gives an empty text instead of a bad read.
    if (index < 0 || !section || found == m_sections.end() || index >= section->Count())
        return {};
    const TrackPoint& point = section->Point(index);

    std::string speedAndTime;
    if (section->Count() >= 2) {
        // The speed spans both neighbours: point 5 is measured from point 4 to point 6. At either
        // end the point itself stands in for the missing neighbour, so point 0 uses 0 to 1. A span
        // of 20 m in 4 s gives 5 m/s.
        const TrackPoint& before = section->Point(std::max(index - 1, 0));
        const TrackPoint& after = section->Point(std::min(index + 1, section->Count() - 1));
        const double dt = after.time - before.time;
        if (dt > kMinimumSpeedInterval) {
            if (const double speed = StepLength(before, after) / dt; speed > 0.0)
                g_units->FormatSpeedWithUnit(static_cast<float>(speed * kKnotsPerMetrePerSecond), speedAndTime);
        }
    }
    // Ascent and time so far: the earlier sections' and this one's up to
    // the point.
    AltitudeWalk walk;
    TimeWalk times;
    for (auto it = m_sections.begin(); it != found; ++it) {
        distanceFromStart += (*it)->GetDistance();
        walk.Append((*it)->Altitudes());
        times.Append((*it)->Times());
    }
    // Starts at 1 because a step belongs to the point it leads to; point 0 has none within its
    // section.
    for (int i = 1; i <= index; ++i)
        distanceFromStart += section->StepBefore(i);
    times.Append(section->TimesUpTo(index));

    double sinceStart = 0.0;
    if (point.time > 0.0) {
        std::string clock;
        CUnits::FormatClockTime(point.time, clock);
        speedAndTime += (speedAndTime.empty() ? "" : " ") + clock;
        // Without a time at the first point there is no start to count from, and the duration is
        // left out.
        if (GetFirstPoint()->time > 0.0)
            sinceStart = times.forward;
    }

    std::string distance;
    g_units->FormatDistanceWithUnit(static_cast<float>(distanceFromStart), distance);
    if (sinceStart > 0.0) {
        std::string duration;
        CUnits::FormatDuration(sinceStart, duration);
        distance += ", " + duration;
    }
    distance += " from start";

    std::string altitude;
    if (MZElevationData::Shared()) {
        if (point.ShowsAltitude())
            g_units->FormatHeightWithUnit(point.altitude, altitude);
        walk.Append(section->AltitudesUpTo(index));
        if (walk.known) {
            std::string height;
            g_units->FormatHeightWithUnit(static_cast<float>(walk.ascent), height);
            altitude += ", Ascent " + height;
        }
    }

    std::string text = speedAndTime;
    if (!speedAndTime.empty())
        text += '\n';
    text += distance;
    if (!altitude.empty())
        text += "\nAlt " + altitude;
    return text;
}

void COverlayTrack::BuildAltitudeProfile(std::vector<ProfileSample>& series) const
{
    // The incoming size is the number of samples wanted. Below 2 the spacing would divide by zero
    // or less, so the series is returned as it came.
    const std::size_t wanted = series.size();
    if (wanted < 2)
        return;
    if (!GetLastPoint()) {
        series.clear();
        return;
    }
    // 1000 m with 5 samples wanted gives a spacing of 250 m. On a track without length the spacing
    // is 0 and each point with an altitude qualifies, until the series is full.
    const double step = GetDistance() / static_cast<double>(wanted - 1);
    std::size_t written = 0;
    double start = 0.0;
    double nextSample = 0.0;
    double sum = 0.0;
    int summed = 0;
    for (const auto& section : m_sections) {
        if (section->Count() < 2)
            continue;
        double distance = start;
        for (int i = 0; i < section->Count() && written < wanted; ++i) {
            if (i > 0)
                distance += section->StepBefore(i);
            const TrackPoint& point = section->Point(i);
            if (!point.ShowsAltitude())
                continue;
            // Altitudes are gathered between samples, and a sample gets their mean, so points that
            // fall between two samples still count.
            sum += point.altitude;
            ++summed;
            if (distance >= nextSample) {
                series[written++]
                    = { section->Serial(), distance, i, static_cast<float>(sum / static_cast<double>(summed)) };
                sum = 0.0;
                summed = 0;
                // The next distance is reckoned from where this sample fell, not from a fixed
                // grid. With a spacing of 250 m, a sample at 270 m puts the next at 520 m or
                // later.
                nextSample = distance + step;
            }
        }
        start += section->GetDistance();
    }
    // Drops the unused rest, so that no default samples remain at the end.
    series.resize(written);
}

void COverlayTrack::BuildSpeedProfile(std::vector<ProfileSample>& series) const
{
    const std::size_t wanted = series.size();
    if (wanted < 2)
        return;
    const TrackPoint* first = GetFirstPoint();
    if (!first || !GetLastPoint()) {
        series.clear();
        return;
    }
    const double step = GetDistance() / static_cast<double>(wanted - 1);
    std::size_t written = 0;
    double start = 0.0;
    // Starts one spacing in, unlike the altitude profile, because a speed needs a stretch behind
    // it.
    double nextSample = step;
    // The walk over the times so far, its seconds at the last sample, and
    // the metres since then from the first point with a time: the steps
    // before it have no time to be covered in.
    TimeWalk times;
    times.Pass(first->time);
    double sampleSeconds = 0.0;
    double covered = 0.0;
    for (const auto& section : m_sections) {
        if (section->Count() < 2)
            continue;
        double distance = start;
        for (int i = 1; i < section->Count() && written < wanted; ++i) {
            const double length = section->StepBefore(i);
            distance += length;
            // Asked before this point's time is passed to the walk, so the step that leads to the
            // first timed point is left out and the one after it is counted.
            if (times.Known())
                covered += length;
            times.Pass(section->Point(i).time);
            const double seconds = times.forward - sampleSeconds;
            // Both conditions must hold. If the distance is reached after only 6 s, the sample
            // waits for a later point while metres and seconds go on adding up; 120 m in 24 s is
            // then stored as 5 m/s.
            if (distance >= nextSample && seconds >= kSpeedSampleSeconds) {
                series[written++] = { section->Serial(), distance, i, static_cast<float>(covered / seconds) };
                covered = 0.0;
                nextSample = distance + step;
                sampleSeconds = times.forward;
            }
        }
        start += section->GetDistance();
    }
    series.resize(written);
}

int COverlayTrack::FindNearestPoint(
    const CLocalFrame& frame, double latitude, double longitude, CTrackSection*& section) const
{
    if (m_sections.empty())
        return -1;
    // Looks up the caller's section before it is overwritten below. A section the track does not
    // hold, like null, makes the search start at the first one.
    auto at = std::find_if(
        m_sections.begin(), m_sections.end(), [section](const auto& own) { return own.get() == section; });
    if (at == m_sections.end())
        at = m_sections.begin();
    double x = 0.0;
    double y = 0.0;
    frame.ToXY(latitude, longitude, x, y);
    double nearest = 1e100;
    int index = -1;
    section = at->get();
    // The nearest distance and index are shared by all the calls, so a later call returns true
    // only if it found a strictly nearer point. On a tie, as with the copy at a joint, the point
    // found earlier stays.
    const auto search = [&](const CTrackSection& candidate) {
        bool found = false;
        for (int i = 0; i < candidate.Count(); ++i) {
            double px = 0.0;
            double py = 0.0;
            frame.ToXY(candidate.Point(i).latitude, candidate.Point(i).longitude, px, py);
            const double squared = (px - x) * (px - x) + (py - y) * (py - y);
            if (squared < nearest) {
                nearest = squared;
                index = i;
                found = true;
            }
        }
        return found;
    };
    // The given section is searched first and then only its two neighbours, so a dragged marker
    // moves along the line and does not leap to a distant part of the track that passes close by.
    search(**at);
    if (at != m_sections.begin() && search(**(at - 1)))
        section = (at - 1)->get();
    if (at + 1 != m_sections.end() && search(**(at + 1)))
        section = (at + 1)->get();
    return index;
}

void COverlayTrack::EditProperties(VT_HWND where, const std::function<void(int)>& done, bool isTemplate)
{
    CObjectEditor<COverlayTrack>::Open(*this, where, done, isTemplate);
}

void COverlayTrack::NotifyChanged(std::uint32_t state)
{
    // Covers each section, unlike AppendPoint, because a change of style or name concerns the
    // whole line.
    for (const auto& section : m_sections)
        section->NotifyChanged(state);
    TrackManager().MarkChanged();
}

void COverlayTrack::Clear()
{
    m_sections.clear();
    name.clear();
    comment.clear();
    category.clear();
    // The frame was tied to a point that is gone. Colour, width and pattern stay as they are, and
    // the statistics keep their old numbers until they are recomputed.
    m_frame = CLocalFrame();
    InvalidateStatistics();
}

void COverlayTrack::TakeSections(COverlayTrack& other)
{
    // The owner is changed before the section moves over. The other track must be a different one,
    // since this loop appends to one list while walking the other.
    for (auto& section : other.m_sections) {
        section->SetOwner(this);
        m_sections.push_back(std::move(section));
    }
    other.m_sections.clear();
    other.InvalidateStatistics();
    InvalidateStatistics();
}

std::unique_ptr<COverlayTrack> COverlayTrack::Split(const CTrackSection* section, int index)
{
    auto split = std::make_unique<COverlayTrack>();
    split->name = name + "-split";
    split->colour = colour;
    split->width = width;
    split->pattern = pattern;
    split->category = category;
    // A replay's track, or one kept from syncing, stays one.
    split->simulation = simulation;
    split->doNotSync = doNotSync;

    const auto at = std::find_if(
        m_sections.begin(), m_sections.end(), [section](const auto& own) { return own.get() == section; });
    // When the section is not held, everything counts as later, and this track is left without
    // sections.
    const bool held = at != m_sections.end();
    const auto later = held ? at + 1 : m_sections.begin();
    // Moving leaves null pointers behind in this track's list, so the erase must follow before
    // anything walks it.
    std::vector<std::unique_ptr<CTrackSection>> moved(
        std::make_move_iterator(later), std::make_move_iterator(m_sections.end()));
    m_sections.erase(later, m_sections.end());
    if (held) {
        CTrackSection& cut = **at;
        if (index <= 0) {
            // The iterator is still valid, as the erase above only removed what came after it.
            moved.insert(moved.begin(), std::move(*at));
            m_sections.erase(at);
        } else if (index < cut.Count() - 1) {
            // The points from the cut on are taken before the section is shortened, because the
            // span looks into its points. Cutting 10 points at index 4 gives the new section 4 to
            // 9 and leaves 0 to 4 here, so both hold point 4. At the last index nothing is cut:
            // the next section already opens with that point.
            auto head = std::make_unique<CTrackSection>(split.get());
            head->SetPoints(cut.Points().subspan(static_cast<std::size_t>(index)));
            cut.Truncate(index + 1);
            moved.insert(moved.begin(), std::move(head));
        }
    }
    for (const auto& part : moved)
        part->SetOwner(split.get());
    split->m_sections = std::move(moved);

    if (const TrackPoint* first = split->GetFirstPoint(); first && first->time != 0.0)
        split->created = first->time;
    // The frame was set at the last point, which went.
    m_frame = CLocalFrame();
    cachedDistance = 0.0;
    InvalidateStatistics();
    Touch();
    return split;
}

bool COverlayTrack::Join(COverlayTrack& other)
{
    // Joining a track to itself would append to the very list being walked.
    if (&other == this)
        return false;
    Touch();
    const TrackPoint* last = GetLastPoint();
    const TrackPoint* first = other.GetFirstPoint();
    if (!last || !first)
        return false;
    const double dLatitude = first->latitude - last->latitude;
    const double dLongitude = first->longitude - last->longitude;
    // The limit corresponds to a millionth of a degree, about 0.11 m of latitude. When the ends
    // lie further apart, the other's first point is appended here, so that the connecting step is
    // measured and the other's first section again opens with a copy.
    if (dLatitude * dLatitude + dLongitude * dLongitude > kSamePointDegreesSquared)
        AppendPoint(*first, false);
    TakeSections(other);
    cachedDistance = 0.0;
    return true;
}

bool COverlayTrack::Simplify(double squaredTolerance)
{
    if (!EnsureLocalFrame())
        return false;
    bool thinned = false;
    // The call stands left of the `||` so that it runs for each section; the other way round,
    // thinning would stop after the first section that lost points.
    for (const auto& section : m_sections)
        thinned = section->Simplify(m_frame, squaredTolerance) || thinned;
    if (thinned) {
        RepackSections();
        InvalidateStatistics();
    }
    return thinned;
}

void COverlayTrack::RepackSections()
{
    if (m_sections.empty() || m_sections.front()->Count() == 0)
        return;
    std::vector<std::unique_ptr<CTrackSection>> packed;
    const auto add = [&](const TrackPoint& point) {
        // A new section opens with the last point of the full one, the same joint that AppendPoint
        // makes.
        if (packed.empty() || packed.back()->IsFull()) {
            auto section = std::make_unique<CTrackSection>(this);
            if (!packed.empty())
                section->Append(packed.back()->Last());
            packed.push_back(std::move(section));
        }
        packed.back()->Append(point);
    };
    add(m_sections.front()->Point(0));
    for (const auto& section : m_sections) {
        // Index 0 is skipped because it is the copy of the point before; the very first point was
        // added above.
        for (int i = 1; i < section->Count(); ++i)
            add(section->Point(i));
    }
    // The old sections are destroyed on return, so section pointers taken earlier must be looked
    // up again.
    m_sections.swap(packed);
}

bool COverlayTrack::IsDisposable() const
{
    // Comes first, so that a replay's track is kept while it records.
    if (IsRecording())
        return false;
    if (simulation || m_sections.empty())
        return true;
    if (m_sections.size() > 1)
        return false;
    const int count = m_sections.front()->Count();
    return count < 2 || (count == 5 && chunkOutline);
}

void COverlayTrack::TakeAppearance(const COverlayTrack& model)
{
    colour = model.colour;
    width = model.width;
    pattern = model.pattern;
    doNotSync = model.doNotSync;
    // The template's category is expanded once here, and the track keeps the finished text.
    category = ExpandCategoryTemplate(model.category);
}
