/*
 * Holds the cloud identity and credential and decides when the service must judge them. SignIn
 * uses a held or remembered credential, else asks the user and checks the answer before Accept
 * stores it. CheckCredential has the held one judged. Both set m_check to Checking while a request
 * runs, and callers arriving meanwhile queue in m_checkWaiters until CallCheckWaiters releases
 * them.
 */
#include "mapstore/account/CloudAccount.h"

#include "core/settings/PersistantData.h"
#include "mapstore/account/RememberedCredential.h"
#include "mapstore/account/SignInCheck.h"
#include "shell/CloudSignIn.h"
#include "shell/MessageBoxes.h"

#include <QTimer>

#include <utility>

namespace {

class AccountSettings final : public PersistantData {
public:
    AccountSettings()
        : PersistantData("CCloudAccount")
    { }

    // Only the identity goes into the settings; the credential is kept apart from them.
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
    // The remembered file holds no account name, so it is of use only when the identity is known.
    if (!IsSignedIn() && !m_identity.empty()) {
        m_credential = RememberedCredential().value_or(std::string());
        m_check = Check::NotChecked;
    }
    if (IsSignedIn()) {
        // Deferred so that `done` does not run inside SignIn, before the caller has finished its
        // own work.
        QTimer::singleShot(0, [done = std::move(done)] { done(true); });
        return;
    }
    AskCloudSignIn(owner, m_identity,
        [this, owner, done = std::move(done)](bool signedIn, const CloudSignInAnswer& answer) mutable {
            // A cancelled or incomplete answer changes nothing; the account may have been signed
            // in while the dialog was open.
            if (!signedIn || answer.identity.empty() || answer.credential.empty()) {
                done(IsSignedIn());
                return;
            }
            m_check = Check::Checking;
            CheckSignIn(answer.identity, answer.credential,
                [this, owner, answer, done = std::move(done)](SignInVerdict verdict, const std::string&) {
                    if (verdict == SignInVerdict::Refused) {
                        // Must precede CallCheckWaiters, which does nothing while the state is
                        // Checking. The refused answer is never stored.
                        m_check = Check::NotChecked;
                        CallCheckWaiters();
                        MessageBoxInfo(owner, "Cloud Account", kRefusedText);
                        done(false);
                        return;
                    }
                    // When the service could not tell, the user is still signed in, but the state
                    // stays NotChecked so that a later CheckCredential asks again.
                    Accept(answer.identity, answer.credential,
                        verdict == SignInVerdict::Accepted ? Check::Accepted : Check::NotChecked);
                    if (answer.remember)
                        RememberCredential(m_credential);
                    else
                        ForgetRememberedCredential();
                    CallCheckWaiters();
                    done(true);
                });
        });
}

void CCloudAccount::CheckCredential(std::function<void()> done)
{
    if (m_check == Check::Checking) {
        m_checkWaiters.push_back(std::move(done));
        return;
    }
    if (!IsSignedIn() && !m_identity.empty())
        m_credential = RememberedCredential().value_or(std::string());
    // Either there is nothing to ask about or the credential is already accepted; Checking was
    // handled above.
    if (!IsSignedIn() || m_check != Check::NotChecked) {
        QTimer::singleShot(0, std::move(done));
        return;
    }
    m_check = Check::Checking;
    m_checkWaiters.push_back(std::move(done));
    // The lambda keeps a copy of the credential sent, to compare with the one held when the
    // verdict comes.
    CheckSignIn(m_identity, m_credential, [this, credential = m_credential](SignInVerdict verdict, const std::string&) {
        // A credential changed meanwhile is not the one judged.
        if (credential == m_credential) {
            m_check = verdict == SignInVerdict::Accepted ? Check::Accepted : Check::NotChecked;
            // Only a clear refusal deletes it; a failed connection leaves the credential in place.
            if (verdict == SignInVerdict::Refused)
                ForgetCredential();
        }
        CallCheckWaiters();
    });
}

void CCloudAccount::CallCheckWaiters()
{
    // Another check started meanwhile tells them when it ends.
    if (m_check == Check::Checking)
        return;
    // The list is emptied before the calls, so a waiter that asks for another check adds to a new
    // list, not to the one being walked.
    for (const std::function<void()>& waiter : std::exchange(m_checkWaiters, {}))
        waiter();
}

void CCloudAccount::Accept(const std::string& identity, const std::string& credential, Check check)
{
    // An identity change is saved at once; a new credential alone does not touch the settings.
    if (identity != m_identity) {
        m_identity = identity;
        g_settings.MarkChanged();
        PersistantData::SaveAll();
    }
    m_credential = credential;
    m_check = check;
}

void CCloudAccount::ForgetCredential()
{
    m_credential.clear();
    m_check = Check::NotChecked;
    ForgetRememberedCredential();
}
