#pragma once

#include "app/dialogs/VTDialog.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// A message box: a title, a message and up to three buttons, from
// "qrc:/MessageBox.qml" (QML type CMessageBoxDlg of "com.veltrope.vt") on
// the fixed-size dialog frame. Button 0 is the highlighted one, pressed by
// Return and Enter too; Escape and Back press 1 (also without a button 1).
// The texts are written from C++ and shown once `changed` is emitted; an
// empty button 1 or 2 is not shown.
class CMessageBoxDlg : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString message MEMBER message NOTIFY changed)
    Q_PROPERTY(QString button0 MEMBER button0 NOTIFY changed)
    Q_PROPERTY(QString button1 MEMBER button1 NOTIFY changed)
    Q_PROPERTY(QString button2 MEMBER button2 NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/MessageBox.qml";

    explicit CMessageBoxDlg(QQuickItem* parent = nullptr);

    QString title;
    QString message;
    QString button0;
    QString button1;
    QString button2;
    // Called once with the number of the button pressed; may be empty.
    std::function<void(int)> callback;

public slots:
    // Closes the box with the button's number, which goes to the callback.
    void onButtonClicked(int button);

signals:
    void changed();

protected:
    void OnClose(int button) override;
};

// Installs the message boxes of shell/MessageBoxes.h: each shows as a
// CMessageBoxDlg at its owner's item and point, or, without an item,
// centred on the main window's parent item.
void InstallMessageBoxes();
