#pragma once

#include "app/dialogs/VTDialog.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// How the own ship's altitude is obtained, from "qrc:/dlg_altitude.qml":
// the source mode (CDataAltitude::Mode), the GPS smoothing time in minutes,
// the barometer smoothing time in seconds and the current altitude in the
// user's height unit, filled from the own ship when made. The QML writes
// only the fields the user edited, so accepting unedited fields keeps the
// own ship's values exactly rather than their rounded display. A value
// that is not a finite number in range (an altitude of -1,000 to 10,000 m,
// smoothing times of 0 to a day) keeps the field's value. Accept sets the
// own ship's altitude options; any other close changes nothing.
class CDlgAltitudeSettings : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double altitude READ altitude WRITE setAltitude NOTIFY changed)
    Q_PROPERTY(double baro_time_sec READ baroTimeSec WRITE setBaroTimeSec NOTIFY changed)
    Q_PROPERTY(double gps_time_min READ gpsTimeMin WRITE setGpsTimeMin NOTIFY changed)
    Q_PROPERTY(QString altitudeUnits READ altitudeUnits CONSTANT)
    Q_PROPERTY(bool hasBarometer READ hasBarometer CONSTANT)
    Q_PROPERTY(int mode MEMBER m_mode NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/dlg_altitude.qml";

    explicit CDlgAltitudeSettings(QQuickItem* parent = nullptr);

    double altitude() const { return m_altitude; }
    void setAltitude(double heightUnits);
    double baroTimeSec() const { return m_baroTimeSec; }
    void setBaroTimeSec(double seconds);
    double gpsTimeMin() const { return m_gpsTimeMin; }
    void setGpsTimeMin(double minutes);

    QString altitudeUnits() const;
    // No barometer is read.
    bool hasBarometer() const { return false; }

signals:
    void changed();

protected:
    void OnClose(int code) override;

private:
    void SetField(double& field, double value, bool inRange);

    double m_altitude = 0.0; // height unit
    double m_baroTimeSec = 0.0;
    double m_gpsTimeMin = 0.0;
    int m_mode = 0;
};

// Installs the opener of the altitude dialog (OwnShipDialogs.h).
void InstallAltitudeDialog();
