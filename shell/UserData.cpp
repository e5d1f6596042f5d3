/*
 * Holds one process-wide save function, created empty on first use, and calls it when one is
 * installed.
 */
#include "shell/UserData.h"

namespace {

SaveUserDataHandler& Handler()
{
    static SaveUserDataHandler handler;
    return handler;
}

} // namespace

void SetSaveUserDataHandler(SaveUserDataHandler handler)
{
    Handler() = std::move(handler);
}

bool SaveAllUserData()
{
    return Handler() && Handler()();
}
