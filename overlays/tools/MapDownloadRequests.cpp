/*
 * Keeps one download handler in a function-local static, built at first use; installing another
 * replaces it, and an empty one uninstalls it.
 */
#include "overlays/tools/MapDownloadRequests.h"

#include <utility>

namespace {

DownloadMapForPolylineHandler& Handler()
{
    static DownloadMapForPolylineHandler handler;
    return handler;
}

} // namespace

void SetDownloadMapForPolylineHandler(DownloadMapForPolylineHandler handler)
{
    Handler() = std::move(handler);
}

const DownloadMapForPolylineHandler& DownloadMapForPolylineHook()
{
    return Handler();
}
