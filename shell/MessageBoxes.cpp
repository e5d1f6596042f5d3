#include "shell/MessageBoxes.h"

#include <QDebug>

namespace {

MessageBoxInfoHandler& Handler()
{
    static MessageBoxInfoHandler handler;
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
