#pragma once

#include "core/geo/LocalFrame.h"
#include "overlays/base/OverlayTool.h"

#include <QPixmap>

class CQuickChartView;

// The tool of a track: a marker on one of its points, labelled with the
// point's details, that slides along the track as it is dragged, from
// section to section; the status text names the track.
class CTrackTool final : public COverlayTool {
public:
    // On the section's point nearest to the position.
    CTrackTool(CQuickChartView& view, CTrackSection& section, double latitude, double longitude);

    void OpenActionSheet() override;
    void Place(QPainter& painter, const ScreenShape& shape) override;
    void UpdateInfo() override;
    void Drag(double x, double y) override;
    // The item snaps back onto the point.
    void DragEnd() override;
    CTrackSection* EditedTrackSection() const override { return m_section; }
    COverlayTrack* InspectedTrack() const override;
    int InspectedPointIndex() const override { return m_index; }
    COverlayObject* EditedObject() const override;

private:
    CQuickChartView& m_chartView;
    CTrackSection* m_section;
    int m_index = -1;
    CLocalFrame m_frame; // around the first position
    QPixmap m_marker;
    double m_halfWidth = 0.0;
    double m_halfHeight = 0.0;
};
