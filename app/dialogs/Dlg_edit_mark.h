#pragma once

#include "app/dialogs/VTDialog.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <string>

class CDlg_edit_syncable;
class COverlayMark;

// The edit dialog of a mark, of a route's waypoint or of a template mark
// ("qrc:/Dlg_edit_mark.qml"): name, position in the user's position format,
// alarm radii and link, with the common part (CDlg_edit_syncable). The
// QML writes the fields into the mark on accept, View and "Save as...".
//
// The position is written only when the whole text parses to a real
// position (the longitude brought into [-180, 180)); the text shown at
// opening counts as valid and leaves the mark where it is.
//
// Closing with 0 or 2 after a change touches and publishes the mark (and a
// waypoint's route), unless it is a template; the completion is then
// called with the code, once.
class CDlg_edit_mark : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString position READ position WRITE setPosition NOTIFY changed)
    Q_PROPERTY(bool position_valid READ positionValid WRITE setPositionValid NOTIFY validity_changed)
    Q_PROPERTY(bool enable_alarms READ enableAlarms NOTIFY changed)
    Q_PROPERTY(QString anchor_alarm READ anchorAlarm NOTIFY changed)
    Q_PROPERTY(QString prox_alarm READ proxAlarm NOTIFY changed)
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/Dlg_edit_mark.qml";

    explicit CDlg_edit_mark(QQuickItem* parent = nullptr);

    // The opening: the mark and its common part, then `changed` and `show`.
    void Initialise(COverlayMark& mark, bool isTemplate);

    // Called once, when the dialog closes, with the close code.
    std::function<void(int code)> done;

    COverlayMark* Mark() const { return m_mark; }

    QString position();
    void setPosition(const QString& text);
    bool positionValid() const { return m_positionValid; }
    void setPositionValid(bool valid);
    bool enableAlarms() const;
    QString anchorAlarm() const;
    QString proxAlarm() const;
    QString link() const;
    void setLink(const QString& text);

public slots:
    // Disabled alarms clear both radii; a proximity radius inside the
    // anchor radius becomes twice the anchor radius and 1000 m. A radius
    // that is not a number, or is negative, counts as 0.
    void save_alarms(bool enable, double inner, double outer);
    // Whether the text is a position of the user's format, shown by the
    // accept button and the mark beside the field.
    void validate_position(const QString& text);
    // The icon picker at the button; the chosen icon and colour are the
    // mark's at once.
    void clickedIcon(QQuickItem* button);

signals:
    void changed();
    void validity_changed();
    void show();

protected:
    void OnClose(int code) override;

private:
    CDlg_edit_syncable* m_sync = nullptr;
    COverlayMark* m_mark = nullptr;
    std::string m_positionText;
    bool m_positionValid = true;
};

// Makes CDlg_edit_mark the mark's editor (COverlayMark::EditMarkProperties).
void InstallMarkEditor();
