/*
 * Keeps a run of track points in a fixed array and works out from them the line on the chart and
 * the length, climb and time figures. Methods that change the points drop the cached figures, and
 * the next query walks the points again. Project turns the points into chart pixels, and Draw
 * strokes the shape's screen points in the owner's style. The altitude and time walks of
 * successive runs are chained with Append. Thinning compares flat coordinates of a local frame,
 * while the points that stay keep their recorded values.
 */
#include "overlays/tracks/TrackSection.h"

#include "charts/drawing/DrawingHelpers.h"
#include "charts/quickchart/ChartGeoref.h"
#include "core/geo/Geodesic.h"
#include "core/geo/GlobePosition.h"
#include "core/geo/LocalFrame.h"
#include "core/serialization/SerializableChunk.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/base/ScreenShape.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackSimplify.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The halo of an inspected track: translucent black, a little wider than
// the line.
const QColor kHaloColour(0, 0, 0, 0x5F);
constexpr double kHaloWidthFactor = 1.1;
constexpr double kHaloWidthMargin = 1.4; // device-independent pixels

} // namespace

double StepLength(const TrackPoint& from, const TrackPoint& to)
{
    const double metres = GeodesicDistance(from.latitude, from.longitude, to.latitude, to.longitude);
    // A NaN or infinite distance becomes 0, so one bad position cannot spoil the sums built from
    // the steps.
    return std::isfinite(metres) ? metres : 0.0;
}

CTrackSection::CTrackSection(COverlayTrack* owner)
    : COverlayObject(kTrackSection, kTrackSectionFlag)
    , m_owner(owner)
{ }

CTrackSection::~CTrackSection()
{
    // Sent from the destructor's body, while the points and the owner pointer still exist.
    NotifyChanged(kDeleted);
}

void CTrackSection::Project(ScreenShape& shape, const CChartGeoref& georef)
{
    // Cleared first, so that both early returns leave an empty shape and not the line of an
    // earlier call.
    shape.Clear();
    if (m_count < 2)
        return;
    double pixel[2];
    if (!georef.LatLongToPixel(m_points[0].latitude, m_points[0].longitude, pixel))
        return;
    shape.worldPoints.reserve(static_cast<std::size_t>(m_count));
    for (const TrackPoint& point : Points()) {
        georef.LatLongToPixel(point.latitude, point.longitude, pixel);
        shape.worldPoints.push_back({ pixel[0], pixel[1] });
    }
    shape.kind = ScreenShape::kPolyline;
    shape.ComputeBounds();
}

void CTrackSection::Draw(QPainter& painter, IOverlayView&, ScreenShape& shape)
{
    if (shape.screenPoints.empty() || !m_owner)
        return;
    const double ratio = DevicePixelRatio();
    if (COverlayTool::IsInspectingTrack(*m_owner)) {
        // A halo around the line of the track a chart tool slides along.
        const double haloWidth = m_owner->width * kHaloWidthFactor + kHaloWidthMargin;
        // Drawn before the line, so that it lies beneath. A track 3 wide gives 3 * 1.1 + 1.4 =
        // 4.7, which is 9.4 device pixels at a ratio of 2.
        DrawScreenPolyline(painter, shape.screenPoints, kHaloColour, haloWidth * ratio, 0);
    }
    DrawScreenPolyline(
        painter, shape.screenPoints, m_owner->colour, m_owner->width * ratio, static_cast<int>(m_owner->pattern));
}

bool CTrackSection::OffersMenuAt(IOverlayView&, const OverlayPointer&)
{
    return m_owner != nullptr;
}

bool CTrackSection::IsVisible() const
{
    return m_count >= 2 && m_owner && m_owner->visible;
}

bool CTrackSection::Serialize(IOStream& stream)
{
    Chunk chunk(stream);
    auto count = static_cast<std::uint32_t>(m_count);
    if (!chunk.Transfer(count))
        return false;
    if (chunk.IsReading()) {
        // Checked before m_count changes: a larger count would run past the end of the fixed
        // array.
        if (count > kMaxPoints)
            return false;
        m_count = static_cast<std::int32_t>(count);
        ResetCache();
    }
    if (!chunk.TransferArray(m_points.data(), sizeof(TrackPoint), count))
        return false;
    if (chunk.IsReading())
        LeaveOutPointsOffTheGlobe();
    return true;
}

// Moves the points that stay to the front in their order and shortens the count. The cache needs
// no reset here, because Serialize dropped it just before and nothing has filled it since.
void CTrackSection::LeaveOutPointsOffTheGlobe()
{
    const auto end = m_points.begin() + m_count;
    const auto kept = std::remove_if(m_points.begin(), end,
        [](const TrackPoint& point) { return !IsStoredPosition(point.latitude, point.longitude); });
    m_count = static_cast<std::int32_t>(kept - m_points.begin());
}

bool CTrackSection::Append(const TrackPoint& point)
{
    if (IsFull())
        return false;
    m_points[static_cast<std::size_t>(m_count++)] = point;
    ResetCache();
    return true;
}

void CTrackSection::Truncate(int count)
{
    // A negative count empties the section; one above the present count removes nothing.
    m_count = std::clamp(count, 0, static_cast<int>(m_count));
    ResetCache();
}

void CTrackSection::SetPoints(std::span<const TrackPoint> points)
{
    m_count = static_cast<std::int32_t>(std::min<std::size_t>(points.size(), kMaxPoints));
    std::copy_n(points.begin(), m_count, m_points.begin());
    ResetCache();
}

// References handed out by Altitudes and Times point into the values dropped here, so they must
// not be kept across a change of the points.
void CTrackSection::ResetCache()
{
    m_distance = -1.0;
    m_altitudes.reset();
    m_times.reset();
    m_steps.clear();
}

double CTrackSection::GetDistance() const
{
    // Any negative value means not computed, so the 0 of an empty section counts as a result and
    // is not worked out again.
    if (m_distance < 0.0) {
        m_distance = 0.0;
        for (int i = 1; i < m_count; ++i)
            m_distance += StepBefore(i);
    }
    return m_distance;
}

// The first call fills the steps of the whole section: entry i holds the metres from point i - 1
// to point i, and entry 0 stays 0. An index outside the section gives 0.
double CTrackSection::StepBefore(int index) const
{
    if (m_steps.empty() && m_count > 0) {
        m_steps.resize(static_cast<std::size_t>(m_count), 0.0);
        for (int i = 1; i < m_count; ++i)
            m_steps[static_cast<std::size_t>(i)] = StepLength(Point(i - 1), Point(i));
    }
    return index > 0 && index < m_count ? m_steps[static_cast<std::size_t>(index)] : 0.0;
}

void AltitudeWalk::AddChange(double change)
{
    if (change >= 0.0)
        ascent += change;
    else
        descent -= change;
}

void AltitudeWalk::Append(const AltitudeWalk& next)
{
    if (!next.known)
        return;
    // Bridges the two walks: with a last altitude of 100 here and a first of 130 there, 30 m join
    // the ascent. A walk that knew no altitude yet has nothing to bridge and takes over the start
    // of the next.
    if (known)
        AddChange(next.first - last);
    else
        first = next.first;
    ascent += next.ascent;
    descent += next.descent;
    highest = std::max(highest, next.highest);
    last = next.last;
    known = true;
}

void TimeWalk::Pass(double time)
{
    // Written as a negated comparison so that NaN is passed over too, along with 0, negative and
    // infinite times.
    if (!(time > 0.0) || !std::isfinite(time))
        return;
    // The times 100, 160, 40, 70 give 60 + 0 + 30 = 90 seconds forward, because last follows the
    // clock back to 40.
    if (!Known())
        first = time;
    else if (time > last)
        forward += time - last;
    last = time;
}

void TimeWalk::Append(const TimeWalk& next)
{
    if (!next.Known())
        return;
    // Passing the first time counts the gap between the walks, or sets the start when this walk
    // had no time. It must come before last is overwritten.
    Pass(next.first);
    forward += next.forward;
    last = next.last;
}

// Moves `last` back to a point with an altitude, so that the final change is counted however short
// its step. When there is none, the loop does not run and the walk stays unknown.
AltitudeWalk CTrackSection::WalkAltitudes(int last) const
{
    while (last >= 0 && !Point(last).HasAltitude())
        --last;
    AltitudeWalk walk;
    const TrackPoint* reference = nullptr;
    for (int i = 0; i <= last; ++i) {
        const TrackPoint& point = Point(i);
        if (!point.HasAltitude())
            continue;
        // Taken before the distance test, so a peak between two counted points still shows in the
        // highest altitude.
        walk.highest = std::max(walk.highest, static_cast<double>(point.altitude));
        if (!reference) {
            walk.first = point.altitude;
            walk.known = true;
        } else if (i != last && StepLength(*reference, point) <= COverlayTrack::kAscentStep) {
            // The reference stays where it is, so short steps add up until one point lies far
            // enough away. With points 8 m apart in a straight line, the one at 24 m is the next
            // to count.
            continue;
        } else {
            walk.AddChange(static_cast<double>(point.altitude) - reference->altitude);
        }
        reference = &point;
    }
    if (reference)
        walk.last = reference->altitude;
    return walk;
}

const AltitudeWalk& CTrackSection::Altitudes() const
{
    if (!m_altitudes)
        m_altitudes = WalkAltitudes(m_count - 1);
    return *m_altitudes;
}

const TimeWalk& CTrackSection::Times() const
{
    if (!m_times)
        m_times = TimesUpTo(m_count - 1);
    return *m_times;
}

// An index past the end walks all points, and a negative one gives a walk without a time.
TimeWalk CTrackSection::TimesUpTo(int index) const
{
    TimeWalk walk;
    for (int i = 0; i <= index && i < m_count; ++i)
        walk.Pass(Point(i).time);
    return walk;
}

AltitudeWalk CTrackSection::AltitudesUpTo(int index) const
{
    return WalkAltitudes(std::min(index, static_cast<int>(m_count) - 1));
}

std::vector<TrackPoint> CTrackSection::ThinnedPoints(const CLocalFrame& frame, double squaredTolerance) const
{
    std::array<SimplifyEntry, kMaxPoints> entries;
    std::array<SimplifyEntry, kMaxPoints> scratch;
    for (int i = 0; i < m_count; ++i) {
        SimplifyEntry& entry = entries[static_cast<std::size_t>(i)];
        frame.ToXY(Point(i).latitude, Point(i).longitude, entry.x, entry.y);
        // The index leads back from the flat coordinates to the full point with its time and
        // altitude.
        entry.index = i;
    }
    const auto count = static_cast<std::size_t>(m_count);
    const int kept = SimplifyEntries({ entries.data(), count }, { scratch.data(), count }, squaredTolerance);
    std::vector<TrackPoint> points;
    points.reserve(static_cast<std::size_t>(kept));
    for (int i = 0; i < kept; ++i)
        points.push_back(Point(entries[static_cast<std::size_t>(i)].index));
    return points;
}

bool CTrackSection::Simplify(const CLocalFrame& frame, double squaredTolerance)
{
    const std::vector<TrackPoint> points = ThinnedPoints(frame, squaredTolerance);
    // Nothing was thinned out, so the points and the cached figures stay as they are.
    if (points.size() >= static_cast<std::size_t>(m_count))
        return false;
    SetPoints(points);
    return true;
}
