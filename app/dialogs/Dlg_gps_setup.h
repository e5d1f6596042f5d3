#pragma once

#include "app/dialogs/VTDialog.h"

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

// The "GPS Setup" dialog, from "qrc:/dlg_gps_settings.qml": the own-ship
// symbol (course vector, compass, range rings, colour), the choice of the
// data connection and the NMEA debug log. Its properties read and write the
// own-ship settings (section "COverlayGPSPosition") directly; the QML
// writes the check boxes and fields when the user accepts, while the ring
// count and the colour show at once on the chart. Accept saves the section;
// rejecting puts the ring count and the colour back as they were when the
// dialog opened. The connection and the debug log are chosen in dialogs of
// their own and stay as chosen there.
//
// The ring radius is kept in degrees of latitude and shown in the user's
// distance unit; a vector scale or radius that is not a finite number of 0
// or more keeps the stored value. A stored radius of 0 shows as one nautical
// mile, written when accepted.
class CDlg_gps_setup : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool show_vector READ showVector WRITE setShowVector NOTIFY changed)
    Q_PROPERTY(double velocity_vector_scale READ vectorScale WRITE setVectorScale NOTIFY changed)
    Q_PROPERTY(bool show_range_ring READ showRangeRing WRITE setShowRangeRing NOTIFY numRangeRingsChanged)
    Q_PROPERTY(double range_ring_radius READ rangeRingRadius WRITE setRangeRingRadius NOTIFY changed)
    Q_PROPERTY(double default_range_ring_radius READ defaultRangeRingRadius CONSTANT)
    Q_PROPERTY(QString range_ring_units READ rangeRingUnits CONSTANT)
    Q_PROPERTY(int numRangeRings READ numRangeRings WRITE setNumRangeRings NOTIFY numRangeRingsChanged)
    Q_PROPERTY(bool connection_debuggable READ connectionDebuggable NOTIFY changed)
    Q_PROPERTY(bool is_debugging READ isDebugging NOTIFY changed)
    Q_PROPERTY(int backgroundMode READ backgroundMode WRITE setBackgroundMode NOTIFY changed)
    Q_PROPERTY(int numberOfbackgroundModes READ numberOfBackgroundModes CONSTANT)
    Q_PROPERTY(QColor gpsColor READ gpsColor NOTIFY gpsColorChanged)
    Q_PROPERTY(bool has_compass READ hasCompass CONSTANT)
    Q_PROPERTY(bool show_compass READ showCompass WRITE setShowCompass NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/dlg_gps_settings.qml";
    static constexpr int kMaximumRangeRings = 5;

    explicit CDlg_gps_setup(QQuickItem* parent = nullptr);

    bool showVector() const;
    void setShowVector(bool show);
    double vectorScale() const;
    void setVectorScale(double minutes);
    bool showRangeRing() const;
    // Off sets the ring count to 0; on leaves it to the count.
    void setShowRangeRing(bool show);
    double rangeRingRadius() const;
    void setRangeRingRadius(double radius);
    // One nautical mile in the user's unit: what a ring of no size starts at.
    double defaultRangeRingRadius() const;
    QString rangeRingUnits() const;
    int numRangeRings() const;
    void setNumRangeRings(int count);
    bool connectionDebuggable() const;
    bool isDebugging() const;
    int backgroundMode() const;
    void setBackgroundMode(int mode);
    // Recording in the background is not offered on the desktop.
    int numberOfBackgroundModes() const { return 0; }
    QColor gpsColor() const;
    // No compass is read.
    bool hasCompass() const { return false; }
    bool showCompass() const;
    void setShowCompass(bool show);

    // The chooser of the data connection, at the button.
    Q_INVOKABLE void onClickedDataConnection(QQuickItem* button);
    // Starts the debug log, or ends it and offers it for saving.
    Q_INVOKABLE void onClickedDebug();
    // The colour picker "GPS Color" at the button; its accept recolours the
    // own ship at once.
    Q_INVOKABLE void onClickedColor(QQuickItem* button);

signals:
    void changed();
    void numRangeRingsChanged();
    void gpsColorChanged();

protected:
    void OnClose(int code) override;

private:
    // Shows the own ship anew on the charts.
    static void RedrawOwnShip();
    // The own ship's colour setting and symbol, shown at once.
    static void SetOwnShipColour(const QColor& colour);

    // What the dialog shows at once, as it was when it opened.
    const std::int32_t m_ringsBefore;
    const QColor m_colourBefore;
};

// Installs the opener of the dialog for the "GPS Setup" page
// (OwnShipDialogs.h).
void InstallGPSSetupDialog();
