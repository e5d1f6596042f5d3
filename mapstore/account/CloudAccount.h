#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <string>
#include <vector>

// The user's cloud account: the identity, kept in the settings, and the
// credential, held for the run and, when the user asks to remember it, kept
// on this device (RememberedCredential.h). A credential the user types is
// checked with the service before it is taken (SignInCheck.h); one the
// service refuses is not taken. User-interface thread only.
class CCloudAccount {
public:
    // What the service said of the credential held.
    enum class Check {
        NotChecked, // not yet asked, or the service could not tell
        Checking,
        Accepted,
    };

    const std::string& Identity() const { return m_identity; }
    const std::string& Credential() const { return m_credential; }
    bool IsSignedIn() const { return !m_identity.empty() && !m_credential.empty(); }
    Check CredentialCheck() const { return m_check; }

    // Calls `done` once, from the event loop: true at once when signed in or
    // a credential is remembered, else after asking the user and checking
    // the name and password with the service: false when the user did not
    // sign in, or the service refused them (a box says so). Signing in
    // without "remember" deletes a credential remembered before.
    void SignIn(VT_HWND owner, std::function<void(bool signedIn)> done);

    // Asks the service about the credential held (a remembered one, say);
    // `done` runs once, from the event loop. A refused credential is
    // forgotten. While a check runs (this one's or a sign-in's), `done`
    // waits with every other caller for its end.
    void CheckCredential(std::function<void()> done);
    // The service accepted the credential held (a sync went through).
    void CredentialAccepted() { m_check = IsSignedIn() ? Check::Accepted : Check::NotChecked; }

    // Forgets the credential, also the one remembered on this device (the
    // account refused it, or the user signed out); the identity stays for
    // the next sign-in.
    void ForgetCredential();

    static constexpr const char* kRefusedText = "The cloud account did not accept the account name or password.";

    // The settings section keeps the identity.
    std::string& IdentitySetting() { return m_identity; }

private:
    void Accept(const std::string& identity, const std::string& credential, Check check);
    // Calls those waiting for the running check, once it ended.
    void CallCheckWaiters();

    std::string m_identity;
    std::string m_credential;
    Check m_check = Check::NotChecked;
    std::vector<std::function<void()>> m_checkWaiters;
};

CCloudAccount& CloudAccount();
