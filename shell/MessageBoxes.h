#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <string>

// Message boxes: a title, a text and up to three buttons, shown by the
// application shell over the owner's window. Asynchronous: each returns at
// once and the answer, the number of the button pressed, comes to a
// callback. Button 0 is the main one (also Return and Enter), 1 the second
// (also Escape and Back, even when the box has no button 1), 2 the third.
//
// Every box goes through MessageBox3 and the one handler the shell installs
// at start-up. A box nobody can show (no handler, or the handler could not
// make it) is logged with its title and text and answered at once with 1,
// as Escape would answer it.

// Shows the box and keeps the callback, to be called once with the button
// pressed; an empty text for button 1 or 2 means no such button. False when
// the box cannot be shown (the callback is then not called).
using MessageBox3Handler = std::function<bool(VT_HWND owner, const std::string& title, const std::string& text,
    const std::function<void(int)>& callback, const std::string& button0, const std::string& button1,
    const std::string& button2)>;

void SetMessageBox3Handler(MessageBox3Handler handler);

// Texts in UTF-8; null texts count as empty. The callback may be empty.
void MessageBox3(VT_HWND owner, const char* title, const char* text, std::function<void(int button)> callback,
    const char* button0, const char* button1 = nullptr, const char* button2 = nullptr);

// The same with a function per button, each called with the context and the
// button's number when it is given; their results are ignored.
using MessageBoxFunction = int (*)(void* context, int button);

void MessageBox3(VT_HWND owner, const char* title, const char* text, void* context, const char* button0,
    MessageBoxFunction function0, const char* button1, MessageBoxFunction function1, const char* button2,
    MessageBoxFunction function2);

// "  OK  "; the action runs whatever closes the box (OK, Return, Escape or
// Back).
void MessageBoxOK(VT_HWND owner, const char* title, const char* text, std::function<void()> action);

// "  OK  ", nothing to run.
void MessageBoxInfo(VT_HWND owner, const char* title, const char* text);
void MessageBoxInfoStr(VT_HWND owner, const std::string& title, const std::string& text);

// Titled "Hint", with the one button " Got it! ".
void MessageBoxHint(VT_HWND owner, const std::string& text);

// "  Yes  " and " No ": the yes action runs for Yes, the no action for any
// other answer.
void MessageBoxYesNo(VT_HWND owner, const std::string& title, const std::string& text, std::function<void()> yes,
    std::function<void()> no);
// The same without a no action.
void MessageBoxYes(VT_HWND owner, const std::string& title, const std::string& text, std::function<void()> yes);
// The same with functions: Yes calls `yes`, No (also Escape and Back) calls
// `no`, each with the context and the button's number when it is given.
void MessageBoxYesNoC(VT_HWND owner, void* context, const std::string& title, const std::string& text,
    MessageBoxFunction yes, MessageBoxFunction no);
