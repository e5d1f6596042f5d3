/*
 * Feeds wind and speed data to needle gauges. The base classes ask the display window factory for
 * a gauge window and keep a plain pointer to it, which stays null without a factory or page
 * window, so the handlers test it before drawing. Wind dials pass on speed text, needle and arc,
 * and the true wind dial also keeps the course axis and travel direction so that either can change
 * alone. Speedometers convert to the user's unit first, then let the scale grow, then move the
 * needle.
 */
#include "displayviews/items/Dials.h"

#include "core/geo/NoValue.h"
#include "core/units/Units.h"
#include "displayviews/DisplayWindowFactory.h"
#include "instruments/ownship/OverlayGPSPosition.h"

#include <cmath>
#include <string>

namespace NDisplayDials {
namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

// Looked up at each call, so a speed is converted with the unit chosen at that moment.
const CUnits::Unit& SpeedUnit()
{
    return CUnits::kSpeedUnits[g_units->speedUnit];
}

std::string SpeedText(float knots)
{
    std::string text;
    g_units->FormatSpeed(knots, text);
    return text;
}

// A direction on the rose turned to the axis, as a painter's angle: radians
// clockwise from east.
float PainterAngle(float degrees, float axis)
{
    // A direction equal to the axis gives -90 degrees, which is straight up; with the axis at 90,
    // a direction of 120 gives -60, which is 30 degrees right of up.
    return (degrees - axis - 90.0f) * kRadiansPerDegree;
}

} // namespace

// The speed must be finite, since an infinite one would never leave the loop; HoldSpeed checks
// that. A speed of 21 gives 27.3, labels 2 apart, ticks 1 apart and a top of 26. A speed of 40
// gives 52, labels and ticks 5 apart and a top of 50.
SpeedometerScale ScaleForSpeed(double speed)
{
    const double top = 1.3 * speed;
    double labelStep = 1.0;
    double labels = top / 6.0;
    // Brings the raw step down to at most 10 and keeps the power of ten in labelStep: 65 / 6 =
    // 10.8 becomes 1.08 with a step of 10.
    while (labels > 10.0) {
        labels /= 10.0;
        labelStep *= 10.0;
    }
    SpeedometerScale scale;
    if (labels > 8.0) {
        labelStep *= 5.0;
        scale.majorTickStep = labelStep;
    } else if (labels > 2.0) {
        labelStep *= 2.0;
        scale.majorTickStep = labelStep / 2.0;
    } else {
        scale.majorTickStep = labelStep / 2.0;
    }
    scale.labelStep = labelStep;
    // Rounding down puts the top on a label. The factor 1.3 leaves enough room that the top still
    // lies above any speed that makes HoldSpeed grow a scale begun at 4 or 6.
    scale.top = std::floor(top / labelStep) * labelStep;
    return scale;
}

WindDialBase::WindDialBase(
    CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, const char* caption)
    : CItem(settings, false)
{
    if (IDisplayWindowFactory* factory = DisplayWindowFactory(); factory && pageWindow) {
        m_dial = factory->CreateWindDialWindow(*this, *pageWindow);
        SetWindow(m_dial);
    }
    if (m_dial)
        m_dial->SetCaption(caption);
}

ApparentWindDial::ApparentWindDial(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : WindDialBase(settings, pageWindow, "Apparent Wind")
{ }

void ApparentWindDial::OnUpdate(CNMEA_Instruments::MWV& mwv)
{
    if (!m_dial)
        return;
    m_dial->SetSpeedText(SpeedText(mwv.windSpeed));
    m_dial->SetNeedle(mwv.windAngle);
}

void ApparentWindDial::OnUpdate(CMastRotation& mast)
{
    if (m_dial)
        m_dial->SetMast(mast.angle);
}

TrueWindDial::TrueWindDial(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : WindDialBase(settings, pageWindow, "True Wind")
    , m_axis(CDataStartLine::Current().axis)
    , m_direction(OwnShip().GetDirection())
{
    // The base has made the window by now, so the rose is turned before the first update arrives.
    ShowAxis();
}

void TrueWindDial::OnUpdate(CDataTrueWind& wind)
{
    if (!m_dial)
        return;
    m_dial->SetSpeedText(SpeedText(wind.instant.speed));
    float from = 0.0f;
    float to = 0.0f;
    // Without an arc in the history the one drawn before stays.
    if (wind.averaged.directionHistory.GetArc(from, to))
        m_dial->SetRangeArc(PainterAngle(from, m_axis), PainterAngle(to, m_axis));
    m_dial->SetNeedle(wind.instant.direction);
}

void TrueWindDial::OnUpdate(CDataStartLine& line)
{
    m_axis = line.axis;
    ShowAxis();
}

void TrueWindDial::OnUpdate(CDataSpeedDirection& motion)
{
    m_direction = motion.GetDirection();
    ShowAxis();
}

void TrueWindDial::ShowAxis()
{
    // The boat is given relative to the axis: travelling 100 with the axis at 90 gives 10. The
    // difference is not brought into one turn. An invalid direction is passed as kNoAngle, not as
    // a difference.
    if (m_dial)
        m_dial->SetAxis(m_axis, IsValidAngle(m_direction) ? m_direction - m_axis : kNoAngle);
}

SpeedometerBase::SpeedometerBase(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
    const char* caption, double firstScaleSpeed)
    : CItem(settings, false)
{
    if (IDisplayWindowFactory* factory = DisplayWindowFactory(); factory && pageWindow) {
        m_speedometer = factory->CreateSpeedometerWindow(*this, *pageWindow);
        SetWindow(m_speedometer);
    }
    if (!m_speedometer)
        return;
    m_speedometer->SetCaption(std::string(caption) + " / " + SpeedUnit().name);
    // m_top starts at 0, so this first speed sets the starting scale.
    HoldSpeed(firstScaleSpeed);
}

void SpeedometerBase::HoldSpeed(double speed)
{
    // Not a number, or a speed no scale holds, leaves the scale.
    if (!m_speedometer || !(speed > m_top) || !std::isfinite(speed))
        return;
    const SpeedometerScale scale = ScaleForSpeed(speed);
    m_top = scale.top;
    m_speedometer->SetScale(scale);
}

BoatSpeedometer::BoatSpeedometer(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : SpeedometerBase(settings, pageWindow, "Boat Speed", 6.0)
{ }

void BoatSpeedometer::OnUpdate(CNMEA_Instruments::VHW& vhw)
{
    // An invalid reading leaves the needle where it was.
    if (!m_speedometer || !vhw.speedValid)
        return;
    const double speed = vhw.speedThroughWater * SpeedUnit().factor;
    HoldSpeed(speed);
    m_speedometer->SetSpeed(static_cast<float>(speed));
}

GPSSpeedometer::GPSSpeedometer(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : SpeedometerBase(settings, pageWindow, "Speed", 4.0)
{
    // Shows the present speed and range at once, without waiting for an update.
    OnUpdate(OwnShip());
}

void GPSSpeedometer::OnUpdate(CDataSpeedDirection& motion)
{
    if (!m_speedometer)
        return;
    const float factor = SpeedUnit().factor;
    const float speed = motion.GetSpeed() * factor;
    float fastest = speed;
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (motion.speedRange.GetRange(minimum, maximum)) {
        minimum *= factor;
        maximum *= factor;
        // The scale must hold the range's upper end as well as the needle. fmax gives the other
        // value when one is not a number.
        fastest = std::fmax(maximum, speed);
        // The window is told only of a changed range; without a range the last one stays.
        if (minimum != m_minimum || maximum != m_maximum) {
            m_minimum = minimum;
            m_maximum = maximum;
            m_speedometer->SetRange(minimum, maximum);
        }
    }
    // Comes before SetSpeed, so that the needle moves on a scale that already holds it.
    HoldSpeed(fastest);
    m_speedometer->SetSpeed(speed);
}

} // namespace NDisplayDials
