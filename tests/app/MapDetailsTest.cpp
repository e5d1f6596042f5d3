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
#include "tests/support/RecordedMenus.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// Adds to the map list fixture one way of opening the details dialog, so that each test starts
// from a dialog that has finished opening.
class MapDetails : public MapList {
protected:
    // Opens the details of `paths` and waits until the dialog is open. A dialog that can't be
    // created or doesn't open is recorded as a failure here, but the pointer is returned as it is,
    // so callers still assert that it isn't null before using it. Without an `owner` the dialog
    // has no map list behind it to close.
    CDlg_map_details* Details(std::vector<std::string> paths, CDlg_map_list* owner = nullptr)
    {
        // `init` runs in the callback, and it moves `paths` out, so nothing after this statement
        // may read them.
        auto* details
            = CreateDialog<CDlg_map_details>(VT_HWND {}, [&](CDlg_map_details& d) { d.init(std::move(paths), owner); });
        EXPECT_TRUE(details && WaitOpen(details));
        return details;
    }
};

} // namespace

// Compares the two forms of the dialog: several maps give a count and a summed size, a single map
// gives its own name and type and brings the chunk status and the bulk download button.
TEST_F(MapDetails, SeveralMapsShowTheCountTheirSummedSizeAndNoChunkButtons)
{
    const std::vector<std::string> paths { viewtest::MapPath(viewtest::kHarbour), viewtest::MapPath(viewtest::kCoast),
        viewtest::MapPath(viewtest::kOcean) };
    CDlg_map_details* details = Details(paths);
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->details().startsWith(QStringLiteral("3 Maps, including...\nharbour\nType: Topo\n")))
        << details->details().toStdString();
    std::uint64_t bytes = 0;
    // `Details` was given a copy of `paths`, so they are still here to be summed.
    for (const std::string& path : paths)
        bytes += GetChartSizeOnDisk(path);
    // The expected sum comes from GetChartSizeOnDisk itself and could not show on its own that
    // more than the chart files is counted; this check on the coast chart does.
    EXPECT_GT(GetChartSizeOnDisk(paths[1]), GetFileSize(paths[1])) << "the chunk file counts";
    EXPECT_EQ(details->sizeOnDisk().toStdString(),
        "Size cached on device: " + FormatByteSize(static_cast<std::int64_t>(bytes)));
    EXPECT_FALSE(details->chunkStatusVisible());
    // The property is read by name, and a name that doesn't exist would read false as well. The
    // single map below, where it must be true, shows that the name is right.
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
    // The data folder's path is a plain string prefix of this one: with a data folder /x/data the
    // copy lies in /x/data2/maps. A test for the prefix alone, without the separator, would take
    // the copy for a file inside the data folder.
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
    // The test deletes a copy, so the ocean chart it was made from stays on disk.
    const std::string path = GetAppDataPath() + "/maps/spare.vtc";
    ASSERT_TRUE(CopyFileBytes(viewtest::MapPath(viewtest::kOcean), path));
    ASSERT_NE(CChartList::Instance()->AddMap(path, 0), nullptr);
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedMapsEverywhere();
    ASSERT_NE(FindRow(list->Model()->root, "ocean"), nullptr);
    // Counted after the list was opened, because opening may rescan the charts; the later check
    // for one less would otherwise compare against an outdated count.
    const std::size_t before = CChartList::Instance()->Count();

    // Has to exist before deleteMaps asks its question. The box is recorded instead of waiting for
    // a user, so the deletion is complete when deleteMaps returns and the file can be checked at
    // once.
    RecordedMessageBoxes boxes(0);
    CDlg_map_details* details = Details({ path }, list);
    ASSERT_NE(details, nullptr);
    // Deleting closes the dialog. A QPointer turns null when its object is destroyed, so the wait
    // below can watch the dialog go without holding a dangling pointer.
    const QPointer<QQuickItem> closing(details);
    details->deleteMaps(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Delete Map?");
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(CChartList::Instance()->Count(), before - 1);
    // The texts have to be read before the wait for the dialog's end, while `details` still points
    // to a living object.
    EXPECT_TRUE(details->details().isEmpty());
    EXPECT_TRUE(details->path().isEmpty());
    EXPECT_TRUE(details->sizeOnDisk().isEmpty());
    EXPECT_TRUE(WaitGone(closing));
    // Deleting closes the details alone; the owning list stays open, unlike after showChunks,
    // which takes both dialogs away.
    EXPECT_FALSE(list->IsClosing());
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapDetails, ChunkOutlinesStayUntilDoneWhichSparesAUserTrackOfASimilarName)
{
    CTrackManager& tracks = TrackManager();
    // This track resembles an outline in two ways: its name begins with "Chunk info" and it has
    // five points. Only the chunkOutline flag tells them apart, so a cleanup that went by name or
    // by number of points would delete it.
    COverlayTrack& user = tracks.AppendNewTrack("Chunk info 2");
    for (int i = 0; i < 5; ++i) {
        TrackPoint point;
        point.latitude = viewtest::kLat + i * 0.001;
        point.longitude = viewtest::kLon;
        user.AddPoint(point, false);
    }
    // Counted with the user's track already in, so that growth beyond this number means outlines
    // have arrived.
    const std::size_t before = tracks.Tracks().size();
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    CDlg_map_details* details = Details({ viewtest::MapPath(viewtest::kCoast) }, list);
    ASSERT_NE(details, nullptr);
    const QPointer<QQuickItem> detailsClosing(details);
    const QPointer<QQuickItem> listClosing(list);
    details->showChunks();
    // The outlines need not be there when showChunks returns, so the test waits for the track
    // count to grow before it looks at them.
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
    // Saved while the outlines are still in the manager, so that the file shows whether saving
    // leaves them out.
    ASSERT_TRUE(tracks.Save());
    const std::string saved = ReadFile(CTrackManager::FilePath());
    std::size_t titles = 0;
    // Moving on by one character finds each occurrence. "Chunk info 2" contains the searched text
    // too, so the user's track accounts for one, and a saved outline would make it two.
    for (std::size_t at = saved.find("Chunk info"); at != std::string::npos; at = saved.find("Chunk info", at + 1))
        ++titles;
    EXPECT_EQ(titles, 1u) << "only the user's track is saved";

    RunDoneButtonAction();
    // An outline may be gone from the manager or still be there marked as deleted; both count as
    // removed.
    EXPECT_TRUE(std::none_of(tracks.Tracks().begin(), tracks.Tracks().end(),
        [](const auto& track) { return track->chunkOutline && !track->deleted; }));
    EXPECT_FALSE(user.deleted) << "a user's track is not an outline";
    // This test doesn't start from a cleaned track manager, so it takes its own track out again.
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
    // The forbidding flag comes first because that pass closes only the bulk dialog. The pass
    // without flags ends by closing the details and the list, which leaves nothing for another
    // pass.
    for (std::uint32_t flags : { 0x40u, 0u }) {
        // `coast` is the chart list's own entry, so a dialog that is given only the path still
        // meets the changed flags.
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
        // Busy directly after the call and idle later: the flow goes on after downloadWholeMap has
        // returned, so its result can be checked only after the wait.
        EXPECT_TRUE(IsBusy()) << "the flow opens the chart";
        ASSERT_TRUE(WaitUntil([] { return !IsBusy(); }));
        EXPECT_FALSE(bulk->IsClosing()) << "a refusal leaves the dialogs";
        // The outcome is handed to the dialog directly, so no download has to run. Failure is
        // tried before success, because success closes the dialogs.
        bulk->OnWholeMapDownloaded(false);
        EXPECT_FALSE(bulk->IsClosing()) << "a failure leaves the dialogs";
        EXPECT_EQ(coast->wholeDownload, 0);
        const QPointer<QQuickItem> listClosing(list);
        // Success marks the map and closes the whole chain, from the bulk dialog through the
        // details to the list. The first two are already closing on return; the list is waited
        // for.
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
    // The names left at the end are compared as a complete list, so tracks from elsewhere must not
    // be in the manager.
    const CleanTrackManager clean;
    const viewtest::TestClock clock;
    SetProgramClockOffset(0.0);
    CHeartbeat::Tick(); // the heartbeat's clock reads the test's
    CTrackManager& tracks = TrackManager();
    // Makes a tombstone of a given age. The sync id has to be set before the deletion, while age
    // and name are set after it so that the deletion can't overwrite them. An age of 15 days puts
    // `modified` 1,296,000 seconds before the test clock and 13 days puts it 1,123,200 seconds
    // before, on either side of the 14 day limit of 1,209,600.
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
    // Five points, the last back at the first one's 1, 1, under a name like an outline's. It isn't
    // marked doNotSync, and it must survive the purge.
    AddPoints(tracks.AppendNewTrack("Chunk info 2"),
        { MakePoint(1, 1, 1), MakePoint(2, 2, 2), MakePoint(3, 3, 3), MakePoint(4, 4, 4), MakePoint(1, 1, 5) });

    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    CDlg_map_details* details = Details({ viewtest::MapPath(viewtest::kCoast) }, list);
    ASSERT_NE(details, nullptr);
    const QPointer<QQuickItem> listClosing(list);
    // The outlines serve here to set the Done button's action, which also does the purging.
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
    // The source is reset before the tick, so that the heartbeat reads the normal clock again and
    // later tests don't see the test's time.
    SetWallClockSource(nullptr);
    CHeartbeat::Tick();
}

namespace {

// The details that a row's button opened, once open; null when none did.
CDlg_map_details* PressRowButton(CDlg_map_list& list, QQuickWindow& window, const std::string& row)
{
    TreeViewNode* node = FindRow(list.Model()->root, row);
    // ASSERT_NE can't be used in a function that returns a value, hence the explicit return. The
    // recorded failure also keeps a missing row apart from a row that opens no details, since both
    // return null.
    EXPECT_NE(node, nullptr) << row;
    if (!node)
        return nullptr;
    // As the tree view does, through the dialog's QML.
    emit list.Model()->clickedItemButton(list.Model()->indexOfNode(node), nullptr);
    // The search goes by type through the whole window, so a details dialog left from an earlier
    // press could be found instead. Callers close one before they press the next button.
    auto* details = window.findChild<CDlg_map_details*>();
    return details && WaitOpen(details) ? details : nullptr;
}

} // namespace

TEST_F(MapDetails, ARowsButtonOpensTheDetailsOfTheMapsAtAndBelowTheRowButNotInTheStore)
{
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedMapsEverywhere();

    CDlg_map_details* details = PressRowButton(*list, *window.window, "coast");
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->Owner(), list);
    EXPECT_TRUE(details->details().startsWith(QStringLiteral("coast\nType: Basemap\n")));
    EXPECT_EQ(details->path().toStdString(), "Path: App:/maps/coast.vtc");
    EXPECT_TRUE(details->chunkStatusVisible());
    ASSERT_TRUE(CloseThroughFrame(details, 1));

    // By folder, the data folder's row holds every map of the data folder.
    RecordedMenus menus;
    list->ShowMenu(VT_HWND {});
    ASSERT_NE(menus.Entry("Show Folders"), nullptr);
    menus.Entry("Show Folders")->activate();
    std::vector<std::string> inDataFolder;
    std::uint64_t bytes = 0;
    // The expected count and size are gathered from the chart list, so they follow whatever charts
    // are installed.
    for (std::size_t i = 0; i < CChartList::Instance()->Count(); ++i) {
        const std::string& path = CChartList::Instance()->Entry(i).path;
        // The slash keeps out a sibling folder whose name only begins like the data folder's.
        if (path.starts_with(GetAppDataPath() + "/")) {
            inDataFolder.push_back(path);
            bytes += GetChartSizeOnDisk(path);
        }
    }
    // With fewer than two maps the dialog would show the single map form, without the count
    // checked below.
    ASSERT_GE(inDataFolder.size(), 3u);
    details = PressRowButton(*list, *window.window, "Internal");
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->details().startsWith(
        QString::fromStdString(std::to_string(inDataFolder.size()) + " Maps, including...\n")))
        << details->details().toStdString();
    EXPECT_EQ(details->sizeOnDisk().toStdString(),
        "Size cached on device: " + FormatByteSize(static_cast<std::int64_t>(bytes)));
    EXPECT_FALSE(details->chunkStatusVisible());
    ASSERT_TRUE(CloseThroughFrame(details, 1));

    list->clickedMapsAtView();
    ShowStore(*list);
    EXPECT_EQ(PressRowButton(*list, *window.window, kStoreMap), nullptr) << "store rows have no details";
    EXPECT_FALSE(list->IsClosing());
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapDetails, ThePartlyDownloadedChunkOfAMapIsOutlinedBlueAndItsRunsOfCompleteChunksGreen)
{
    // 3 x 2 chunks: row 0 complete, partial, complete; row 1 complete,
    // complete, absent.
    using chartwriter::ChunkState;
    // Indexed by row, then column. The image of 3072 x 2048 pixels gives 3 x 2 chunks of 1024
    // pixels a side.
    const ChunkState states[2][3] = { { ChunkState::Complete, ChunkState::Partial, ChunkState::Complete },
        { ChunkState::Complete, ChunkState::Complete, ChunkState::Absent } };
    const std::string path = GetAppDataPath() + "/maps/patchy.vtc";
    const chartwriter::QuantisedImage image = charttest::MakeTestImage(3072, 2048, 6);
    chartwriter::ChartOptions options = charttest::FixtureOptions();
    // The area is 0.2 degrees of latitude by 0.3 of longitude around the test position, the same 2
    // to 3 ratio as the image's height to its width.
    options.polynomials = chartwriter::MakeChartPolynomials(
        { viewtest::kLat - 0.1, viewtest::kLat + 0.1, viewtest::kLon - 0.15, viewtest::kLon + 0.15 }, 3072, 2048,
        chartwriter::Projection::Linear);
    options.name = "patchy";
    options.mapType = "Topo";
    charttest::WriteChunkedChart(path, image, false, options);
    chartwriter::ChunkFileOptions chunks;
    chunks.stateOf = [&states](int row, int column) { return states[row][column]; };
    // The chunk file lies beside the chart under the same base name. Both are written before the
    // list is opened, since this test doesn't add the chart to the list itself.
    ASSERT_TRUE(chartwriter::WriteLocalChunkFile(GetAppDataPath() + "/maps/patchy.vc3", image, chunks));
    // The loop below expects every track to be an outline, so the manager has to start empty.
    const CleanTrackManager clean;

    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedMapsEverywhere();
    CDlg_map_details* details = PressRowButton(*list, *window.window, "patchy");
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(details->chunkStatusVisible());
    const QPointer<QQuickItem> listClosing(list);
    details->showChunks();
    ASSERT_TRUE(WaitGone(listClosing));
    EXPECT_EQ(window.model->statusText().toStdString(), CDlg_map_details::kOutlinesShown);

    struct Outline {
        std::string title;
        QColor colour;
        bool operator==(const Outline&) const = default;
    };
    std::vector<Outline> outlines;
    for (const auto& track : TrackManager().Tracks()) {
        EXPECT_TRUE(track->chunkOutline);
        EXPECT_TRUE(track->doNotSync);
        // Asserted because front() on an empty list of sections would be undefined. An outline has
        // five points whether its run is one chunk long or two.
        ASSERT_EQ(track->Sections().size(), 1u);
        EXPECT_EQ(track->Sections().front()->Count(), 5);
        outlines.push_back({ track->name, track->colour });
    }
    const QColor green(0, 200, 0, 255);
    const QColor blue(0, 0, 200, 255);
    // Six chunks give four outlines. In row 0 the partial chunk splits the complete ones into two
    // runs of one; in row 1 two neighbours join into a single run and the absent chunk gives
    // nothing. The order counts too: the blue outline comes after all the green ones, although its
    // chunk is in row 0.
    EXPECT_EQ(outlines,
        (std::vector<Outline> { { "Chunk info", green }, { "Chunk info", green }, { "Chunk info", green },
            { "Chunk info: partly downloaded", blue } }))
        << "a run in row 0 on each side of the partial chunk, one run in row 1";
    RunDoneButtonAction();
    EXPECT_TRUE(TrackManager().Tracks().empty());
    EXPECT_TRUE(WaitUntil([&] { return window.model->statusText().isEmpty(); }));
}
