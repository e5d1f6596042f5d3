#pragma once

#include <optional>
#include <string>

// The cloud credential kept on this device when the user asks to remember
// it: "account/credential" in the data folder, the folder 0700 and the file
// 0600 from its creation on. Its content never reaches the log.

std::string RememberedCredentialPath();

// Writes the credential over the remembered one; false (logged) when the
// folder cannot be made private or the file cannot be written.
bool RememberCredential(const std::string& credential);

// The remembered credential; nothing when none is kept, or when the file is
// not a plain file of this user's that no one else may read or write (a
// link, a folder, a pipe, open permissions): that file is ignored and the
// log says why.
std::optional<std::string> RememberedCredential();

// True while anything stands at the file's path, usable or not.
bool HasRememberedCredential();

// Deletes the file; a link in its place goes, never what it points to.
void ForgetRememberedCredential();
