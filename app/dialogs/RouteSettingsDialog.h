#pragma once

#include "app/dialogs/VTDialog.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The route settings, from "qrc:/dlg_route_settings.qml": the travel speed
// and the ascent and descent rates that estimate route times, shown in the
// user's speed and height units of the dialog's making with one decimal,
// the own ship's speed averaging time in whole seconds and the route
// auto-reverse switch. On accept the QML writes the averaging time and the
// switch, then hands the three field texts to acceptSettings, which saves
// the settings file.
class CDlg_Route_Settings : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString horiz_speed READ horizontalSpeed CONSTANT)
    Q_PROPERTY(QString ascent READ ascent CONSTANT)
    Q_PROPERTY(QString descent READ descent CONSTANT)
    Q_PROPERTY(QString speed_units READ speedUnits CONSTANT)
    Q_PROPERTY(QString elev_units READ elevationUnits CONSTANT)
    Q_PROPERTY(int averaging_time READ averagingTime WRITE setAveragingTime NOTIFY changed)
    Q_PROPERTY(bool auto_reverse READ autoReverse WRITE setAutoReverse NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/dlg_route_settings.qml";

    explicit CDlg_Route_Settings(QQuickItem* parent = nullptr);

    QString horizontalSpeed() const;
    QString ascent() const;
    QString descent() const;
    QString speedUnits() const;
    QString elevationUnits() const;
    int averagingTime() const;
    // A negative time keeps the setting.
    void setAveragingTime(int seconds);
    bool autoReverse() const;
    void setAutoReverse(bool reverse);

    // Runs once when the dialog closes, with the close code.
    std::function<void(int code)> onDismiss;

public slots:
    // The field texts of speed, ascent and descent. A text as the dialog
    // showed it keeps the exact value behind it; a speed that is not a
    // finite number above 0, or a rate that is not a finite number of at
    // least 0, keeps the setting too.
    void acceptSettings(const QString& speed, const QString& ascent, const QString& descent);

signals:
    void changed();

protected:
    void OnClose(int code) override;

private:
    double m_speedFactor; // speed units per m/s
    double m_heightFactor; // height units per metre
    bool m_ownShipChanged = false;
};

// Installs the opener of the route settings for the settings page "Route
// Settings" (overlays/marks/RouteSettings.h).
void InstallRouteSettingsDialog();
