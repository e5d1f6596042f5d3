/*
 * Shows and edits the settings behind route time estimates. Speed is kept in metres per second and
 * the climb rates in seconds per metre; the getters convert them to display text with two factors
 * fixed at construction, and acceptSettings converts edited text back with the same factors. The
 * averaging time and the auto-reverse switch go straight into the settings in memory, so their
 * setters must run before acceptSettings, which does the saving.
 */
#include "app/dialogs/RouteSettingsDialog.h"

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/DecimalText.h"
#include "app/dialogs/HeightText.h"
#include "core/geo/GeoTables.h"
#include "core/units/Units.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "overlays/marks/MarkSettings.h"
#include "overlays/marks/RouteSettings.h"

#include <cmath>

namespace {

const CUnits::Unit& SpeedUnit()
{
    // The stored unit is used as an array index below, so a value that is no speed unit falls back
    // to knots.
    const std::int32_t unit = CUnits::IsSpeedUnit(g_units->speedUnit) ? g_units->speedUnit : CUnits::kKnots;
    return CUnits::kSpeedUnits[std::size_t(unit)];
}

// Stores the field's value in display units, converted by `toSetting`,
// when the text differs from the one shown and reads as a number the
// setting accepts.
template <class Accepts>
void StoreEdited(float& setting, const QString& text, const QString& shown, double toSetting, Accepts accepts)
{
    // Writing back unedited text would lose precision: 10 seconds per metre shows as 3.0 per foot,
    // which would return as about 9.84.
    if (text == shown)
        return;
    bool number = false;
    const double value = text.toDouble(&number);
    if (number && std::isfinite(value) && accepts(value))
        setting = static_cast<float>(value * toSetting);
}

void OpenRouteSettings(VT_HWND window)
{
    CreateDialog<CDlg_Route_Settings>(window, {});
}

} // namespace

CDlg_Route_Settings::CDlg_Route_Settings(QQuickItem* parent)
    : CVTDialog(parent)
    , m_speedFactor(SpeedUnit().factor * kKnotsPerMetrePerSecond)
    , m_heightFactor(UserHeightUnit().factor)
{ }

QString CDlg_Route_Settings::horizontalSpeed() const
{
    return OneDecimal(MarkSettings().horizontalSpeed * m_speedFactor);
}

// A rate is time per height, so it is divided by the units per metre where the speed is
// multiplied.
QString CDlg_Route_Settings::ascent() const
{
    return OneDecimal(MarkSettings().ascentSecondsPerMetre / m_heightFactor);
}

QString CDlg_Route_Settings::descent() const
{
    return OneDecimal(MarkSettings().descentSecondsPerMetre / m_heightFactor);
}

QString CDlg_Route_Settings::speedUnits() const
{
    return QString::fromLatin1(SpeedUnit().name);
}

QString CDlg_Route_Settings::elevationUnits() const
{
    return QStringLiteral("sec/") + QString::fromLatin1(UserHeightUnit().name);
}

int CDlg_Route_Settings::averagingTime() const
{
    return static_cast<int>(OwnShipSettings().averagingTime);
}

// Marks the own-ship settings for saving even when the value is the same as before.
void CDlg_Route_Settings::setAveragingTime(int seconds)
{
    if (seconds < 0)
        return;
    OwnShipSettings().averagingTime = seconds;
    m_ownShipChanged = true;
    emit changed();
}

bool CDlg_Route_Settings::autoReverse() const
{
    return MarkSettings().autoReverse;
}

void CDlg_Route_Settings::setAutoReverse(bool reverse)
{
    if (Store(MarkSettings().autoReverse, reverse))
        emit changed();
}

void CDlg_Route_Settings::acceptSettings(const QString& speed, const QString& ascent, const QString& descent)
{
    const QString shownSpeed = horizontalSpeed();
    const QString shownAscent = this->ascent();
    const QString shownDescent = this->descent();
    CMarkSettings& settings = MarkSettings();
    const auto positive = [](double value) { return value > 0.0; };
    const auto notNegative = [](double value) { return value >= 0.0; };
    // Speed takes the inverse factor and the rates the factor itself, mirroring the getters: at
    // 3.6 units per m/s, a typed 18 is stored as 5.
    StoreEdited(settings.horizontalSpeed, speed, shownSpeed, 1.0 / m_speedFactor, positive);
    StoreEdited(settings.ascentSecondsPerMetre, ascent, shownAscent, m_heightFactor, notNegative);
    StoreEdited(settings.descentSecondsPerMetre, descent, shownDescent, m_heightFactor, notNegative);
    emit changed();
    // The averaging time has its own save, made only if its setter ran. A failed save is just
    // logged, and the new values stay in use in memory.
    if (m_ownShipChanged && !SaveOwnShipSettings())
        qWarning("The averaging time could not be saved");
    if (!SaveMarkSettings())
        qWarning("The route settings could not be saved");
}

void CDlg_Route_Settings::OnClose(int code)
{
    if (onDismiss)
        onDismiss(code);
}

void InstallRouteSettingsDialog()
{
    SetRouteSettingsDialogHandler(OpenRouteSettings);
}
