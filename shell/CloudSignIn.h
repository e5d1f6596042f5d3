#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <string>

// Asks the user for the cloud account's name and password through the
// sign-in dialog the application shell installs, and returns at once. The
// callback runs once on the user-interface thread: with true and the answer
// when the user signed in, with false when the user cancelled or no dialog
// could be shown.

struct CloudSignInAnswer {
    std::string identity;
    std::string credential;
    bool remember = false; // keep the credential on this device
};

using CloudSignedIn = std::function<void(bool signedIn, const CloudSignInAnswer& answer)>;
// The handler shows the dialog, `identity` filled in, and returns false when
// it cannot; it then leaves the callback uncalled.
using CloudSignInHandler = std::function<bool(VT_HWND owner, const std::string& identity, CloudSignedIn done)>;

// Installed by the application shell; an empty handler uninstalls.
void SetCloudSignInHandler(CloudSignInHandler handler);

void AskCloudSignIn(VT_HWND owner, const std::string& identity, CloudSignedIn done);
