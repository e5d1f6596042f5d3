#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Asks the cloud sync server whether it accepts an account name and
// password, before anything is synced with them: a POST to
// "/cgi-bin/signin.cgi" of i32 0x2097BE2C and the name and the password as
// strings (u32 byte length, then the bytes). The server answers 2xx with
// i32 0x2097BE2D when it accepts them (an account it does not know yet is
// registered, as by a first sync), 401 or 403 when it refuses them.
inline constexpr std::int32_t kSignInCheckRequest = 0x2097BE2C;
inline constexpr std::int32_t kSignInCheckAccepted = 0x2097BE2D;
inline constexpr const char* kSignInCheckPath = "/cgi-bin/signin.cgi";

// Whether an answer of the sync server refuses the account name and
// password: 401 or 403, to a check as to a sync.
bool RefusesCredential(int httpStatus);

enum class SignInVerdict {
    Accepted,
    Refused,
    // No answer that says either: no server, or one without the check.
    NotChecked,
};

// Calls `done` once, from the event loop, with the verdict and, when the
// check could not be made, why.
void CheckSignIn(const std::string& identity, const std::string& credential,
    std::function<void(SignInVerdict verdict, const std::string& why)> done);
