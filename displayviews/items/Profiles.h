#pragma once

#include "core/channels/Listener.h"
#include "core/geo/ElevationData.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tracks/OverlayTrack.h"

#include <QPointF>

#include <cstdint>
#include <vector>

class CDisplayProfileItem;
class COverlayObject;
class CSyncable;

// One curve of a profile item: a value along the length of a route or
// track, as a filled polygon in the coordinates of its band (x from the
// left, y down from the band's top), closed along the band's bottom. The
// item owns its profiles; each shows the value at a sample in the item's
// label and publishes the sample's position for the charts.
class COverlayProfile {
public:
    explicit COverlayProfile(CDisplayProfileItem& item);
    virtual ~COverlayProfile() = default;
    COverlayProfile(const COverlayProfile&) = delete;
    COverlayProfile& operator=(const COverlayProfile&) = delete;

    // Samples again and makes the polygon for a band of the size (pixels);
    // no polygon when the curve would have no width, height or span.
    virtual void Rebuild(double width, double height) = 0;
    // Sets the item's label to the sample's value and highlights its
    // position on the charts; nothing for an index outside the samples.
    virtual void ShowPoint(int index) = 0;
    // What a publication on the overlay channel means to the profile.
    enum class Followed {
        kNo, // another object's, or a part that went of what stays
        kChanged, // its route or track changed
        kGone, // its route or track went, or can no longer be shown
    };
    virtual Followed Follow(const COverlayObject& published) const = 0;
    // The route or track, as the chart tools name it; its address only
    // once the profile learnt that it went.
    virtual const CSyncable& Subject() const = 0;

    // The curve points, one per sample, then the band's bottom right and
    // bottom left corners; empty without a curve.
    const std::vector<QPointF>& Polygon() const { return m_polygon; }
    // Curve points, without the two corners.
    int CurvePointCount() const { return static_cast<int>(m_polygon.size()) - 2; }

    // The sample the cursor last snapped to.
    std::int32_t cursorIndex = 0;

protected:
    CDisplayProfileItem& Item() const { return m_item; }
    // Appends the band's bottom corners after the curve points.
    void CloseAlongBottom(double right, double bottom);

    std::vector<QPointF> m_polygon;

private:
    CDisplayProfileItem& m_item;
};

// A track's altitude or speed, sampled every (width / 2) pixels' worth of
// distance. It follows the sections the track holds, whichever they are
// after a split, a join or a recording, and goes when the track is deleted.
class CTrackProfile : public COverlayProfile {
public:
    // Not for a track without sections.
    CTrackProfile(CDisplayProfileItem& item, COverlayTrack& track);

    void ShowPoint(int index) override;
    // A section of the track: changed, or gone once the track is deleted.
    Followed Follow(const COverlayObject& published) const override;
    const CSyncable& Subject() const override;

    const std::vector<ProfileSample>& Samples() const { return m_samples; }

protected:
    using Build = void (COverlayTrack::*)(std::vector<ProfileSample>&) const;
    // The curve from the samples `build` gives: x by distance from the
    // first sample (from 0 when `fromStart`) over the width less 2, y from
    // the band's height (the lowest value) up to 2 (the highest).
    void RebuildWith(Build build, bool fromStart, double width, double height);

private:
    COverlayTrack& m_track;
    std::vector<ProfileSample> m_samples;
};

class CTrackAltitudeProfile final : public CTrackProfile {
public:
    using CTrackProfile::CTrackProfile;
    void Rebuild(double width, double height) override;
};

class CTrackSpeedProfile final : public CTrackProfile {
public:
    using CTrackProfile::CTrackProfile;
    void Rebuild(double width, double height) override;
};

// A route's terrain, sampled every third pixel of the width from the
// terrain store, and again whenever the store has new tiles: the curve
// completes itself as they arrive.
class CRouteElevationProfile final : public COverlayProfile, public Listener<MZElevationData> {
public:
    CRouteElevationProfile(CDisplayProfileItem& item, COverlayRoute& route);

    // Samples at equal steps of x from 0 to the width less 2; y from the
    // band's height less 2 (the lowest) up to 0 (the highest).
    void Rebuild(double width, double height) override;
    // The height and the distance from the start as the label.
    void ShowPoint(int index) override;
    // The route itself: gone once deleted or without waypoints.
    Followed Follow(const COverlayObject& published) const override;
    const CSyncable& Subject() const override;
    void OnUpdate(MZElevationData& terrain) override;

    const std::vector<RouteProfileSample>& Samples() const { return m_samples; }

private:
    COverlayRoute& m_route;
    std::vector<RouteProfileSample> m_samples;
};
