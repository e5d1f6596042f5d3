#pragma once

#include <functional>

// Saving all user data (marks, routes, tracks, the own ship's state, the
// settings and the page layout) from a layer below the application, which
// installs the save at start-up.

// Saves everything; true when every save succeeded.
using SaveUserDataHandler = std::function<bool()>;

// Installed by the application shell; an empty handler uninstalls.
void SetSaveUserDataHandler(SaveUserDataHandler handler);

// Runs the installed save; false when it failed or none is installed, as
// nothing was saved then.
bool SaveAllUserData();
