/*
 * Passes sign-in requests to the installed handler and reports failure itself when that declines.
 */
#include "shell/CloudSignIn.h"

#include <QTimer>

namespace {

CloudSignInHandler& Handler()
{
    static CloudSignInHandler handler;
    return handler;
}

} // namespace

void SetCloudSignInHandler(CloudSignInHandler handler)
{
    Handler() = std::move(handler);
}

void AskCloudSignIn(VT_HWND owner, const std::string& identity, CloudSignedIn done)
{
    if (Handler() && Handler()(owner, identity, done))
        return;
    // Deferred to the event loop, so the callback never runs inside the caller's own call.
    QTimer::singleShot(0, [done = std::move(done)] {
        if (done)
            done(false, {});
    });
}
