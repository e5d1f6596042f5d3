// The map details and the bulk download in the main window of the real QML
// engine, opened over the map list of the installed charts; message boxes
// are recorded.

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/Dlg_bulk_download.h"
#include "app/dialogs/Dlg_map_details.h"
#include "app/dialogs/Dlg_map_list.h"
#include "charts/chunks/ChunkFile.h"
#include "charts/maplist/ChartList.h"
#include "core/clock/ProgramClock.h"
#include "core/files/FileUtils.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/text/ByteSizeText.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/Busy.h"
#include "shell/DoneButton.h"
#include "shell/StatusText.h"
#include "tests/app/MapListFixture.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

class MapDetails : public MapList {
protected:
    CDlg_map_details* Details(std::vector<std::string> paths, CDlg_map_list* owner = nullptr)
    {
        auto* details
            = CreateDialog<CDlg_map_details>(VT_HWND {}, [&](CDlg_map_details& d) { d.init(std::move(paths), owner); });
        EXPECT_TRUE(details && WaitOpen(details));
        return details;
    }
};

} // namespace

TEST_F(MapDetails, SeveralMapsShowTheCountTheirSummedSizeAndNoChunkButtons)
{
    const std::vector<std::string> paths { viewtest::MapPath(viewtest::kHarbour), viewtest::MapPath(viewtest::kCoast),
        viewtest::MapPath(viewtest::kOcean) };
    CDlg_map_details* details = Details(paths);
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->details().startsWith(QStringLiteral("3 Maps, including...\nharbour\nType: Topo\n")))
        << details->details().toStdString();
    std::uint64_t bytes = 0;
    for (const std::string& path : paths)
        bytes += GetChartSizeOnDisk(path);
    EXPECT_GT(GetChartSizeOnDisk(paths[1]), GetFileSize(paths[1])) << "the chunk file counts";
    EXPECT_EQ(details->sizeOnDisk().toStdString(),
        "Size cached on device: " + FormatByteSize(static_cast<std::int64_t>(bytes)));
    EXPECT_FALSE(details->chunkStatusVisible());
    EXPECT_FALSE(details->property("bulkDownloadVisible").toBool());
    EXPECT_TRUE(CloseThroughFrame(details, 1));

    details = Details({ paths[1] });
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->details().startsWith(QStringLiteral("coast\nType: Basemap\n")));
    EXPECT_TRUE(details->chunkStatusVisible());
    EXPECT_TRUE(details->property("bulkDownloadVisible").toBool());
    EXPECT_TRUE(CloseThroughFrame(details, 1));
}

TEST_F(MapDetails, PathsInsideTheDataFolderReadAppButNotThoseOfASiblingFolder)
{
    const std::string sibling = GetAppDataPath() + "2/maps/harbour.vtc";
    ASSERT_TRUE(CreateDirectoryRecursive(GetAppDataPath() + "2/maps"));
    ASSERT_TRUE(CopyFileBytes(viewtest::MapPath(viewtest::kHarbour), sibling));
    ASSERT_NE(CChartList::Instance()->AddMap(sibling, 0), nullptr);
    struct Case {
        std::string path;
        std::string shown;
    };
    for (const Case& c : { Case { viewtest::MapPath(viewtest::kHarbour), "Path: App:/maps/harbour.vtc" },
             Case { sibling, "Path: " + sibling } }) {
        CDlg_map_details* details = Details({ c.path });
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->path().toStdString(), c.shown);
        EXPECT_TRUE(CloseThroughFrame(details, 1));
    }
}

TEST_F(MapDetails, DeletingRemovesTheFilesEmptiesTheTextsAndRebuildsTheList)
{
    const std::string path = GetAppDataPath() + "/maps/spare.vtc";
    ASSERT_TRUE(CopyFileBytes(viewtest::MapPath(viewtest::kOcean), path));
    ASSERT_NE(CChartList::Instance()->AddMap(path, 0), nullptr);
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedMapsEverywhere();
    ASSERT_NE(FindRow(list->Model()->root, "ocean"), nullptr);
    const std::size_t before = CChartList::Instance()->Count();

    RecordedMessageBoxes boxes(0);
    CDlg_map_details* details = Details({ path }, list);
    ASSERT_NE(details, nullptr);
    const QPointer<QQuickItem> closing(details);
    details->deleteMaps(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Delete Map?");
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(CChartList::Instance()->Count(), before - 1);
    EXPECT_TRUE(details->details().isEmpty());
    EXPECT_TRUE(details->path().isEmpty());
    EXPECT_TRUE(details->sizeOnDisk().isEmpty());
    EXPECT_TRUE(WaitGone(closing));
    EXPECT_FALSE(list->IsClosing());
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapDetails, ChunkOutlinesStayUntilDoneWhichSparesAUserTrackOfASimilarName)
{
    CTrackManager& tracks = TrackManager();
    COverlayTrack& user = tracks.AppendNewTrack("Chunk info 2");
    for (int i = 0; i < 5; ++i) {
        TrackPoint point;
        point.latitude = viewtest::kLat + i * 0.001;
        point.longitude = viewtest::kLon;
        user.AddPoint(point, false);
    }
    const std::size_t before = tracks.Tracks().size();
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    CDlg_map_details* details = Details({ viewtest::MapPath(viewtest::kCoast) }, list);
    ASSERT_NE(details, nullptr);
    const QPointer<QQuickItem> detailsClosing(details);
    const QPointer<QQuickItem> listClosing(list);
    details->showChunks();
    ASSERT_TRUE(WaitUntil([&] { return tracks.Tracks().size() > before; }));
    EXPECT_TRUE(WaitGone(detailsClosing));
    EXPECT_TRUE(WaitGone(listClosing));
    int outlines = 0;
    for (const auto& track : tracks.Tracks()) {
        if (!track->chunkOutline)
            continue;
        ++outlines;
        EXPECT_EQ(track->name, "Chunk info");
        EXPECT_EQ(track->colour, QColor(0, 200, 0, 255));
        EXPECT_TRUE(track->doNotSync);
        EXPECT_TRUE(track->IsDisposable()) << "five points";
    }
    // The chart of 512 pixels has one chunk.
    EXPECT_EQ(outlines, 1);
    EXPECT_TRUE(HasDoneButtonAction());
    ASSERT_TRUE(tracks.Save());
    const std::string saved = ReadFile(CTrackManager::FilePath());
    std::size_t titles = 0;
    for (std::size_t at = saved.find("Chunk info"); at != std::string::npos; at = saved.find("Chunk info", at + 1))
        ++titles;
    EXPECT_EQ(titles, 1u) << "only the user's track is saved";

    RunDoneButtonAction();
    EXPECT_TRUE(std::none_of(tracks.Tracks().begin(), tracks.Tracks().end(),
        [](const auto& track) { return track->chunkOutline && !track->deleted; }));
    EXPECT_FALSE(user.deleted) << "a user's track is not an outline";
    tracks.DeleteTrack(user);
}

TEST_F(MapDetails, TheWholeMapCanBeOfferedUnlessTheMapForbidsItAndItsDownloadClosesTheDialogs)
{
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    // Taken after the opening, which may rescan.
    CChartOutline* coast = CChartList::Instance()->AddMap(viewtest::MapPath(viewtest::kCoast), 0);
    ASSERT_NE(coast, nullptr);
    CDlg_map_details* details = Details({ coast->path }, list);
    ASSERT_NE(details, nullptr);
    for (std::uint32_t flags : { 0x40u, 0u }) {
        coast->flags = flags;
        auto* bulk = CreateDialog<CDlg_bulk_download>(
            VT_HWND {}, [&](CDlg_bulk_download& d) { d.init(details, coast->path); });
        ASSERT_NE(bulk, nullptr);
        EXPECT_EQ(bulk->downloadWholeMapVisible(), flags == 0);
        if (flags != 0) {
            ASSERT_TRUE(CloseThroughFrame(bulk, 1));
            continue;
        }
        // A classic chart is never downloaded whole: the flow refuses it once
        // the chart is open, and the dialogs stay.
        bulk->downloadWholeMap(bulk);
        EXPECT_TRUE(IsBusy()) << "the flow opens the chart";
        ASSERT_TRUE(WaitUntil([] { return !IsBusy(); }));
        EXPECT_FALSE(bulk->IsClosing()) << "a refusal leaves the dialogs";
        bulk->OnWholeMapDownloaded(false);
        EXPECT_FALSE(bulk->IsClosing()) << "a failure leaves the dialogs";
        EXPECT_EQ(coast->wholeDownload, 0);
        const QPointer<QQuickItem> listClosing(list);
        bulk->OnWholeMapDownloaded(true);
        EXPECT_EQ(coast->wholeDownload, 1);
        EXPECT_TRUE(bulk->IsClosing());
        EXPECT_TRUE(details->IsClosing());
        EXPECT_TRUE(WaitGone(listClosing));
    }
}

TEST_F(MapDetails, DonePurgesOldTombstonesAndDisposableTracksButKeepsRecentOnesAndTheUsersTracks)
{
    constexpr double kDay = 86400.0;
    const CleanTrackManager clean;
    const viewtest::TestClock clock;
    SetProgramClockOffset(0.0);
    CHeartbeat::Tick(); // the heartbeat's clock reads the test's
    CTrackManager& tracks = TrackManager();
    const auto deleted = [&](const char* name, double ageDays) {
        COverlayTrack& track = tracks.AppendNewTrack(name);
        AddPoints(track, { MakePoint(1, 1, 1), MakePoint(2, 2, 2) });
        track.SetSyncId(7); // synced once: its deletion syncs
        tracks.DeleteTrack(track);
        track.modified = clock.Now() - ageDays * kDay;
        track.name = name; // a tombstone keeps none
    };
    deleted("deleted 15 days ago", 15);
    deleted("deleted 13 days ago", 13);
    COverlayTrack& disposable = tracks.AppendNewTrack("one point, not syncing");
    AddPoints(disposable, { MakePoint(1, 1, 1) });
    disposable.doNotSync = true;
    AddPoints(tracks.AppendNewTrack("Chunk info 2"),
        { MakePoint(1, 1, 1), MakePoint(2, 2, 2), MakePoint(3, 3, 3), MakePoint(4, 4, 4), MakePoint(1, 1, 5) });

    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    CDlg_map_details* details = Details({ viewtest::MapPath(viewtest::kCoast) }, list);
    ASSERT_NE(details, nullptr);
    const QPointer<QQuickItem> listClosing(list);
    details->showChunks();
    ASSERT_TRUE(WaitGone(listClosing));
    ASSERT_TRUE(HasDoneButtonAction());
    RunDoneButtonAction();

    std::vector<std::string> names;
    for (const auto& track : tracks.Tracks())
        names.push_back(track->name);
    EXPECT_EQ(names, (std::vector<std::string> { "deleted 13 days ago", "Chunk info 2" }))
        << "the outlines, the tombstone past 14 days and the disposable track are gone";
    EXPECT_TRUE(tracks.Tracks().front()->deleted);
    SetWallClockSource(nullptr);
    CHeartbeat::Tick();
}
