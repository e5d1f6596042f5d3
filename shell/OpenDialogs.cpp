#include "shell/OpenDialogs.h"

namespace {

int g_openDialogs = 0;

} // namespace

int NoteDialogOpened()
{
    return g_openDialogs++;
}

int NoteDialogClosed()
{
    return g_openDialogs--;
}

bool IsDialogOpen()
{
    return g_openDialogs > 0;
}
