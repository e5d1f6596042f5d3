/*
 * Asks for one line of text on behalf of odometers and static-text items. Each install function
 * registers a handler that opens the dialog with the current text and moves the caller's callback
 * into onDone; OnClose passes the final text to it.
 */
#include "app/dialogs/RenameDialog.h"

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/StoredText.h"
#include "displayviews/items/SimpleItems.h"
#include "instruments/ownship/OwnShipDialogs.h"

CDlg_Rename::CDlg_Rename(QQuickItem* parent)
    : CVTDialog(parent)
{ }

// The close code is not needed, but a cancelled name passes through LayoutFileText as well.
void CDlg_Rename::OnClose(int)
{
    // The callback may forget the dialog; it stays alive until deleted later.
    if (const std::function<void(const std::string&)> done = onDone)
        done(LayoutFileText(name));
}

void InstallOdometerDialog()
{
    SetOdometerDialogHandler([](const std::string& name, VT_HWND window, OdometerNameDone done) {
        CreateDialog<CDlg_Rename>(window, [&](CDlg_Rename& dialog) {
            dialog.message = QStringLiteral("Name of this odometer");
            dialog.name = QString::fromStdString(name);
            dialog.onDone = std::move(done);
        });
    });
}

void InstallStaticTextDialog()
{
    SetStaticTextDialogHandler([](const std::string& text, VT_HWND window, StaticTextDone done) {
        CreateDialog<CDlg_Rename>(window, [&](CDlg_Rename& dialog) {
            // Only the title is replaced here; the odometer dialog keeps the default title and
            // sets a message instead.
            dialog.title = QStringLiteral("Change text");
            dialog.name = QString::fromStdString(text);
            dialog.onDone = std::move(done);
        });
    });
}
