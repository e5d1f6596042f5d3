#pragma once

#include <string>

// Opens a link in the desktop's default handler; false when no handler
// could be started.
bool OpenUrlExternally(const std::string& url);
