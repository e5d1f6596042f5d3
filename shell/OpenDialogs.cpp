#include "shell/OpenDialogs.h"

#include <QtGlobal>

namespace {

int g_openDialogs = 0;

} // namespace

int NoteDialogOpened()
{
    return g_openDialogs++;
}

int NoteDialogClosed()
{
    if (g_openDialogs == 0) {
        qWarning("A dialog closed while none was open");
        return 0;
    }
    return g_openDialogs--;
}

bool IsDialogOpen()
{
    return g_openDialogs > 0;
}
