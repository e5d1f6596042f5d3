#pragma once

#include "charts/quickchart/ChartGeoref.h"
#include "charts/quickchart/ChartHeader.h"
#include "charts/writer/ChartGeorefFit.h"
#include "charts/writer/ChartWriter.h"
#include "overlays/base/OverlayView.h"
#include "overlays/base/ScreenShape.h"
#include "overlays/base/ScreenTransform.h"
#include "tests/charts/ChartTestImages.h"

#include <cstdint>
#include <vector>

namespace ostrel::test {

// A chart view over a chart-writer chart, as much of one as overlays see:
// a linear chart of `width` x `height` pixels over the box, shown at scale
// 1 with the chart pixel (centreX, centreY) at the view point (viewX, viewY).
// North points up unless `northRight` turns it to the right.
class ChartViewFixture final : public IOverlayView {
public:
    ChartViewFixture(const chartwriter::LatLonBox& box, int width, int height)
    {
        chartwriter::ChartOptions options;
        options.polynomials = chartwriter::MakeChartPolynomials(box, width, height, chartwriter::Projection::Linear);
        m_bytes = chartwriter::ClassicChartBytes(charttest::MakeTestImage(width, height), options);
        m_georef.Init(CChartHeader(m_bytes.data(), m_bytes.size()));
    }

    void ShowAt(double chartX, double chartY, double viewX, double viewY, double viewWidth, double viewHeight)
    {
        m_transform.level = 0;
        m_transform.scale = 1.0;
        m_transform.SetOrigin(viewX, viewY, chartX, chartY);
        m_transform.visible = m_transform.ScreenRectToWorld({ 0.0, 0.0, viewWidth, viewHeight });
    }

    const ScreenTransform& Transform() const override { return m_transform; }
    const CChartGeoref& Georef() const override { return m_georef; }
    void RotationAt(double chartX, double chartY, float& c, float& s) const override
    {
        const CChartGeoref::PointF north = m_georef.NorthVector(chartX, chartY);
        c = northRight ? 0.0f : north.x;
        s = northRight ? 1.0f : north.y;
    }

    bool northRight = false;

private:
    std::vector<std::uint8_t> m_bytes;
    CChartGeoref m_georef;
    ScreenTransform m_transform;
};

} // namespace ostrel::test
