/*
 * Asks for the cloud account's name and password and hands the answer to the callback that
 * requested it.
 */
#include "app/dialogs/Dlg_cloud_sign_in.h"

#include "app/dialogs/CreateDialog.h"

CDlg_cloud_sign_in::CDlg_cloud_sign_in(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CDlg_cloud_sign_in::OnClose(int code)
{
    // Once; the callback may forget the dialog, which stays alive until deleted later.
    const CloudSignedIn done = std::move(onDone);
    // Moving from the callback does not promise to empty it, so it is cleared for a second close.
    onDone = nullptr;
    if (!done)
        return;
    // Code 0 with an empty password still counts as not signed in.
    const bool signedIn = code == 0 && !identity.isEmpty() && !credential.isEmpty();
    if (!signedIn) {
        done(false, {});
        return;
    }
    done(true, CloudSignInAnswer { identity.toStdString(), credential.toStdString(), remember });
}

void InstallCloudSignInDialog()
{
    SetCloudSignInHandler([](VT_HWND owner, const std::string& identity, CloudSignedIn done) {
        return CreateDialog<CDlg_cloud_sign_in>(owner, [&](CDlg_cloud_sign_in& dialog) {
            dialog.identity = QString::fromStdString(identity);
            dialog.onDone = std::move(done);
        }) != nullptr;
    });
}
