#include "mapstore/account/CloudAccount.h"

#include "core/settings/PersistantData.h"
#include "mapstore/account/RememberedCredential.h"
#include "shell/CloudSignIn.h"

#include <QTimer>

namespace {

class AccountSettings final : public PersistantData {
public:
    AccountSettings()
        : PersistantData("CCloudAccount")
    { }

    void Transfer() override { TransferString("identity", CloudAccount().IdentitySetting()); }
};

AccountSettings g_settings;

} // namespace

CCloudAccount& CloudAccount()
{
    static CCloudAccount account;
    return account;
}

void CCloudAccount::SignIn(VT_HWND owner, std::function<void(bool signedIn)> done)
{
    if (!IsSignedIn() && !m_identity.empty())
        m_credential = RememberedCredential().value_or(std::string());
    if (IsSignedIn()) {
        QTimer::singleShot(0, [done = std::move(done)] { done(true); });
        return;
    }
    AskCloudSignIn(owner, m_identity, [this, done = std::move(done)](bool signedIn, const CloudSignInAnswer& answer) {
        if (signedIn && !answer.identity.empty() && !answer.credential.empty()) {
            Accept(answer.identity, answer.credential);
            if (answer.remember)
                RememberCredential(m_credential);
            else
                ForgetRememberedCredential();
        }
        done(IsSignedIn());
    });
}

void CCloudAccount::Accept(const std::string& identity, const std::string& credential)
{
    if (identity != m_identity) {
        m_identity = identity;
        g_settings.MarkChanged();
        PersistantData::SaveAll();
    }
    m_credential = credential;
}

void CCloudAccount::ForgetCredential()
{
    m_credential.clear();
    ForgetRememberedCredential();
}
