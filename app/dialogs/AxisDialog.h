#pragma once

#include "app/dialogs/VTDialog.h"
#include "core/channels/Listener.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class CDataSpeedDirection;
class CDataTrueWind;

// The course axis of the start line (CDataStartLine::axis), from
// "qrc:/Dlg_axis.qml": typed in the bearings the user reads (magnetic when
// shown so), or taken from the bearing to the go-to target, the course
// over ground, the heading or the true wind, whose current values the
// dialog follows while open.
//
// Close codes: 0 "Set" (the typed bearing; a text without a number keeps
// the axis), 2 wind, 3 course over ground, 4 go-to, 5 heading. The axis is
// stored in [0, 360), published and saved. Back, Escape and Back (1) and
// any other code change and save nothing.
class CDlg_axis_settings : public CVTDialog, Listener<CDataTrueWind>, Listener<CDataSpeedDirection> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString axis READ axis WRITE setAxis NOTIFY changed)
    Q_PROPERTY(QString axis_units READ axisUnits WRITE setAxisUnits NOTIFY changed)
    Q_PROPERTY(QString heading READ heading WRITE setHeading NOTIFY changed)
    Q_PROPERTY(QString wind_direction READ windDirection WRITE setWindDirection NOTIFY changed)
    Q_PROPERTY(QString cog READ cog WRITE setCog NOTIFY changed)
    Q_PROPERTY(QString go_to READ goTo WRITE setGoTo NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/Dlg_axis.qml";

    // The close codes of the QML.
    enum CloseCode { kSet = 0, kCancel = 1, kFromWind = 2, kFromCog = 3, kFromGoTo = 4, kFromHeading = 5 };

    // Above this many knots the course over ground is offered.
    static constexpr float kMinimumCogSpeed = 1.0f;

    // Filled from the start line, the units and the navigation.
    explicit CDlg_axis_settings(QQuickItem* parent = nullptr);

    QString axis() const { return m_axis; }
    void setAxis(const QString& text) { Store(m_axis, text); }
    QString axisUnits() const { return m_axisUnits; }
    void setAxisUnits(const QString& text) { Store(m_axisUnits, text); }
    QString heading() const { return m_heading; }
    void setHeading(const QString& text) { Store(m_heading, text); }
    QString windDirection() const { return m_windDirection; }
    void setWindDirection(const QString& text) { Store(m_windDirection, text); }
    QString cog() const { return m_cog; }
    void setCog(const QString& text) { Store(m_cog, text); }
    QString goTo() const { return m_goTo; }
    void setGoTo(const QString& text) { Store(m_goTo, text); }

signals:
    void changed();

protected:
    void OnClose(int code) override;

private:
    void OnUpdate(CDataTrueWind& wind) override;
    void OnUpdate(CDataSpeedDirection& motion) override;

    QString m_axisUnits;
    QString m_axis;
    QString m_heading;
    QString m_windDirection;
    QString m_cog;
    QString m_goTo;
    // Degrees true.
    float m_headingValue = 0.0f;
    float m_windValue = 0.0f;
    float m_cogValue = 0.0f;
    float m_goToValue = 0.0f;
};

// Installs the opener of the axis dialog (RaceDialogs.h).
void InstallAxisDialog();
