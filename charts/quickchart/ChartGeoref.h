#pragma once

#include "charts/quickchart/ChartLayout.h"

#include <array>

class CChartHeader;

// The georeference of a chart: four cubic polynomials between positions
// (degrees) and chart pixels (full resolution, origin at the top-left
// corner), with the chart's datum shift and reference longitude.
class CChartGeoref {
public:
    struct PointF {
        float x = 0;
        float y = 0;
    };

    // Coefficients c0..c9 of a cubic polynomial in (u, v) are for the terms
    // 1, u, v, u², uv, v², u³, u²v, uv², v³. Evaluates the pair of
    // polynomials held in `coefficients[0..19]` at (u, v).
    static void EvalPolynomialPair(double u, double v, const double* coefficients, double& first, double& second);

    void Clear();
    // Copies the chart's georeference and computes its reference longitude.
    void Init(const CChartHeader& header);

    bool IsValid() const { return m_valid; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    double ReferenceLongitude() const { return m_referenceLongitude; }
    double ShiftLatitude() const { return m_shiftLatitude; }
    double ShiftLongitude() const { return m_shiftLongitude; }

    // Chart pixel of a position: shift subtracted, longitude wrapped to
    // within 180 degrees of the reference longitude. No range check.
    void LatLongToPixelXY(double lat, double lon, double& x, double& y) const;
    // The same, rounded through single precision; (-1, -1) and false when
    // the pixel is so far away that x² + y² reaches 4e18.
    bool LatLongToPixel(double lat, double lon, double point[2]) const;
    // Integer pixel (truncated toward zero); true when it lies in the chart.
    bool LatLongToPixelInside(double lat, double lon, int& x, int& y) const;

    // Position of a chart pixel: the corrected inverse, then the shift added.
    void PixelToLatLong(double x, double y, double& lat, double& lon) const;
    // The corrected inverse without the datum shift.
    void PixelToLatLongUnshifted(double x, double y, double& lat, double& lon) const;

    // Nautical miles per pixel at a chart pixel: 60 times the magnitude of
    // the latitude gradient (one minute of latitude is one nautical mile).
    double LatitudeGradient(double x, double y) const;
    double ScaleAt(double x, double y) const { return LatitudeGradient(x, y); }
    // Unit vector across the latitude gradient: (-gy / |g|, gx / |g|).
    PointF NorthVector(double x, double y) const;

private:
    void Gradient(double x, double y, double& gx, double& gy) const;
    double WrapLongitude(double lon) const;

    bool m_valid = false;
    std::array<double, kPolynomialCoefficients> m_coefficients {};
    double m_shiftLatitude = 0;
    double m_shiftLongitude = 0;
    double m_referenceLongitude = 0;
    int m_width = 0;
    int m_height = 0;
};
