#pragma once

#include "app/dialogs/VTDialog.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// The settings page "Cloud Account", from "qrc:/dlg_cloud_account.qml":
// the account's identity, whether it is signed in ("Signed in" only once
// the service accepted the name and password; a credential held that the
// service has not judged is checked when the page opens, and a check
// running then is followed to its end), "Sign In"
// through the sign-in dialog while signed out, and "Sign Out", which
// forgets the credential, the one remembered on this device too. The
// identity stays for the next sign-in.
class CDlg_cloud_account : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString identity READ identity NOTIFY signedInChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(QString stateText READ stateText NOTIFY signedInChanged)

public:
    static constexpr const char* kUrl = "qrc:/dlg_cloud_account.qml";

    explicit CDlg_cloud_account(QQuickItem* parent = nullptr);

    QString identity() const;
    // A credential held for the run or remembered on this device.
    bool signedIn() const;
    QString stateText() const;

    Q_INVOKABLE void signIn();
    Q_INVOKABLE void signOut();

signals:
    void signedInChanged();

private:
    void CheckCredential();
};
