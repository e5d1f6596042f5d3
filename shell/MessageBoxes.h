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

// A hint box titled "Hint" with the one button " Got it! ". Until the shell
// installs its handler, the hint shows as an information box titled "Hint".
using MessageBoxHintHandler = std::function<void(VT_HWND owner, const std::string& text)>;

void SetMessageBoxHintHandler(MessageBoxHintHandler handler);

void MessageBoxHint(VT_HWND owner, const std::string& text);

// A question with the buttons "Yes" and "No". The yes action runs when the
// user answers Yes, the no action (when given) on any other answer. Until
// the shell installs its handler nobody can answer: the question goes to
// the log and the no action runs.
using MessageBoxYesNoHandler = std::function<void(VT_HWND owner, const std::string& title, const std::string& text,
    std::function<void()> yes, std::function<void()> no)>;

void SetMessageBoxYesNoHandler(MessageBoxYesNoHandler handler);

void MessageBoxYesNo(VT_HWND owner, const std::string& title, const std::string& text, std::function<void()> yes,
    std::function<void()> no);
// The same without a no action.
void MessageBoxYes(VT_HWND owner, const std::string& title, const std::string& text, std::function<void()> yes);
