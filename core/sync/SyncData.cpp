#include "core/sync/SyncData.h"

#include "platform/FileSystem.h"
#include "platform/Folders.h"

namespace {

std::uint64_t g_deletions = 0;

} // namespace

std::string SyncDataPath()
{
    // Not through GetAppDataPath("syncdata"), which would create it.
    return GetAppDataPath() + "/syncdata";
}

bool DeleteSyncData()
{
    ++g_deletions;
    return DeleteRecursive(SyncDataPath());
}

std::uint64_t SyncDataDeletions()
{
    return g_deletions;
}
