/*
 * Passes the own-ship settings to the dialog's QML through getters and setters that buffer
 * nothing: a write lands in the shared settings at once. Changing the ring count or the colour
 * also redraws the own ship, and these two are the values remembered by the constructor and
 * restored on a reject. The other setters have no such undo, so a value written through them
 * before a reject stays in memory. Accepting saves the settings and redraws for the values whose
 * setters do not.
 */
#include "app/dialogs/Dlg_gps_setup.h"

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/PickerDialogs.h"
#include "core/geo/GeoTables.h"
#include "core/units/Units.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/ownship/OwnShipSettings.h"

#include <QPointer>

#include <cmath>

namespace {

constexpr double kMinutesPerDegree = 60.0;

const CUnits::Unit& DistanceUnit()
{
    // A setting that is not a distance unit falls back to metres, so the index into the unit table
    // below stays valid.
    const std::int32_t unit = CUnits::IsDistanceUnit(g_units->distanceUnit) ? g_units->distanceUnit : CUnits::kMetres;
    return CUnits::kDistanceUnits[std::size_t(unit)];
}

// A length of the user's distance unit per degree of latitude.
double UnitsPerDegree()
{
    // The factor is units per metre: with metres, factor 1, a degree is 60 * 1852 = 111120.
    return kMinutesPerDegree * kMetresPerNauticalMile * double(DistanceUnit().factor);
}

bool IsSettableLength(double value)
{
    return std::isfinite(value) && value >= 0.0;
}

void OpenGPSSetupDialog(VT_HWND window)
{
    // No initialiser is needed, since the dialog reads what it shows from the settings.
    CreateDialog<CDlg_gps_setup>(window, {});
}

} // namespace

// The two values are taken during construction, before QML can write a property, so they are the
// ones in force when the dialog opened.
CDlg_gps_setup::CDlg_gps_setup(QQuickItem* parent)
    : CVTDialog(parent)
    , m_ringsBefore(OwnShipSettings().numRangeRings)
    , m_colourBefore(OwnShipSettings().colour)
{ }

bool CDlg_gps_setup::showVector() const
{
    return OwnShipSettings().showVector;
}

void CDlg_gps_setup::setShowVector(bool show)
{
    OwnShipSettings().showVector = show;
}

double CDlg_gps_setup::vectorScale() const
{
    return double(OwnShipSettings().vectorScale);
}

void CDlg_gps_setup::setVectorScale(double minutes)
{
    if (IsSettableLength(minutes))
        OwnShipSettings().vectorScale = float(minutes);
}

bool CDlg_gps_setup::showRangeRing() const
{
    return OwnShipSettings().numRangeRings >= 1;
}

// Turning the rings on changes nothing by itself: with a count of 0, showRangeRing stays false
// until setNumRangeRings raises the count.
void CDlg_gps_setup::setShowRangeRing(bool show)
{
    if (!show)
        setNumRangeRings(0);
}

double CDlg_gps_setup::rangeRingRadius() const
{
    return double(OwnShipSettings().rangeRingRadius) * UnitsPerDegree();
}

void CDlg_gps_setup::setRangeRingRadius(double radius)
{
    // With metres as the unit, an entry of 1852 is stored as 1852 / 111120, about 0.01667 degrees.
    // The stored value is a float, so it may read back with slightly different last digits.
    if (IsSettableLength(radius))
        OwnShipSettings().rangeRingRadius = float(radius / UnitsPerDegree());
}

double CDlg_gps_setup::defaultRangeRingRadius() const
{
    // Dividing the 60 back out leaves one minute of latitude: 111120 / 60 = 1852 in metres.
    return UnitsPerDegree() / kMinutesPerDegree;
}

QString CDlg_gps_setup::rangeRingUnits() const
{
    return QString::fromLatin1(DistanceUnit().name);
}

int CDlg_gps_setup::numRangeRings() const
{
    return OwnShipSettings().numRangeRings;
}

void CDlg_gps_setup::setNumRangeRings(int count)
{
    // An equal count ends here without redraw or signal, which also keeps a QML binding from
    // looping and makes the restore in OnClose free when nothing changed.
    if (count == OwnShipSettings().numRangeRings)
        return;
    OwnShipSettings().numRangeRings = count;
    RedrawOwnShip();
    emit numRangeRingsChanged();
}

bool CDlg_gps_setup::connectionDebuggable() const
{
    const CDataConnection* connection = CDataConnection::Current();
    return connection && connection->SupportsDebugLog();
}

bool CDlg_gps_setup::isDebugging() const
{
    return CDataConnection::IsDebugging();
}

int CDlg_gps_setup::backgroundMode() const
{
    return OwnShipSettings().recordInBackgroundMode;
}

void CDlg_gps_setup::setBackgroundMode(int mode)
{
    OwnShipSettings().recordInBackgroundMode = mode;
}

QColor CDlg_gps_setup::gpsColor() const
{
    return OwnShipSettings().colour;
}

bool CDlg_gps_setup::showCompass() const
{
    return OwnShipSettings().showHeading;
}

void CDlg_gps_setup::setShowCompass(bool show)
{
    OwnShipSettings().showHeading = show;
}

void CDlg_gps_setup::onClickedDataConnection(QQuickItem* button)
{
    // The debug button follows the connection chosen.
    CDataConnection::SelectConnectionType(VT_HWND { button, 0.0, 0.0 }, [dialog = QPointer(this)](bool) {
        if (dialog)
            emit dialog->changed();
    });
}

void CDlg_gps_setup::onClickedDebug()
{
    if (CDataConnection::IsDebugging())
        CDataConnection::stopDebug(VT_HWND { this, 0.0, 0.0 });
    else
        CDataConnection::startDebug();
    // The debug state is read from CDataConnection on demand, so without this signal the QML would
    // go on showing the old one.
    emit changed();
}

void CDlg_gps_setup::onClickedColor(QQuickItem* button)
{
    // The colour is applied even if the dialog has gone, as SetOwnShipColour is static and needs
    // only the settings and the own ship; just the signal needs the dialog.
    ChooseColour(button, gpsColor(), QStringLiteral("GPS Color"), [dialog = QPointer(this)](const QColor& colour) {
        SetOwnShipColour(colour);
        if (dialog)
            emit dialog->gpsColorChanged();
    });
}

void CDlg_gps_setup::RedrawOwnShip()
{
    OwnShip().NotifyChanged(COverlayObject::kGeometryChanged);
}

// The colour lives in two places, the setting that is saved and the symbol that is drawn, and both
// must change together or the chart would differ from the settings.
void CDlg_gps_setup::SetOwnShipColour(const QColor& colour)
{
    OwnShipSettings().colour = colour;
    OwnShip().SetColor(colour);
    RedrawOwnShip();
}

void CDlg_gps_setup::OnClose(int code)
{
    // Code 0 alone accepts; any other code goes on to the restore below. A failed save is only
    // logged, and the accepted values stay in force in memory.
    if (code == 0) {
        if (!SaveOwnShipSettings())
            qWarning("The GPS settings could not be saved");
        // The vector and the rings as accepted.
        RedrawOwnShip();
        return;
    }
    setNumRangeRings(m_ringsBefore);
    // Unlike setNumRangeRings, SetOwnShipColour has no test for an unchanged value, so it is made
    // here to avoid a needless redraw.
    if (OwnShipSettings().colour != m_colourBefore) {
        SetOwnShipColour(m_colourBefore);
        emit gpsColorChanged();
    }
}

void InstallGPSSetupDialog()
{
    SetGPSSetupDialogHandler(OpenGPSSetupDialog);
}
