#pragma once

#include "app/dialogs/VTDialog.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class CDlg_edit_syncable;
class COverlayTrack;

// The edit dialog of a track or of the default track
// ("qrc:/Dlg_edit_track.qml"): name, the track's statistics (distance,
// elapsed and moving time, average and highest speeds, the altitudes'
// ascent, descent and highest point) and the common part
// (CDlg_edit_syncable).
//
// Closing with 0 or 2 after a change touches and publishes the track,
// unless it is the template; the completion is then called with the code,
// once.
class CDlg_edit_track : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString distance READ distance NOTIFY changed)
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY changed)
    Q_PROPERTY(QString timeMoving READ timeMoving NOTIFY changed)
    Q_PROPERTY(QString avgSpeed READ avgSpeed NOTIFY changed)
    Q_PROPERTY(QString avgSpeedMoving READ avgSpeedMoving NOTIFY changed)
    Q_PROPERTY(QString maxSpeed READ maxSpeed NOTIFY changed)
    Q_PROPERTY(QString ascent MEMBER ascent NOTIFY changed)
    Q_PROPERTY(QString descent MEMBER descent NOTIFY changed)
    Q_PROPERTY(QString maxElevation MEMBER maxElevation NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/Dlg_edit_track.qml";

    explicit CDlg_edit_track(QQuickItem* parent = nullptr);

    // The opening: the statistics computed when unknown, the track and its
    // common part, and the altitude texts.
    void Initialise(COverlayTrack& track, bool isTemplate);

    // Called once, when the dialog closes, with the close code.
    std::function<void(int code)> done;

    COverlayTrack* Track() const { return m_track; }

    QString distance() const;
    QString elapsed() const;
    QString timeMoving() const;
    QString avgSpeed() const;
    QString avgSpeedMoving() const;
    QString maxSpeed() const;

    QString ascent;
    QString descent;
    QString maxElevation;

public slots:
    // The line-appearance picker at the button; the chosen look is the
    // track's at once.
    void clickedAppearance(QQuickItem* button);

signals:
    void changed();

protected:
    void OnClose(int code) override;

private:
    CDlg_edit_syncable* m_sync = nullptr;
    COverlayTrack* m_track = nullptr;
};

// Makes CDlg_edit_track the track's editor (COverlayTrack::EditProperties).
void InstallTrackEditor();
