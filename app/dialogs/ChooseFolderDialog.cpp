/*
 * Runs the folder chooser from request to answer. The installed handler creates the dialog and
 * gives it the caller's callback, `choose` records the result and closes, and OnClose makes the
 * call. The remembered folder is shared by every chooser the program opens.
 */
#include "app/dialogs/ChooseFolderDialog.h"

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/FolderUrls.h"

#include <utility>

namespace {

std::string& RememberedFolder()
{
    static std::string folder;
    return folder;
}

} // namespace

CDlgChooseFolder::CDlgChooseFolder(QQuickItem* parent)
    : CVTDialog(parent)
{ }

QUrl CDlgChooseFolder::directory() const
{
    return ExistingFolderOrDocuments(RememberedFolder());
}

void CDlgChooseFolder::choose(const QUrl& folder)
{
    m_chosen = LocalPathOf(folder);
    if (!m_chosen.empty())
        RememberedFolder() = m_chosen;
    closeDialog(0);
}

void CDlgChooseFolder::OnClose(int code)
{
    // The callback is moved out of the member first and runs from the local. Any code but 0
    // answers with the empty text.
    if (const FolderChosen call = std::move(done))
        call(code == 0 ? m_chosen : std::string());
}

void InstallFolderChooser()
{
    SetChooseFolderHandler([](VT_HWND owner, const std::string& startFolder, FolderChosen done) {
        // The setup lambda refers to the handler's own parameters, so it must run before
        // CreateDialog returns.
        return CreateDialog<CDlgChooseFolder>(owner, [&](CDlgChooseFolder& dialog) {
            if (!startFolder.empty())
                RememberedFolder() = startFolder;
            dialog.done = std::move(done);
        }) != nullptr;
    });
}
