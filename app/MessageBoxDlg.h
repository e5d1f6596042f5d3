#pragma once

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// A message box: a title, a message and one button, shown over the main
// window from "qrc:/MessageBox.qml" (QML type CMessageBoxDlg of
// "com.veltrope.vt"). The texts are written from C++ and shown once
// `changed` is emitted. Pressing the button (number 0), or Escape and
// Back (number 1), calls the callback and closes the box, which then
// deletes itself.
class CMessageBoxDlg : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString message MEMBER message NOTIFY changed)
    Q_PROPERTY(QString button0 MEMBER button0 NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/MessageBox.qml";

    explicit CMessageBoxDlg(QQuickItem* parent = nullptr);

    QString title;
    QString message;
    QString button0;
    // Called with the number of the button pressed; may be empty.
    std::function<void(int)> callback;

public slots:
    void onButtonClicked(int button);
    // Hides the box and deletes it later; once only.
    void closeDialog(int code);

signals:
    void changed();

private:
    bool m_closed = false;
};

// A new message box in the "dlgParent" item of the window that holds
// `parentItem`, centred there, with `initialise` run on it before it
// completes. nullptr, and nothing shown, without a parent item, a window,
// its "dlgParent" or a usable component.
CMessageBoxDlg* CreateMessageBox(QQuickItem* parentItem, const std::function<void(CMessageBoxDlg&)>& initialise);
