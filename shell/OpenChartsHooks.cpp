/*
 * Holds the pair of handlers that close and reopen charts, and calls them on request. It does not
 * track whether a close came before a reopen; callers keep that order.
 */
#include "shell/OpenChartsHooks.h"

namespace {

struct Handlers {
    OpenChartsHandler closeAll;
    OpenChartsHandler reopenAll;
};

Handlers& Installed()
{
    static Handlers handlers;
    return handlers;
}

} // namespace

void SetOpenChartsHandlers(OpenChartsHandler closeAll, OpenChartsHandler reopenAll)
{
    // Both are replaced together, so an empty argument removes that handler.
    Installed() = { std::move(closeAll), std::move(reopenAll) };
}

void closeAllMapsPendingDownload()
{
    if (Installed().closeAll)
        Installed().closeAll();
}

void reopenAllMapsAfterDownload()
{
    if (Installed().reopenAll)
        Installed().reopenAll();
}
