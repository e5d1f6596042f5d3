#include "overlays/list/DiscardAll.h"

#include "core/sync/SyncData.h"
#include "overlays/base/OverlayTool.h"
#include "platform/FileSystem.h"
#include "tests/overlays/list/OverlayListFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ostrel::test;

TEST(DiscardAll, EmptiesTheListsTheFilesAndTheSyncState)
{
    CleanManagers clean;
    MakeOverlayListObjects();
    CMarkManager& marks = MarkManager();
    CTrackManager& tracks = TrackManager();
    ASSERT_TRUE(marks.Save());
    ASSERT_TRUE(tracks.Save());
    tracks.StartNewTrack();
    marks.StartRouteDrawing({});
    ASSERT_TRUE(CreateDirectoryRecursive(SyncDataPath()));
    WriteFile(SyncDataPath() + "/file.vtsync", "sync");
    ChangeLog log;

    EXPECT_TRUE(DiscardAllOverlays());

    EXPECT_EQ(COverlayTool::Active(), nullptr);
    EXPECT_TRUE(marks.GetMarks().empty());
    EXPECT_TRUE(marks.GetRoutes().empty());
    EXPECT_TRUE(tracks.Tracks().empty());
    EXPECT_FALSE(FileExists(SyncDataPath()));
    EXPECT_TRUE(std::any_of(log.entries.begin(), log.entries.end(), [](const ChangeLog::Entry& entry) {
        return entry.state == COverlayObject::kAllRemoved;
    })) << "chart views drop what they keep";

    MakeOverlayListObjects();
    ASSERT_TRUE(marks.Load());
    ASSERT_TRUE(tracks.Load());
    EXPECT_TRUE(marks.GetMarks().empty());
    EXPECT_TRUE(marks.GetRoutes().empty());
    EXPECT_TRUE(tracks.Tracks().empty()) << "the files hold nothing any more";
}

} // namespace
