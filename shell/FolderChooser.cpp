/*
 * Forwards folder requests to the installed handler, with a message box and an empty answer as the
 * fallback.
 */
#include "shell/FolderChooser.h"

#include "shell/MessageBoxes.h"

namespace {

ChooseFolderHandler& Handler()
{
    static ChooseFolderHandler handler;
    return handler;
}

} // namespace

void SetChooseFolderHandler(ChooseFolderHandler handler)
{
    Handler() = std::move(handler);
}

void chooseFolder(VT_HWND owner, const std::string& startFolder, FolderChosen done)
{
    // Returning here leaves the answer to the handler's copy of the callback.
    if (Handler() && Handler()(owner, startFolder, done))
        return;
    MessageBoxInfo(owner, "Problem", "Unable to show the GTK+ Choose-Folder dialog");
    if (done)
        done({});
}
