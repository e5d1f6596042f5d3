#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <string>

// The user's cloud account: the identity, kept in the settings, and the
// credential, held for the run and, when the user asks to remember it, kept
// on this device (RememberedCredential.h). User-interface thread only.
class CCloudAccount {
public:
    const std::string& Identity() const { return m_identity; }
    const std::string& Credential() const { return m_credential; }
    bool IsSignedIn() const { return !m_identity.empty() && !m_credential.empty(); }

    // Calls `done` once, from the event loop: true at once when signed in or
    // a credential is remembered, else after asking the user, false when the
    // user did not sign in. Signing in without "remember" deletes a
    // credential remembered before.
    void SignIn(VT_HWND owner, std::function<void(bool signedIn)> done);

    // Forgets the credential, also the one remembered on this device (the
    // account refused it, or the user signed out); the identity stays for
    // the next sign-in.
    void ForgetCredential();

    // The settings section keeps the identity.
    std::string& IdentitySetting() { return m_identity; }

private:
    void Accept(const std::string& identity, const std::string& credential);

    std::string m_identity;
    std::string m_credential;
};

CCloudAccount& CloudAccount();
