/*
 * Counts open dialogs and tells the handler only about the changes between none and some.
 */
#include "shell/OpenDialogs.h"

#include <QtGlobal>

namespace {

int g_openDialogs = 0;

DialogsOpenHandler& Handler()
{
    static DialogsOpenHandler handler;
    return handler;
}

} // namespace

int NoteDialogOpened()
{
    // The handler runs before the increment, so IsDialogOpen is still false inside it.
    if (g_openDialogs == 0 && Handler())
        Handler()(true);
    return g_openDialogs++;
}

int NoteDialogClosed()
{
    if (g_openDialogs == 0) {
        qWarning("A dialog closed while none was open");
        return 0;
    }
    const int before = g_openDialogs--;
    // With two dialogs open, the closes return 2 and then 1; only the second calls the handler.
    if (before == 1 && Handler())
        Handler()(false);
    return before;
}

bool IsDialogOpen()
{
    return g_openDialogs > 0;
}

void SetDialogsOpenHandler(DialogsOpenHandler handler)
{
    // A handler installed while dialogs are open is not told of them.
    Handler() = std::move(handler);
}
