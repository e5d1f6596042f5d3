/*
 * Shows the state of the cloud account and lets the user sign in or out. The page keeps no state
 * of its own: each text is read anew from the account, and signedInChanged tells QML to read
 * again. Checks and sign-ins answer through callbacks, which may come after the page has gone.
 */
#include "app/dialogs/CloudAccountDialog.h"

#include "app/dialogs/DialogSettingsPage.h"
#include "mapstore/account/CloudAccount.h"
#include "mapstore/account/RememberedCredential.h"

#include <QPointer>

namespace {

const DialogSettingsPage<CDlg_cloud_account> g_cloudAccountSettings("Cloud Account", 110);

} // namespace

CDlg_cloud_account::CDlg_cloud_account(QQuickItem* parent)
    : CVTDialog(parent)
{
    // A check running (a sync signing in, say) tells the page when it ends.
    if (signedIn() || CloudAccount().CredentialCheck() == CCloudAccount::Check::Checking)
        CheckCredential();
}

void CDlg_cloud_account::CheckCredential()
{
    // The QPointer turns null when the page is destroyed, so a late answer is dropped instead of
    // reaching a deleted object.
    const QPointer<CDlg_cloud_account> page(this);
    CloudAccount().CheckCredential([page] {
        if (page)
            emit page->signedInChanged();
    });
}

QString CDlg_cloud_account::identity() const
{
    return QString::fromStdString(CloudAccount().Identity());
}

bool CDlg_cloud_account::signedIn() const
{
    // A remembered credential counts as signed in even before the service has accepted it.
    return CloudAccount().IsSignedIn() || HasRememberedCredential();
}

QString CDlg_cloud_account::stateText() const
{
    // The running check is tested first, because signedIn() may already be true during it. A
    // remembered credential with no accepted check falls through to the last text.
    if (CloudAccount().CredentialCheck() == CCloudAccount::Check::Checking)
        return QStringLiteral("Checking the account...");
    if (!signedIn())
        return QStringLiteral("Signed out");
    if (CloudAccount().CredentialCheck() == CCloudAccount::Check::Accepted)
        return QStringLiteral("Signed in");
    return QStringLiteral("Signed in, not checked by the service");
}

void CDlg_cloud_account::signIn()
{
    const QPointer<CDlg_cloud_account> page(this);
    // The result is ignored: the signal goes out after a failure too, and the state is read from
    // the account.
    CloudAccount().SignIn(VT_HWND { this, 0.0, 0.0 }, [page](bool) {
        if (page)
            emit page->signedInChanged();
    });
}

void CDlg_cloud_account::signOut()
{
    // Forgotten before the signal, so that whoever reads the state on it sees the new one.
    CloudAccount().ForgetCredential();
    emit signedInChanged();
}
