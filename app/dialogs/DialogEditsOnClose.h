#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class CVTDialog;

// Keeps what the user changed in the open dialogs when the main window
// closes ("main.qml" asks it first): every dialog holding edits that its
// accept button takes accepts them, top first, as that button does. While
// one holds edits the accept button cannot take now (hidden for a field
// that does not parse), the window stays and the user is asked whether to
// close without them; Yes closes it again, the others' edits accepted.
// Once the event loop is ending (a quit or a termination signal) nobody is
// asked.
class CDialogEditsOnClose : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The item the dialogs are parented to.
    Q_PROPERTY(QQuickItem* dialogs MEMBER m_dialogs NOTIFY dialogsChanged)

public:
    explicit CDialogEditsOnClose(QObject* parent = nullptr);

    // Whether the window may close now; when it may, the edits are accepted.
    Q_INVOKABLE bool readyToClose();

signals:
    void dialogsChanged();

private:
    void AskToCloseWithout(CVTDialog& dialog);

    QPointer<QQuickItem> m_dialogs;
    bool m_asking = false;
    bool m_closeWithout = false;
    bool m_leaving = false;
};
