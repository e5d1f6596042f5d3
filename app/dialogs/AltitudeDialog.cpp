#include "app/dialogs/AltitudeDialog.h"

#include "app/dialogs/DialogSettingsPage.h"
#include "app/dialogs/HeightText.h"
#include "core/units/Units.h"
#include "instruments/ownship/OverlayGPSPosition.h"

namespace {

// The current altitude, else the last GPS altitude, else 0 (metres).
double KnownAltitude(const COverlayGPSPosition& ship)
{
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
    m_altitude = UserHeightUnit().factor * KnownAltitude(ship);
    m_mode = int(ship.mode);
    m_baroTimeSec = ship.pressureTimeConstant;
    m_gpsTimeMin = ship.timeConstant / 60.0;
}

QString CDlgAltitudeSettings::altitudeUnits() const
{
    return QString::fromLatin1(UserHeightUnit().name);
}

void CDlgAltitudeSettings::OnClose(int code)
{
    if (code != 0)
        return;
    OwnShip().SetAltitudeOptions(
        m_gpsTimeMin * 60.0, std::uint32_t(m_mode), m_altitude / UserHeightUnit().factor, m_baroTimeSec);
}

void InstallAltitudeDialog()
{
    SetAltitudeDialogHandler(OpenAltitudeDialog);
}
