#pragma once

#include "charts/quickchart/ChartGeoref.h"
#include "overlays/base/OverlayView.h"
#include "overlays/base/ScreenTransform.h"

namespace ostrel::test {

// A chart view with nothing to show, north up: enough for a chart tool to
// belong to.
class BareOverlayView final : public IOverlayView {
public:
    const ScreenTransform& Transform() const override { return m_transform; }
    const CChartGeoref& Georef() const override { return m_georef; }
    void RotationAt(double, double, float& c, float& s) const override
    {
        c = 1;
        s = 0;
    }

private:
    ScreenTransform m_transform;
    CChartGeoref m_georef;
};

} // namespace ostrel::test
