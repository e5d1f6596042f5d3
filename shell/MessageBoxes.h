#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <string>

// Information message boxes, shown by the application shell. Asynchronous:
// they return at once and nothing waits for the answer. Until the shell
// installs its handler, the message goes to the log.

using MessageBoxInfoHandler = std::function<void(VT_HWND owner, const std::string& title, const std::string& text)>;

void SetMessageBoxInfoHandler(MessageBoxInfoHandler handler);

void MessageBoxInfo(VT_HWND owner, const char* title, const char* text);
void MessageBoxInfoStr(VT_HWND owner, const std::string& title, const std::string& text);
