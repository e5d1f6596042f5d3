/*
 * Turns a route or track into a filled curve and answers the cursor on it. Each rebuild clears the
 * polygon, samples anew into m_samples, scales the samples to the band and closes the outline
 * along the bottom. ShowPoint later reads the samples of the last rebuild, so its index is only
 * meaningful against those. A flat series leaves no polygon but keeps its samples. Publications
 * are sorted by Follow, which tells a change from a loss, and new terrain makes the route's
 * profile ask its item for a rebuild.
 */
#include "displayviews/items/Profiles.h"

#include "core/units/Units.h"
#include "displayviews/items/ProfileItem.h"
#include "overlays/base/LatLongHighlight.h"

#include <algorithm>
#include <string>

namespace {

// The lowest and highest value of the samples; false when they do not
// differ (a flat or empty series), which gives no curve.
template <class Samples, class Value> bool ValueRange(const Samples& samples, Value value, double& low, double& high)
{
    // For an empty range minmax_element returns the end iterator, which must not be dereferenced.
    if (samples.empty())
        return false;
    const auto [lowest, highest] = std::minmax_element(
        samples.begin(), samples.end(), [&value](const auto& a, const auto& b) { return value(a) < value(b); });
    low = value(*lowest);
    high = value(*highest);
    // Strictly less, because callers divide by high - low.
    return low < high;
}

} // namespace

COverlayProfile::COverlayProfile(CDisplayProfileItem& item)
    : m_item(item)
{ }

void COverlayProfile::CloseAlongBottom(double right, double bottom)
{
    // The curve runs left to right, so the right corner comes first; the other order would make
    // the outline cross itself.
    m_polygon.emplace_back(right, bottom);
    m_polygon.emplace_back(0.0, bottom);
}

// Tracks.

CTrackProfile::CTrackProfile(CDisplayProfileItem& item, COverlayTrack& track)
    : COverlayProfile(item)
    , m_track(track)
{ }

COverlayProfile::Followed CTrackProfile::Follow(const COverlayObject& published) const
{
    // A section publishes while its track holds it, even from its
    // destructor; a section of a deleted track goes with it.
    if (published.Kind() != COverlayObject::kTrackSection
        || static_cast<const CTrackSection&>(published).Owner() != &m_track)
        return Followed::kNo;
    if (m_track.deleted)
        return Followed::kGone;
    return published.ChangeState() == COverlayObject::kDeleted ? Followed::kNo : Followed::kChanged;
}

const CSyncable& CTrackProfile::Subject() const
{
    return m_track;
}

void CTrackProfile::RebuildWith(Build build, bool fromStart, double width, double height)
{
    // Cleared before any early return, so a band that is too small leaves neither an old curve nor
    // old samples for ShowPoint.
    m_polygon.clear();
    m_samples.clear();
    if (width < 2.0 || height < 2.0)
        return;
    // One sample for two pixels: a width of 301 asks for 150. Widths 2 and 3 give a single sample,
    // which the size test below turns away.
    m_samples.resize(static_cast<std::size_t>(static_cast<int>(width) / 2));
    (m_track.*build)(m_samples);
    double low = 0.0;
    double high = 0.0;
    if (m_samples.size() < 2
        || !ValueRange(
            m_samples, [](const ProfileSample& s) { return static_cast<double>(s.value); }, low, high))
        return;
    // With samples from 100 to 1100 and a width of 202, starting from 0 puts the first point at x
    // = 100 * 200 / 1100, about 18; otherwise it lies at 0.
    const double first = fromStart ? 0.0 : m_samples.front().distance;
    const double span = m_samples.back().distance - first;
    // Written as a negation so that a NaN span is refused as well as zero or a negative one.
    if (!(span > 0.0))
        return;
    for (const ProfileSample& sample : m_samples) {
        // For a height of 102 and values from 10 to 30, a value of 20 gives y = 102 - 10 * 100 /
        // 20 = 52.
        m_polygon.emplace_back((sample.distance - first) * (width - 2.0) / span,
            height - (sample.value - low) * (height - 2.0) / (high - low));
    }
    CloseAlongBottom(width - 2.0, height);
}

void CTrackProfile::ShowPoint(int index)
{
    if (index < 0 || index >= static_cast<int>(m_samples.size()) || !Item().ProfileWindow())
        return;
    const ProfileSample& sample = m_samples[static_cast<std::size_t>(index)];
    // A section the track no longer holds may be gone.
    const CTrackSection* section = m_track.FindSection(sample.section);
    // The sample's index dates from the last rebuild, so it is checked against the section's
    // present count.
    if (!section || sample.index < 0 || sample.index >= section->Count())
        return;
    const TrackPoint& point = section->Point(sample.index);
    PublishProfileCursor(point.latitude, point.longitude, this);
    double fromStart = 0.0;
    Item().SetLabel(m_track.GetPointInfoText(section, sample.index, fromStart));
}

void CTrackAltitudeProfile::Rebuild(double width, double height)
{
    RebuildWith(&COverlayTrack::BuildAltitudeProfile, true, width, height);
}

void CTrackSpeedProfile::Rebuild(double width, double height)
{
    RebuildWith(&COverlayTrack::BuildSpeedProfile, false, width, height);
}

// Routes.

CRouteElevationProfile::CRouteElevationProfile(CDisplayProfileItem& item, COverlayRoute& route)
    : COverlayProfile(item)
    , m_route(route)
{ }

void CRouteElevationProfile::Rebuild(double width, double height)
{
    m_polygon.clear();
    // The maximum keeps a negative width from becoming a huge unsigned size. Assigning, not
    // resizing, also wipes the heights of the previous build.
    m_samples.assign(static_cast<std::size_t>(std::max(static_cast<int>(width) / 3, 0)), RouteProfileSample {});
    m_route.SampleElevationProfile(m_samples);
    const double w = width - 2.0;
    const double h = height - 2.0;
    double low = 0.0;
    double high = 0.0;
    // At least two samples are needed, as the step below divides by their number less one.
    if (m_samples.size() < 2 || w < 2.0 || h < 2.0
        || !ValueRange(
            m_samples, [](const RouteProfileSample& s) { return s.height; }, low, high))
        return;
    const double last = static_cast<double>(m_samples.size() - 1);
    // A width of 300 gives 100 samples 298 / 99 pixels apart, the last exactly at w. With h = 100
    // and heights from 50 to 150, a height of 100 lies at y = 50.
    for (std::size_t i = 0; i < m_samples.size(); ++i)
        m_polygon.emplace_back(static_cast<double>(i) * w / last, h - (m_samples[i].height - low) * h / (high - low));
    CloseAlongBottom(w, h);
}

void CRouteElevationProfile::ShowPoint(int index)
{
    if (index < 0 || index >= static_cast<int>(m_samples.size()) || !Item().ProfileWindow())
        return;
    const RouteProfileSample& sample = m_samples[static_cast<std::size_t>(index)];
    PublishProfileCursor(sample.latitude, sample.longitude, this);
    std::string height;
    std::string distance;
    g_units->FormatHeightWithUnit(static_cast<float>(sample.height), height);
    g_units->FormatDistanceWithUnit(static_cast<float>(sample.distance), distance);
    Item().SetLabel(height + '\n' + distance);
}

COverlayProfile::Followed CRouteElevationProfile::Follow(const COverlayObject& published) const
{
    // Only addresses are compared here. The state test below must stay first in its condition, so
    // that no member of a destroyed route is read.
    if (&published != &m_route)
        return Followed::kNo;
    // A destroyed route is only the base by now: its state says it.
    if (published.ChangeState() == COverlayObject::kDeleted || m_route.deleted || m_route.waypoints.empty())
        return Followed::kGone;
    return Followed::kChanged;
}

const CSyncable& CRouteElevationProfile::Subject() const
{
    return m_route;
}

void CRouteElevationProfile::OnUpdate(MZElevationData&)
{
    // Goes through the item because Rebuild needs the band's size, which the profile does not
    // keep.
    Item().RebuildProfile(*this);
}
