#pragma once

#include "app/dialogs/Saveable.h"

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <string>

// The base of every dialog. A dialog is a class derived from CVTDialog
// (registered as a QML type of "com.veltrope.vt") whose QML file has that
// class as its root and one of the two frames inside it:
// "VTDialogFixedSize.qml" (a box sized by its contents) or
// "VTDialogVariableSize.qml" (a box the user can also resize). Made by
// CreateDialog (app/dialogs/CreateDialog.h) under the main window's
// "dlgParent" item, it grows out of its origin, can be moved by its title
// bar, reopens where the user left it for that window size
// (app/dialogs/DialogPlacement.h), and shrinks back into its origin and
// deletes itself when closed.
//
// Life of a dialog: created (collapsed, counted as open in shell/OpenDialogs)
// -> initialised by its creator -> placed and expanded -> closeDialog(code):
// the placement saved when the user moved it, the close handler OnClose run
// once, removeDialog emitted -> the frame collapses for 250 ms and calls
// destroyDialog -> hidden, focus handed back, deleted later (uncounted).
//
// Close codes: 0 accepts (accept button, Return, Enter), 1 rejects (back and
// close buttons, Escape, Back); dialogs with more answers pass their own.
// Only the first close counts: later ones (Return and then Escape during
// the collapse) do nothing.
class CVTDialog : public QQuickItem, public CSaveable {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF origin READ origin NOTIFY originChanged)
    Q_PROPERTY(double safeAreaLeft READ safeAreaLeft NOTIFY safeAreaChanged)
    Q_PROPERTY(double safeAreaTop READ safeAreaTop NOTIFY safeAreaChanged)
    Q_PROPERTY(double safeAreaRight READ safeAreaRight NOTIFY safeAreaChanged)
    Q_PROPERTY(double safeAreaBottom READ safeAreaBottom NOTIFY safeAreaChanged)
    Q_PROPERTY(bool changedPosition READ changedPosition WRITE setChangedPosition NOTIFY changedPositionChanged)
    Q_PROPERTY(bool closing READ IsClosing NOTIFY removeDialog)

public:
    // Counts the dialog as open.
    explicit CVTDialog(QQuickItem* parent = nullptr);
    // Counts it as closed.
    ~CVTDialog() override;

    // The file title of the dialog's QML file ("MessageBox" for
    // "qrc:/MessageBox.qml"), naming its placement files.
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // Where the dialog grows from, in its own coordinates.
    QPointF origin() const { return m_origin; }
    void SetOrigin(QPointF origin);

    // The insets of the current page's unsafe border (0 without a page): in
    // landscape the sides take the larger corner insets, in portrait the
    // top and bottom do.
    double safeAreaLeft() const;
    double safeAreaTop() const;
    double safeAreaRight() const;
    double safeAreaBottom() const;

    // Set by the frame once the user moved or resized the box.
    bool changedPosition() const { return m_changedPosition; }
    void setChangedPosition(bool changed);

    // True once closeDialog ran.
    bool IsClosing() const { return m_closing; }

    // The frame: the direct child "dlgVariableSize", else "dlgFixedSize";
    // null without one.
    QQuickItem* Frame() const;
    // The frame's title.
    QString Title() const;

    // What the user changed since the dialog opened and did not accept:
    // nothing (nothing changed, the dialog is closing, or its frame never
    // showed an accept button, so nothing of it is kept), edits the accept
    // button takes now, or edits it cannot take (it is hidden while a field
    // does not parse, or the dialog would refuse them).
    enum class Edits { kNone, kAcceptable, kUnacceptable };
    Edits UnacceptedEdits() const;
    // Accepts as the frame's accept button does.
    void Accept();
    // Whether an accept now is refused for the fields (AcceptsFields), which
    // then says why (OnAcceptRefused); the frame asks before it accepts.
    Q_INVOKABLE bool refusesAccept();
    // Called once the dialog has opened: what UnacceptedEdits compares with.
    void NoteOpened();

public slots:
    // Saves the placement when the user moved the box, runs the close
    // handler with the code and starts the collapse. Once only. An accept
    // (0) the fields refuse closes nothing (refusesAccept).
    void closeDialog(int code);
    // Called by the frame at the end of the collapse: hides the dialog,
    // gives the focus to the topmost dialog left or to the pages, and
    // deletes the dialog later.
    void destroyDialog();
    // A help button: the help page of the tag.
    void onHelp(const QString& tag);

signals:
    // The frame collapses on it.
    void removeDialog();
    void originChanged();
    void changedPositionChanged();
    void safeAreaChanged();

protected:
    // The close handler: what the dialog does with the outcome. The base
    // does nothing.
    virtual void OnClose(int code);
    // Whether an accept now would keep the fields as they are; a dialog
    // whose close handler refuses some of them says no. The base says yes.
    virtual bool AcceptsFields() const;
    // An accept of fields the dialog refuses keeps it open with every edit;
    // this says why. The base says nothing.
    virtual void OnAcceptRefused();

    void componentComplete() override;
    // Watches the key presses of the window the dialog is in.
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // Return and Enter on a button, check box or closed combo box of the
    // dialog go to the frame first: such a control would take them as a
    // click or a choice of its own (buttons and check boxes under some
    // desktops' themes), and they would never reach the frame's accept.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string m_name;
    QPointF m_origin;
    bool m_changedPosition = false;
    bool m_closing = false;
    bool m_destroyed = false;
    QPointer<QQuickWindow> m_keyWindow;
    QVariantList m_openedFields;
    bool m_acceptShownAtOpening = false;
};
