#pragma once

#include "app/dialogs/VTDialog.h"
#include "shell/CloudSignIn.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// The cloud account's sign-in, from "qrc:/Dlg_cloud_sign_in.qml": the
// account name, the password (hidden) and whether to remember it on this
// device. "Sign In" waits until both fields are filled. The QML writes the
// three only when the user signs in; the close calls `onDone` once, with
// true and the answer after "Sign In", with false after "Cancel".
class CDlg_cloud_sign_in : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString identity MEMBER identity NOTIFY changed)
    Q_PROPERTY(QString credential MEMBER credential NOTIFY changed)
    Q_PROPERTY(bool remember MEMBER remember NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/Dlg_cloud_sign_in.qml";

    explicit CDlg_cloud_sign_in(QQuickItem* parent = nullptr);

    QString identity;
    QString credential;
    bool remember = false;
    CloudSignedIn onDone;

signals:
    void changed();

protected:
    void OnClose(int code) override;
};

// Installs the dialog as the cloud account's sign-in (shell/CloudSignIn.h).
void InstallCloudSignInDialog();
