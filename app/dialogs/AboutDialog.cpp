/*
 * Gives the About box its texts and passes a clicked link on to OpenLink.
 */
#include "app/dialogs/AboutDialog.h"

#include "app/dialogs/DialogSettingsPage.h"
#include "core/web/Endpoints.h"
#include "platform/Version.h"
#include "shell/OpenLink.h"

#include <QSysInfo>

namespace {

// Being a namespace-scope object, it is constructed during static initialization, without a call
// from here.
const DialogSettingsPage<CDlg_settings_about> g_aboutSettings("About", 100);

} // namespace

CDlg_settings_about::CDlg_settings_about(QQuickItem* parent)
    : CVTDialog(parent)
{ }

QString CDlg_settings_about::version() const
{
    return QString::fromLatin1(kProgramVersion);
}

QString CDlg_settings_about::kit() const
{
    // qVersion() names the Qt library running now, while buildAbi() describes the architecture Qt
    // was compiled for.
    return QStringLiteral("(Qt %1, %2)").arg(QString::fromLatin1(qVersion()), QSysInfo::buildAbi());
}

QString CDlg_settings_about::webSite() const
{
    return QString::fromStdString(EndpointText(GetEndpoint(WebService::WebSite)));
}

void CDlg_settings_about::clickLink(const QString& link)
{
    OpenLink(link.toStdString());
}
