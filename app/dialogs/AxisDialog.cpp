/*
 * Sets the start line's axis from a typed bearing or from one of four measured ones. The
 * constructor fills the axis and the go-to bearing, and the two OnUpdate methods refresh wind,
 * course and heading while the dialog lives. Each source is kept twice, as text for QML and as
 * degrees true. OnClose picks one by the close code, normalises it, then stores, publishes and
 * saves it.
 */
#include "app/dialogs/AxisDialog.h"

#include "app/dialogs/CreateDialog.h"
#include "core/units/Units.h"
#include "instruments/ownship/OwnShipData.h"
#include "instruments/race/RaceDialogs.h"
#include "instruments/race/StartData.h"
#include "instruments/wind/TrueWind.h"
#include "overlays/marks/MarkManager.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Headings and courses this high or higher are none.
constexpr float kNoHeadingFrom = 900.0f;

QString BearingWithSuffix(float degreesTrue)
{
    std::string text;
    g_units->FormatBearingWithSuffix(degreesTrue, text);
    return QString::fromStdString(text);
}

// The leading number of the text in degrees true, the variation added when
// bearings are shown magnetic; none without a finite leading number.
std::optional<float> TypedBearing(const QString& text)
{
    const std::string typed = text.toStdString();
    char* end = nullptr;
    // strtod stops at the first character that is not part of the number, so "45 M" gives 45. Text
    // without a leading number leaves `end` at the start, and an overflow gives infinity; both
    // count as none.
    const double degrees = std::strtod(typed.c_str(), &end);
    if (end == typed.c_str() || !std::isfinite(degrees))
        return std::nullopt;
    float bearing = float(degrees);
    // The axis is kept in degrees true. With a variation of -15, a typed 10 becomes -5, which
    // Normalised later turns into 355.
    if (g_units->ShowsMagneticBearings())
        bearing += g_units->magneticVariation;
    return bearing;
}

// The bearing in [0, 360).
float Normalised(float degrees)
{
    // fmod keeps the sign: 725 gives 5, but -5 stays -5 and needs the full turn added to become
    // 355.
    float bearing = std::fmod(degrees, 360.0f);
    if (bearing < 0.0f)
        bearing += 360.0f;
    // A tiny negative bearing rounds up to 360.
    return bearing < 360.0f ? bearing : 0.0f;
}

} // namespace

CDlg_axis_settings::CDlg_axis_settings(QQuickItem* parent)
    : CVTDialog(parent)
{
    m_axisUnits = QString::fromUtf8(g_units->GetBearingSuffix());
    std::string axisText;
    // The text carries no suffix, which has its own property. Closing with Set parses this text
    // again, edited or not.
    g_units->FormatBearing(CDataStartLine::Current().axis, axisText);
    m_axis = QString::fromStdString(axisText);
    // Taken once, as the dialog is made; without a leg the text stays empty.
    if (float legBearing = 0.0f; MarkManager().Navigation().GetLegBearing(legBearing)) {
        m_goToValue = legBearing;
        m_goTo = BearingWithSuffix(legBearing);
    }
}

void CDlg_axis_settings::OnUpdate(CDataSpeedDirection& motion)
{
    // Cleared before the tests, so that a course or heading that has gone does not stay on show
    // from the last update.
    m_headingValue = 0.0f;
    m_heading.clear();
    m_cogValue = 0.0f;
    m_cog.clear();
    if (motion.gpsSpeed > kMinimumCogSpeed && motion.gpsCourse < kNoHeadingFrom) {
        m_cogValue = motion.gpsCourse;
        m_cog = BearingWithSuffix(m_cogValue);
    }
    if (motion.dampedHeading < kNoHeadingFrom) {
        m_headingValue = motion.dampedHeading;
        m_heading = BearingWithSuffix(m_headingValue);
    }
    emit changed();
}

void CDlg_axis_settings::OnUpdate(CDataTrueWind& wind)
{
    m_windValue = wind.instant.direction;
    m_windDirection = BearingWithSuffix(m_windValue);
    emit changed();
}

void CDlg_axis_settings::OnClose(int code)
{
    // Empty means no change; 0 could not say that, since it is a valid axis, due north.
    std::optional<float> axis;
    switch (code) {
    case kSet:
        // Only the typed text needs converting; the other sources are already in degrees true.
        axis = TypedBearing(m_axis);
        break;
    case kFromWind:
        axis = m_windValue;
        break;
    case kFromCog:
        axis = m_cogValue;
        break;
    case kFromGoTo:
        axis = m_goToValue;
        break;
    case kFromHeading:
        axis = m_headingValue;
        break;
    default:
        break;
    }
    if (!axis)
        return;
    CDataStartLine& line = CDataStartLine::Current();
    line.axis = Normalised(*axis);
    // Listeners receive the line itself, so the new axis must be stored before this call.
    Listener<CDataStartLine>::Publish(line);
    CDataStartLine::SaveSettings();
}

void InstallAxisDialog()
{
    SetAxisDialogHandler([](VT_HWND window) { CreateDialog<CDlg_axis_settings>(window, {}); });
}
