#include "core/sync/SyncData.h"

#include "platform/FileSystem.h"
#include "platform/Folders.h"

std::string SyncDataPath()
{
    // Not through GetAppDataPath("syncdata"), which would create it.
    return GetAppDataPath() + "/syncdata";
}

bool DeleteSyncData()
{
    return DeleteRecursive(SyncDataPath());
}
