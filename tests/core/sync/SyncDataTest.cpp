/*
 * Checks that deleting the sync data removes its folder with everything inside and leaves the rest
 * of the app data folder alone. The test builds a nested folder and similarly named neighbours,
 * then deletes twice.
 */
#include "core/sync/SyncData.h"

#include "platform/FileSystem.h"
#include "platform/Folders.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using ostrel::test::FileExists;
using ostrel::test::ReadFile;
using ostrel::test::WriteFile;

TEST(SyncData, DeletingRemovesOnlyTheSyncFolder)
{
    const std::string data = GetAppDataPath();
    ASSERT_TRUE(CreateDirectoryRecursive(SyncDataPath() + "/deeper"));
    WriteFile(SyncDataPath() + "/file.vtsync", "sync");
    WriteFile(SyncDataPath() + "/deeper/stamp", "1");
    WriteFile(data + "/marks.vttf", "marks");
    // Its name and that of the folder below begin like the sync folder's, so deletion by name
    // prefix would take them too.
    WriteFile(data + "/syncdata.txt", "a neighbour with the same start");
    ASSERT_TRUE(CreateDirectoryRecursive(data + "/syncdata2"));

    EXPECT_TRUE(DeleteSyncData());
    EXPECT_FALSE(FileExists(SyncDataPath()));
    EXPECT_EQ(ReadFile(data + "/marks.vttf"), "marks");
    EXPECT_TRUE(FileExists(data + "/syncdata.txt"));
    EXPECT_TRUE(FileExists(data + "/syncdata2"));

    // The folder is already gone, so repeating the call must succeed.
    EXPECT_TRUE(DeleteSyncData()) << "nothing to delete is no failure";
    EXPECT_FALSE(FileExists(SyncDataPath())) << "and does not create the folder";
}

} // namespace
