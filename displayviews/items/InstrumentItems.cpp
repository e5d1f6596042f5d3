/*
 * Turns instrument data into short texts. Constructors fix a caption and, where there is one, a
 * unit; updates format the arriving value and pass the text to the base class, some only when the
 * data qualifies. Shared helpers format speeds, depths, wind angles and rudder angles, so related
 * items look alike. The depth item also keeps state between updates, to choose between two kinds
 * of sentence, while the barometer item uses position fixes merely as its signal to take a
 * reading.
 */
#include "displayviews/items/InstrumentItems.h"

#include "core/clock/ProgramClock.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "platform/Barometer.h"

#include <cmath>

namespace NDisplayInstruments {
namespace {

// The degree sign as UTF-8 bytes, written as escapes so that it does not depend on the source
// file's encoding.
const char* const kDegree = "\xC2\xB0";

std::string Speed(float knots)
{
    std::string text;
    g_units->FormatSpeed(knots, text);
    return text;
}

// Goes through the height formatter, so depths follow the user's height unit, the same one
// WaterDepth puts in its caption.
std::string Depth(double metres)
{
    std::string text;
    g_units->FormatHeight(static_cast<float>(metres), text);
    return text;
}

// Degrees rounded up from .501 on, so that 179.5 stays 179.
int WholeDegrees(double degrees)
{
    // The cast cuts off the fraction: 179.5 + 0.499 = 179.999 gives 179, and 179.6 + 0.499 =
    // 180.099 gives 180. This holds for angles that are not negative.
    return static_cast<int>(degrees + 0.499);
}

// The side the wind comes from points at the number: a blank, the angle
// and "<" from starboard (0 to 180), ">", the angle from the bow and a
// blank from port.
std::string ApparentAngle(float angle)
{
    // 315 degrees becomes 360 - 315 = 45, shown as ">045 ". The blank on the other side keeps both
    // forms five characters long.
    if (angle > 180.0f)
        return FormatString(">%03d ", WholeDegrees(360.0 - angle));
    return FormatString(" %03d<", WholeDegrees(angle));
}

// "<<5.0°" to port (negative), "5.0°>>" otherwise.
std::string Rudder(float angle)
{
    // The arrows replace the sign. The side is chosen from the unrounded angle, so -0.04 gives
    // "<<0.0°", while zero gives "0.0°>>".
    const std::string magnitude = FormatString("%.1f%s", std::fabs(angle), kDegree);
    return angle < 0.0f ? "<<" + magnitude : magnitude + ">>";
}

} // namespace

BoatSpeed::BoatSpeed(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningInstrument(settings, pageWindow, "Boat Speed", SpeedUnitName())
{ }

void BoatSpeed::OnUpdate(CNMEA_Instruments::VHW& vhw)
{
    // A log sending only the heading has no speed to show.
    if (vhw.speedValid)
        ShowCurrent(Speed(static_cast<float>(vhw.speedThroughWater)));
}

ApparentWindAngle::ApparentWindAngle(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningInstrument(settings, pageWindow, FormatString("Wind app (%s)", kDegree), "")
{ }

void ApparentWindAngle::OnUpdate(CNMEA_Instruments::MWV& mwv)
{
    // MWV sentences can also carry true wind. Those are passed over, leaving the last apparent
    // angle in place; otherwise the two would alternate in one item.
    if (mwv.reference == CNMEA_Instruments::MWV::kRelative)
        ShowCurrent(ApparentAngle(mwv.windAngle));
}

ApparentWindSpeed::ApparentWindSpeed(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningInstrument(settings, pageWindow, "App Wind", SpeedUnitName())
{ }

void ApparentWindSpeed::OnUpdate(CNMEA_Instruments::MWV& mwv)
{
    // The same filter as for the angle; the speed must be in knots, which is what Speed takes.
    if (mwv.reference == CNMEA_Instruments::MWV::kRelative)
        ShowCurrent(Speed(mwv.windSpeed));
}

// The height unit is used directly as an index, so it must be a valid position in kHeightUnits.
WaterDepth::WaterDepth(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CInstrumentText(settings, pageWindow, "Depth", CUnits::kHeightUnits[g_units->heightUnit].name)
{ }

void WaterDepth::OnUpdate(CNMEA_Instruments::DPT& dpt)
{
    // Noted before showing, so that DBT sentences arriving from now on are held back.
    m_hadDPT = true;
    m_lastDPTTime = MonotonicNow();
    // 4.2 m below the transducer with an offset of 0.5 m shows as 4.7 m, converted to the user's
    // unit.
    ShowCurrent(Depth(dpt.depth + dpt.waterlineOffset));
}

void WaterDepth::OnUpdate(CNMEA_Instruments::DBT& dbt)
{
    if (!HadRecentDPT())
        ShowCurrent(Depth(dbt.depth));
}

bool WaterDepth::HadRecentDPT() const
{
    // The flag is needed because the initial time of 0.0 could pass for a recent DPT while the
    // clock itself still reads 10 or less. The limit is inclusive: after a DPT at 100.0, a DBT at
    // 110.0 is still ignored and one at 110.1 is shown.
    return m_hadDPT && MonotonicNow() - m_lastDPTTime <= kDepthBelowTransducerPause;
}

WaterTemperature::WaterTemperature(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningInstrument(settings, pageWindow, "Water Temp", g_units->GetTemperatureUnit())
{ }

void WaterTemperature::OnUpdate(CNMEA_Instruments::MTW& mtw)
{
    std::string text;
    g_units->FormatTemperature(static_cast<float>(mtw.temperature), text);
    ShowCurrent(text);
}

RudderAngle::RudderAngle(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningInstrument(settings, pageWindow, "Rudder", "")
{ }

void RudderAngle::OnUpdate(CNMEA_Instruments::RSA& rsa)
{
    ShowCurrent(Rudder(rsa.rudderAngle));
}

AverageRudderAngle::AverageRudderAngle(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningInstrument(settings, pageWindow, "Avg Rudder", "")
{ }

void AverageRudderAngle::OnUpdate(CNMEA_Instruments::RSA& rsa)
{
    // The smoothing has been done before the sentence arrives; nothing is averaged here.
    ShowCurrent(Rudder(rsa.smoothedRudderAngle));
}

EngineRPM::EngineRPM(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningInstrument(settings, pageWindow, "RPM", "")
{ }

void EngineRPM::OnUpdate(CNMEA_Instruments::RPM& rpm)
{
    // The first engine is shown even at zero, the second only above it: 1800 and 1750 give "1800
    // 1750", 1800 and 0 give "1800".
    std::string text = FormatString("%.0f", rpm.engine1);
    if (rpm.engine2 > 0.0f)
        text += FormatString(" %.0f", rpm.engine2);
    ShowCurrent(text);
}

TrueWindDirection::TrueWindDirection(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningInstrument(settings, pageWindow, FormatString("Wind Direction (%sT)", kDegree), "")
{ }

void TrueWindDirection::OnUpdate(CDataTrueWind& wind)
{
    // Padded to three digits, so 7.2 shows as "007".
    ShowCurrent(FormatString("%03d", WholeDegrees(wind.instant.direction)));
}

TrueWindSpeed::TrueWindSpeed(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningInstrument(settings, pageWindow, "True Wind", SpeedUnitName())
{ }

void TrueWindSpeed::OnUpdate(CDataTrueWind& wind)
{
    ShowCurrent(Speed(wind.instant.speed));
}

TrueWindRange::TrueWindRange(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningInstrument(settings, pageWindow, "Avg True Wind", SpeedUnitName())
{ }

void TrueWindRange::OnUpdate(CDataTrueWind& wind)
{
    float slowest = 0.0f;
    float fastest = 0.0f;
    // The zeros above are only places for GetRange to fill; they are not shown when it returns
    // false.
    if (wind.averaged.speedHistory.GetRange(slowest, fastest))
        ShowCurrent(Speed(slowest) + "-" + Speed(fastest));
    else
        SetValue("");
}

TrueWindGust::TrueWindGust(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningInstrument(settings, pageWindow, "True Wind Gust", SpeedUnitName())
{ }

void TrueWindGust::OnUpdate(CDataTrueWind& wind)
{
    // Reads the history of the instant wind, not the averaged one TrueWindRange uses, so a gust
    // can lie above that item's upper figure.
    ShowCurrent(Speed(wind.instant.speedHistory.GetMax()));
}

} // namespace NDisplayInstruments

namespace NDisplayBarometer {

Pressure::Pressure(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemText(settings, pageWindow, false)
{
    // The unit is fixed and does not come from the user's units.
    SetCaption("Barometer", "mBar");
}

void Pressure::OnUpdate(CDataGPSPosition&)
{
    // Kilopascals, shown in hectopascals, which are millibars.
    const double kilopascals = BarometricPressure();
    // Exactly zero stands for no reading. Otherwise 101.325 kPa times 10 is 1013.25, shown as
    // "1013".
    SetValue(kilopascals == 0.0 ? "-" : FormatString("%.0f", kilopascals * 10.0));
}

} // namespace NDisplayBarometer
