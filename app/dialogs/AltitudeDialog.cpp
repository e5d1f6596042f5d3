/*
 * Edits the own ship's altitude options in the units the user reads. The constructor converts the
 * ship's values to the height unit and minutes, the setters check each edit in metres or seconds,
 * and OnClose converts back and hands all four options over in one call. Between those steps the
 * fields hold user units.
 */
#include "app/dialogs/AltitudeDialog.h"

#include "app/dialogs/DialogSettingsPage.h"
#include "app/dialogs/HeightText.h"
#include "core/units/Units.h"
#include "instruments/ownship/OverlayGPSPosition.h"

#include <cmath>

namespace {

constexpr double kLowestAltitude = -1000.0; // metres
constexpr double kHighestAltitude = 10000.0;
constexpr double kLongestSmoothing = 24 * 3600.0; // seconds

bool InRange(double value, double lowest, double highest)
{
    // Both limits themselves are in range.
    return std::isfinite(value) && value >= lowest && value <= highest;
}

// The current altitude, else the last GPS altitude, else 0 (metres).
double KnownAltitude(const COverlayGPSPosition& ship)
{
    // Anything below -9000 counts as no altitude, and a NaN fails the comparison too, so both fall
    // through to the next source.
    if (ship.altitude >= -9000.0)
        return ship.altitude;
    if (ship.lastGPSAltitude >= -9000.0)
        return ship.lastGPSAltitude;
    return 0.0;
}

void OpenAltitudeDialog(VT_HWND window)
{
    CreateDialog<CDlgAltitudeSettings>(window, {});
}

const DialogSettingsPage<CDlgAltitudeSettings> g_altSettings("Altitude Options", 40);

} // namespace

CDlgAltitudeSettings::CDlgAltitudeSettings(QQuickItem* parent)
    : CVTDialog(parent)
{
    const COverlayGPSPosition& ship = OwnShip();
    // The factor is height units per metre: at 3.28, 100 m fills the field with 328.
    m_altitude = UserHeightUnit().factor * KnownAltitude(ship);
    m_mode = int(ship.mode);
    m_baroTimeSec = ship.pressureTimeConstant;
    m_gpsTimeMin = ship.timeConstant / 60.0;
}

void CDlgAltitudeSettings::SetField(double& field, double value, bool inRange)
{
    // A refused or equal value leaves the field alone and raises no signal.
    if (!inRange || value == field)
        return;
    field = value;
    emit changed();
}

void CDlgAltitudeSettings::setAltitude(double heightUnits)
{
    // The limits are in metres, so the entry is converted for the check but stored as typed. With
    // a factor of 3.28, 40,000 is about 12,195 m and is refused.
    const double metres = heightUnits / UserHeightUnit().factor;
    SetField(m_altitude, heightUnits, InRange(metres, kLowestAltitude, kHighestAltitude));
}

void CDlgAltitudeSettings::setBaroTimeSec(double seconds)
{
    SetField(m_baroTimeSec, seconds, InRange(seconds, 0.0, kLongestSmoothing));
}

void CDlgAltitudeSettings::setGpsTimeMin(double minutes)
{
    SetField(m_gpsTimeMin, minutes, InRange(minutes * 60.0, 0.0, kLongestSmoothing));
}

QString CDlgAltitudeSettings::altitudeUnits() const
{
    return QString::fromLatin1(UserHeightUnit().name);
}

void CDlgAltitudeSettings::OnClose(int code)
{
    if (code != 0)
        return;
    // Minutes go back to seconds and height units to metres: 1.5 minutes is handed over as 90 s.
    OwnShip().SetAltitudeOptions(
        m_gpsTimeMin * 60.0, std::uint32_t(m_mode), m_altitude / UserHeightUnit().factor, m_baroTimeSec);
}

void InstallAltitudeDialog()
{
    SetAltitudeDialogHandler(OpenAltitudeDialog);
}
