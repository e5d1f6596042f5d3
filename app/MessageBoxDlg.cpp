/*
 * Puts the shell's message box calls on screen as dialogs. The installed handler creates a box and
 * fills it, a button press closes it with its number, and closing passes that number to the
 * callback.
 */
#include "app/MessageBoxDlg.h"

#include "app/dialogs/CreateDialog.h"
#include "shell/MessageBoxes.h"

namespace {

bool ShowMessageBox(VT_HWND owner, const std::string& title, const std::string& text,
    const std::function<void(int)>& callback, const std::string& button0, const std::string& button1,
    const std::string& button2)
{
    // True means that the box was created, not that it was answered; the answer comes later
    // through the callback.
    return CreateDialog<CMessageBoxDlg>(owner, [&](CMessageBoxDlg& box) {
        box.title = QString::fromStdString(title);
        box.message = QString::fromStdString(text);
        box.button0 = QString::fromStdString(button0);
        box.button1 = QString::fromStdString(button1);
        box.button2 = QString::fromStdString(button2);
        box.callback = callback;
    }) != nullptr;
}

} // namespace

CMessageBoxDlg::CMessageBoxDlg(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CMessageBoxDlg::onButtonClicked(int button)
{
    closeDialog(button);
}

void CMessageBoxDlg::OnClose(int button)
{
    // The callback may forget the box; it stays alive until deleted later.
    if (const std::function<void(int)> call = callback)
        call(button);
}

void InstallMessageBoxes()
{
    SetMessageBox3Handler(ShowMessageBox);
}
