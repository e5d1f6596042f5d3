#pragma once

class CChartGeoref;
class ScreenTransform;

// What an overlay object asks of the chart view that draws it or hands it
// a tap: the view's mapping between chart and screen pixels, the chart's
// georeference, and which way north points on the screen. The chart view
// implements it; overlays never see more of the view than this.
class IOverlayView {
public:
    IOverlayView() = default;
    IOverlayView(const IOverlayView&) = delete;
    IOverlayView& operator=(const IOverlayView&) = delete;

    virtual const ScreenTransform& Transform() const = 0;
    virtual const CChartGeoref& Georef() const = 0;

    // North at the chart pixel (x, y) as the unit vector (c, s) that turns
    // a direction (east u, north v) into the screen direction
    // (u c + v s, v c - u s), y up; (1, 0) on a chart drawn north up.
    virtual void RotationAt(double chartX, double chartY, float& c, float& s) const = 0;

protected:
    // The chart tools forget the view.
    ~IOverlayView();
};
