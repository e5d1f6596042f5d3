#pragma once

#include <string>

// Opens a link in the desktop's default handler; failures are ignored.
void OpenUrlExternally(const std::string& url);
