#include "shell/MessageBoxes.h"

#include <QDebug>

namespace {

MessageBoxInfoHandler& Handler()
{
    static MessageBoxInfoHandler handler;
    return handler;
}

MessageBoxHintHandler& HintHandler()
{
    static MessageBoxHintHandler handler;
    return handler;
}

MessageBoxYesNoHandler& YesNoHandler()
{
    static MessageBoxYesNoHandler handler;
    return handler;
}

} // namespace

void SetMessageBoxInfoHandler(MessageBoxInfoHandler handler)
{
    Handler() = std::move(handler);
}

void MessageBoxInfo(VT_HWND owner, const char* title, const char* text)
{
    MessageBoxInfoStr(owner, title ? title : "", text ? text : "");
}

void MessageBoxInfoStr(VT_HWND owner, const std::string& title, const std::string& text)
{
    if (Handler())
        Handler()(owner, title, text);
    else
        qInfo().noquote() << QString::fromStdString(title) + ": " + QString::fromStdString(text);
}

void SetMessageBoxHintHandler(MessageBoxHintHandler handler)
{
    HintHandler() = std::move(handler);
}

void MessageBoxHint(VT_HWND owner, const std::string& text)
{
    if (HintHandler())
        HintHandler()(owner, text);
    else
        MessageBoxInfoStr(owner, "Hint", text);
}

void SetMessageBoxYesNoHandler(MessageBoxYesNoHandler handler)
{
    YesNoHandler() = std::move(handler);
}

void MessageBoxYesNo(VT_HWND owner, const std::string& title, const std::string& text, std::function<void()> yes,
    std::function<void()> no)
{
    if (YesNoHandler()) {
        YesNoHandler()(owner, title, text, std::move(yes), std::move(no));
        return;
    }
    qInfo().noquote() << QString::fromStdString(title) + ": " + QString::fromStdString(text) + " (answered No)";
    if (no)
        no();
}

void MessageBoxYes(VT_HWND owner, const std::string& title, const std::string& text, std::function<void()> yes)
{
    MessageBoxYesNo(owner, title, text, std::move(yes), {});
}
