/*
 * Keeps the setting in one atomic flag, so reading it takes no lock.
 */
#include "core/web/AutomaticDownload.h"

#include <atomic>

namespace {

std::atomic<bool> g_automaticDownload { true };

} // namespace

void SetAutomaticDownload(bool enabled)
{
    g_automaticDownload.store(enabled);
}

bool AutomaticDownload()
{
    return g_automaticDownload.load();
}
