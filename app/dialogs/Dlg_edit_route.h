#pragma once

#include "app/dialogs/VTDialog.h"
#include "core/channels/Listener.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class CDlg_edit_syncable;
class COverlayMark;
class COverlayRoute;
class MZElevationData;

// The edit dialog of a route or of the default route
// ("qrc:/Dlg_edit_route.qml"): name, length, the estimated time and, where
// the terrain store knows the heights, ascent, descent and highest point,
// the waypoints' common look, and the common part (CDlg_edit_syncable).
// The statistics are computed again whenever the terrain store has new
// tiles.
//
// Closing with 0 or 2 after a change touches and publishes the route,
// unless it is the template; the completion is then called with the code,
// once.
class CDlg_edit_route : public CVTDialog, public Listener<MZElevationData> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString distance READ distance NOTIFY changed)
    Q_PROPERTY(QString ascent MEMBER ascent NOTIFY changed)
    Q_PROPERTY(QString descent MEMBER descent NOTIFY changed)
    Q_PROPERTY(QString maxElevation MEMBER maxElevation NOTIFY changed)
    Q_PROPERTY(QString estimatedTime MEMBER estimatedTime NOTIFY changed)
    Q_PROPERTY(bool hasElevation READ hasElevation NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/Dlg_edit_route.qml";

    explicit CDlg_edit_route(QQuickItem* parent = nullptr);

    // The opening: the route and its common part, then the statistics.
    void Initialise(COverlayRoute& route, bool isTemplate);

    // Called once, when the dialog closes, with the close code.
    std::function<void(int code)> done;

    COverlayRoute* Route() const { return m_route; }

    // The texts of ascent, descent, highest point and estimated time from
    // the terrain store and the route speed settings; nothing with fewer
    // than two waypoints.
    void UpdateStatistics();

    QString distance() const;
    bool hasElevation() const { return !maxElevation.isEmpty(); }

    QString ascent;
    QString descent;
    QString maxElevation;
    QString estimatedTime;

public slots:
    // Edits the look and name of every waypoint through a template
    // waypoint in a mark dialog at the button; applied when accepted.
    void clickedWaypoints(QQuickItem* button);
    // The line-appearance picker at the button; the chosen look is the
    // route's at once.
    void clickedAppearance(QQuickItem* button);
    // The route settings at the button; the statistics follow them when
    // that dialog closes.
    void clickedSettings(QQuickItem* button);

signals:
    void changed();

protected:
    void OnClose(int code) override;

private:
    void OnUpdate(MZElevationData& terrain) override;

    CDlg_edit_syncable* m_sync = nullptr;
    COverlayRoute* m_route = nullptr;
};

// Makes CDlg_edit_route the route's editor (COverlayRoute::EditProperties).
void InstallRouteEditor();
