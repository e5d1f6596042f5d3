/*
 * Asks the cloud service whether a name and password are valid and sorts the reply into refused,
 * accepted or undecided. The request carries a check number, then the name, then the password, and
 * the verdict reaches `done` from the reply callback.
 */
#include "mapstore/account/SignInCheck.h"

#include "core/web/Endpoints.h"
#include "core/web/WebBinaryCGI.h"

bool RefusesCredential(int httpStatus)
{
    constexpr int kHttpUnauthorized = 401;
    constexpr int kHttpForbidden = 403;
    return httpStatus == kHttpUnauthorized || httpStatus == kHttpForbidden;
}

void CheckSignIn(const std::string& identity, const std::string& credential,
    std::function<void(SignInVerdict, const std::string&)> done)
{
    const WebEndpoint server = GetEndpoint(WebService::CloudSync);
    auto* request = new CWebBinaryCGI_NB(server.host, kSignInCheckPath, server.https, server.port);
    request->SetWide(false);
    std::string name = identity;
    std::string password = credential;
    request->TransferCheckInt32(kSignInCheckRequest);
    request->TransferString(name);
    request->TransferString(password);
    request->Send([done = std::move(done)](CWebBinaryCGI_NB* reply, bool success) {
        // The status is judged before `success`, so a 401 or 403 counts as a refusal however the
        // transfer ended.
        if (RefusesCredential(reply->HttpStatus())) {
            done(SignInVerdict::Refused, {});
            return;
        }
        if (success && reply->TransferCheckInt32(kSignInCheckAccepted) && reply->IsOk()) {
            done(SignInVerdict::Accepted, {});
            return;
        }
        // Network errors and unexpected answers stay undecided, so callers do not discard a good
        // password over them.
        done(SignInVerdict::NotChecked, success ? "The server's answer is no sign-in check" : reply->ErrorText());
    });
}
