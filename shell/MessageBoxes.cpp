/*
 * Turns every kind of message box into one call of the installed handler. The helpers wrap their
 * actions in a callback that takes the button number, pick the button texts and call the first
 * MessageBox3. When the handler is empty or returns false, that function logs the box and runs the
 * callback itself, before it returns, so callers must be ready for an answer during the call.
 */
#include "shell/MessageBoxes.h"

#include <QDebug>

namespace {

constexpr const char* kOK = "  OK  ";
constexpr const char* kYes = "  Yes  ";
constexpr const char* kNo = " No ";
// Escape and Back answer as button 1 does.
constexpr int kEscapeAnswer = 1;

MessageBox3Handler& Handler()
{
    static MessageBox3Handler handler;
    return handler;
}

std::string Text(const char* text)
{
    // A std::string must not be constructed from a null pointer.
    return text ? text : "";
}

} // namespace

void SetMessageBox3Handler(MessageBox3Handler handler)
{
    Handler() = std::move(handler);
}

void MessageBox3(VT_HWND owner, const char* title, const char* text, std::function<void(int button)> callback,
    const char* button0, const char* button1, const char* button2)
{
    // The callback is passed on without being moved, since it is still needed below when the
    // handler returns false.
    if (Handler() && Handler()(owner, Text(title), Text(text), callback, Text(button0), Text(button1), Text(button2)))
        return;
    qInfo().noquote() << QString::fromUtf8(Text(title)) + ": " + QString::fromUtf8(Text(text));
    if (callback)
        callback(kEscapeAnswer);
}

void MessageBox3(VT_HWND owner, const char* title, const char* text, void* context, const char* button0,
    MessageBoxFunction function0, const char* button1, MessageBoxFunction function1, const char* button2,
    MessageBoxFunction function2)
{
    const MessageBoxFunction functions[] = { function0, function1, function2 };
    // The lambda holds its own copy of the three function pointers, but only the address of the
    // context, which must stay valid until the answer comes.
    auto callback = [context, functions](int button) {
        // An answer may name a button without a function: 1 comes from Escape even when function1
        // is null, and then nothing runs.
        if (button >= 0 && button < 3 && functions[button])
            functions[button](context, button);
    };
    MessageBox3(owner, title, text, callback, button0, button1, button2);
}

void MessageBoxOK(VT_HWND owner, const char* title, const char* text, std::function<void()> action)
{
    // The number is ignored, so the action also runs for the answer 1 given when no box could be
    // shown.
    auto callback = [action = std::move(action)](int) {
        if (action)
            action();
    };
    MessageBox3(owner, title, text, callback, kOK);
}

void MessageBoxInfo(VT_HWND owner, const char* title, const char* text)
{
    MessageBox3(owner, title, text, nullptr, kOK);
}

void MessageBoxInfoStr(VT_HWND owner, const std::string& title, const std::string& text)
{
    MessageBoxInfo(owner, title.c_str(), text.c_str());
}

void MessageBoxHint(VT_HWND owner, const std::string& text)
{
    MessageBox3(owner, "Hint", text.c_str(), nullptr, " Got it! ");
}

void MessageBoxYesNo(VT_HWND owner, const std::string& title, const std::string& text, std::function<void()> yes,
    std::function<void()> no)
{
    auto callback = [yes = std::move(yes), no = std::move(no)](int button) {
        // Only 0 counts as Yes; a box that could not be shown answers 1 and so runs the no action.
        const std::function<void()>& action = button == 0 ? yes : no;
        if (action)
            action();
    };
    MessageBox3(owner, title.c_str(), text.c_str(), callback, kYes, kNo);
}

void MessageBoxYes(VT_HWND owner, const std::string& title, const std::string& text, std::function<void()> yes)
{
    // With the empty no action, any answer but 0 does nothing.
    MessageBoxYesNo(owner, title, text, std::move(yes), {});
}

void MessageBoxYesNoC(VT_HWND owner, void* context, const std::string& title, const std::string& text,
    MessageBoxFunction yes, MessageBoxFunction no)
{
    MessageBox3(owner, title.c_str(), text.c_str(), context, kYes, yes, kNo, no, nullptr, nullptr);
}
