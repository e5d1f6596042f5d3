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
{ }

QString CDlg_cloud_account::identity() const
{
    return QString::fromStdString(CloudAccount().Identity());
}

bool CDlg_cloud_account::signedIn() const
{
    return CloudAccount().IsSignedIn() || HasRememberedCredential();
}

void CDlg_cloud_account::signIn()
{
    const QPointer<CDlg_cloud_account> page(this);
    CloudAccount().SignIn(VT_HWND { this, 0.0, 0.0 }, [page](bool) {
        if (page)
            emit page->signedInChanged();
    });
}

void CDlg_cloud_account::signOut()
{
    CloudAccount().ForgetCredential();
    emit signedInChanged();
}
