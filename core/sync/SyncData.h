#pragma once

#include <cstdint>
#include <string>

// The folder of the local sync state ("syncdata" in the data folder): the
// time stamps of the last sync and the sync file.
std::string SyncDataPath();

// Deletes the sync state folder and nothing else, so that the next sync
// sends everything; false when something in it stayed.
bool DeleteSyncData();

// How many times DeleteSyncData ran in this program: a copy of the sync
// state that is kept in memory goes with the folder.
std::uint64_t SyncDataDeletions();
