/*
 * Runs the elevation store against a loopback web server that serves, holds, resets or withholds
 * terrain tiles. A lookup answers at once with the zoom it could use, or 0, and starts downloads
 * for what is missing; arrivals are announced later through a listener, and the tests then ask
 * again. Served heights form a plane, so the right answer can be worked out for each position.
 * Downloads and announcements need the Qt event loop, which runs only inside the waiting helpers.
 * The cache folder, endpoint, clocks and download switch outlive a test, so the fixture sets or
 * restores them around each one.
 */
#include "core/geo/ElevationData.h"

#include "core/channels/Listener.h"
#include "core/clock/ProgramClock.h"
#include "core/files/PathUtils.h"
#include "core/geo/NoValue.h"
#include "core/geo/TerrainTiles.h"
#include "core/web/AutomaticDownload.h"
#include "core/web/Endpoints.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"

#include "standin/LoopbackHttpServer.h"
#include "tests/core/geo/TerrainTileImages.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>

namespace {

using ostrel::test::FileExists;
using ostrel::test::KeysAround;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::ReadFile;
using ostrel::test::SlippyPixel;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;
using ostrel::test::WorldSize;
using ostrel::test::WriteFile;
using Fault = LoopbackHttpServer::Fault;

constexpr double kLondonLatitude = 51.5;
constexpr double kLondonLongitude = -0.1;
// The zoom 12 tile holding that position, as zoom, column and row: (180 - 0.1) / 360 * 4096 =
// 2046.86, so the column is 2046.
const std::string kLondonTile = "/terrarium/12/2046/1362.png";
// Float heights near 10,000 m carry about 1 mm.
constexpr double kTolerance = 2e-3;

// Heights of the served tiles: a plane over the world pixels of each zoom,
// so that bilinear interpolation gives it back exactly, in steps of 1/256 m
// as the encoding holds them.
double PlaneHeight(double x, double y)
{
    // One pixel east adds 2/256 m and one pixel south 1/256 m, so at whole pixels the encoding
    // loses nothing.
    return 500.0 + x / 128.0 + y / 256.0;
}

// The plane interpolated between the four pixels around a position, the
// right-hand column taken round the antimeridian.
double ExpectedHeight(int zoom, double latitude, double longitude)
{
    double x = 0;
    double y = 0;
    SlippyPixel(zoom, latitude, longitude, x, y);
    const double ix = std::floor(x);
    const double iy = std::floor(y);
    const double fx = x - ix;
    const double fy = y - iy;
    // At zoom 12 the world is 4096 * 256 = 1048576 pixels wide, so the neighbour of pixel 1048575
    // is pixel 0 and not 1048576.
    const double right = std::fmod(ix + 1, WorldSize(zoom));
    return (PlaneHeight(ix, iy) * (1 - fx) + PlaneHeight(right, iy) * fx) * (1 - fy)
        + (PlaneHeight(ix, iy + 1) * (1 - fx) + PlaneHeight(right, iy + 1) * fx) * fy;
}

QByteArray TilePng(std::uint32_t key)
{
    return ostrel::test::TilePng(key, [](int, double x, double y) { return PlaneHeight(x, y); });
}

// Puts a tile where the store looks for its cached files. A failed ASSERT leaves only this helper,
// and the calling test goes on.
void WriteTileFile(const std::string& folder, std::uint32_t key, const QByteArray& bytes)
{
    const std::string path = folder + TerrainTilePath(key);
    ASSERT_TRUE(CreateDirectoryRecursive(GetFolder(path)));
    WriteFile(path, bytes.toStdString());
}

std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    // Hidden files are listed too, so a leftover whose name starts with a dot is not missed.
    QDirIterator entries(QString::fromStdString(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext())
        files.push_back(entries.next().toStdString());
    return files;
}

// Lets the event loop run for a while.
void RunEventsFor(int milliseconds)
{
    // The condition never holds, so the wait always lasts its full time while events are handled.
    WaitUntil([] { return false; }, milliseconds);
}

// Seconds added to the real clock. It matters only while ShiftedClock is installed as the clock
// source, which TearDown undoes.
double g_clockShift = 0;
double ShiftedClock()
{
    return NowSeconds() + g_clockShift;
}

// Counts the publications and passes each one on. The count goes up first, so the callback already
// sees its own publication counted, and it may ask the store again from inside the update.
class Publications final : public Listener<MZElevationData> {
public:
    ~Publications() = default;
    void OnUpdate(MZElevationData& store) override
    {
        ++count;
        if (onUpdate)
            onUpdate(store);
    }

    int count = 0;
    std::function<void(MZElevationData&)> onUpdate;
};

class ElevationDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tiles cached by an earlier test would answer lookups that are meant to miss.
        ASSERT_TRUE(DeleteRecursive(Folder()));
        // Must be set before a store sends its first request, so that the request goes to this
        // fixture's own server.
        SetEndpoint(WebService::TerrainTiles, WebEndpoint { false, LoopbackHttpServer::Host(), m_server.Port() });
    }

    void TearDown() override
    {
        // These settings hold for the whole process. GoogleTest calls TearDown after a failed
        // ASSERT in the test body too, so the next test starts from the defaults.
        SetMonotonicClockSource(nullptr);
        SetProgramClockOffset(0.0);
        SetAutomaticDownload(true);
    }

    // Serves only the zooms from one to the other. A zoom left out is a missing tile, which is how
    // the tests force a coarser answer.
    void ServeAround(double latitude, double longitude, int from, int to)
    {
        for (const std::uint32_t key : KeysAround(latitude, longitude, from, to))
            m_server.AddFile(TerrainTilePath(key), TilePng(key));
    }

    // Holds every tile around London, asks the store there and waits until
    // its five downloads are held.
    void StartFiveHeldDownloads(MZElevationData& store)
    {
        ServeAround(kLondonLatitude, kLondonLongitude, 1, 12);
        // The holds are in place before the first lookup, or a quick reply could slip through and
        // free a download slot.
        for (const std::uint32_t key : KeysAround(kLondonLatitude, kLondonLongitude, 1, 12))
            m_server.SetFault(TerrainTilePath(key), Fault::Hold);
        float height = 0;
        store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12);
        // A failure here ends only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop as well.
        ASSERT_TRUE(WaitUntil([&] { return m_server.HeldCount() == 5; }));
    }

    // After each publication the store is asked again at London, as its
    // users do; the answer is kept.
    void AskAgainAtLondon(int wantedZoom = 12)
    {
        m_publications.onUpdate = [this, wantedZoom](MZElevationData& store) {
            m_answeredZoom = store.GetElevation(kLondonLatitude, kLondonLongitude, m_answered, wantedZoom);
        };
    }

    std::string Folder() const { return GetAppDataPath("elev"); }

    LoopbackHttpServer m_server;
    Publications m_publications;
    // -1 until a publication has led to an answer, which keeps that state apart from 0, the
    // store's own answer for no height.
    int m_answeredZoom = -1;
    float m_answered = 0;
};

TEST_F(ElevationDataTest, TheFirstLookupAsksForTheTileAndThePublicationBringsIt)
{
    ServeAround(kLondonLatitude, kLondonLongitude, 1, 12);
    MZElevationData store(Folder());
    float height = 0;
    // The tile can arrive only once events run, so the first answer has to be 0 with the height
    // set to kNoHeight.
    EXPECT_EQ(store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12), 0);
    EXPECT_EQ(height, kNoHeight);

    AskAgainAtLondon();
    ASSERT_TRUE(WaitUntil([&] { return m_answeredZoom == 12; }));
    EXPECT_NEAR(m_answered, ExpectedHeight(12, kLondonLatitude, kLondonLongitude), kTolerance);
    EXPECT_EQ(m_server.RequestsFor(kLondonTile).size(), 1u);
    EXPECT_TRUE(FileExists(Folder() + kLondonTile));
}

TEST_F(ElevationDataTest, AMissingTileFallsBackToTheNextCoarserZoomAndIsNotAskedForAgain)
{
    ServeAround(kLondonLatitude, kLondonLongitude, 1, 11);
    MZElevationData store(Folder());
    float height = 0;
    EXPECT_EQ(store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12), 0);

    AskAgainAtLondon();
    ASSERT_TRUE(WaitUntil([&] { return m_answeredZoom == 11; }));
    EXPECT_NEAR(m_answered, ExpectedHeight(11, kLondonLatitude, kLondonLongitude), kTolerance);
    // Each of these lookups wants zoom 12 again and could start another request; the pause after
    // them gives one time to reach the server.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12), 11);
    RunEventsFor(200);
    EXPECT_EQ(m_server.RequestsFor(kLondonTile).size(), 1u) << "a failed tile waits for its retry time";
}

TEST_F(ElevationDataTest, ANewStoreReadsTheCachedFilesWithoutAsking)
{
    ServeAround(kLondonLatitude, kLondonLongitude, 12, 12);
    // Only zoom 12 is served, but the store asks for the coarser zooms as well. The wait below is
    // for that full number, so that no late request blurs the count taken afterwards.
    const std::size_t tilesToAsk = KeysAround(kLondonLatitude, kLondonLongitude, 1, 12).size();
    {
        MZElevationData first(Folder());
        float height = 0;
        first.GetElevation(kLondonLatitude, kLondonLongitude, height, 12);
        AskAgainAtLondon();
        ASSERT_TRUE(WaitUntil([&] { return m_answeredZoom == 12 && m_server.Requests().size() == tilesToAsk; }));
    }
    const std::size_t asked = m_server.Requests().size();

    ASSERT_EQ(MZElevationData::Shared(), nullptr);
    MZElevationData& shared = MZElevationData::CreateShared();
    EXPECT_EQ(&MZElevationData::CreateShared(), &shared);
    EXPECT_EQ(shared.CacheFolder(), Folder());
    float height = 0;
    // The first store is gone and no event has run, so zoom 12 at the first call can come only
    // from reading the file within the lookup.
    EXPECT_EQ(shared.GetElevation(kLondonLatitude, kLondonLongitude, height, 12), 12);
    EXPECT_NEAR(height, ExpectedHeight(12, kLondonLatitude, kLondonLongitude), kTolerance);

    SetAutomaticDownload(false);
    // No tile is cached for this position, so with downloads switched off the answer is 0 and the
    // server must see nothing new.
    EXPECT_EQ(shared.GetElevation(10, 10, height, 12), 0);
    RunEventsFor(200);
    EXPECT_EQ(m_server.Requests().size(), asked);
    MZElevationData::DestroyShared();
    EXPECT_EQ(MZElevationData::Shared(), nullptr);
}

TEST_F(ElevationDataTest, TheLeastRecentlyUsedTileMakesRoomForTheHundredAndFirst)
{
    SetAutomaticDownload(false);
    const int row = 1362;
    // One picture serves for the 101 files, because this test looks only at the zoom returned and
    // not at heights.
    const QByteArray png = TilePng(TerrainTileKey(12, 0, row));
    std::vector<std::pair<double, double>> centres;
    for (int column = 1000; column <= 1100; ++column) {
        WriteTileFile(Folder(), TerrainTileKey(12, column, row), png);
        // The middle of the tile as a fraction of the world: for column 1000, 256128 / 1048576 =
        // 0.2443, which is longitude -92.07. The latitude is the inverse Mercator formula. From
        // the middle, the four pixels used lie within the one tile.
        const double x = (column * 256 + 128) / WorldSize(12);
        const double y = (row * 256 + 128) / WorldSize(12);
        centres.emplace_back(
            std::atan(std::sinh(std::numbers::pi * (1 - 2 * y))) * 180 / std::numbers::pi, x * 360 - 180);
    }
    MZElevationData store(Folder());
    float height = 0;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(store.GetElevation(centres[i].first, centres[i].second, height, 12), 12) << i;
    // This second use makes tile 1 the oldest, so tile 1 and not tile 0 has to go when the next
    // line loads the 101st.
    EXPECT_EQ(store.GetElevation(centres[0].first, centres[0].second, height, 12), 12) << "first is now most recent";
    ASSERT_EQ(store.GetElevation(centres[100].first, centres[100].second, height, 12), 12);
    EXPECT_EQ(store.TileCount(), 100u);

    // With the files gone, only the tiles in memory answer.
    for (const std::string& file : FilesUnder(Folder()))
        ASSERT_TRUE(DeleteRecursive(file));
    // With downloads off, no file left and no coarser tile ever written, 0 shows that the tile is
    // no longer in memory.
    EXPECT_EQ(store.GetElevation(centres[1].first, centres[1].second, height, 12), 0) << "evicted";
    for (const int i : { 0, 2, 50, 99, 100 })
        EXPECT_EQ(store.GetElevation(centres[i].first, centres[i].second, height, 12), 12) << i;
}

TEST_F(ElevationDataTest, ASixthTileWaitsWhileFiveDownloadsRun)
{
    MZElevationData store(Folder());
    ASSERT_NO_FATAL_FAILURE(StartFiveHeldDownloads(store));
    float height = 0;
    // Asking again while five downloads are held must not start a sixth.
    store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12);
    RunEventsFor(200);
    ASSERT_EQ(m_server.Requests().size(), 5u);

    // Begins with the keys the store wants and loses those already requested, which leaves the
    // ones still waiting. The set is sorted, so its first element is the lowest.
    std::set<std::uint32_t> waiting = KeysAround(kLondonLatitude, kLondonLongitude, 1, 12);
    for (const auto& request : m_server.Requests()) {
        for (const std::uint32_t key : waiting) {
            if (TerrainTilePath(key) == request.path) {
                waiting.erase(key);
                // Erasing invalidates the loop's own iterator, so the loop has to end here.
                break;
            }
        }
    }
    m_server.ReleaseHeld(kLondonTile);
    ASSERT_TRUE(WaitUntil([&] { return m_server.Requests().size() == 6; }));
    EXPECT_EQ(m_server.Requests()[5].path, TerrainTilePath(*waiting.begin())) << "the lowest waiting key is next";
    RunEventsFor(100);
    EXPECT_EQ(m_server.Requests().size(), 6u);
    // The sixth request is held as well and takes the slot that was freed, so the count is back at
    // five.
    EXPECT_EQ(m_server.HeldCount(), 5u);
}

TEST_F(ElevationDataTest, ArrivalsWithinTheDelayArePublishedOnceWithoutPostponing)
{
    // A long delay and a wide gap, so that a loaded machine cannot blur the
    // difference between one publication on time and a postponed one.
    constexpr int kDelayMs = 2000;
    constexpr int kGapMs = 1000;
    MZElevationData store(Folder(), kDelayMs);
    ASSERT_NO_FATAL_FAILURE(StartFiveHeldDownloads(store));
    float height = 0;

    m_server.ReleaseHeld(kLondonTile);
    // The store answers from a tile as soon as it has arrived, before it is published, so polling
    // it marks the start of the delay.
    ASSERT_TRUE(WaitUntil([&] { return store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12) == 12; }));
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    qint64 publishedAfter = 0;
    m_publications.onUpdate = [&](MZElevationData&) { publishedAfter = sinceFirst.elapsed(); };
    RunEventsFor(kGapMs);
    m_server.ReleaseHeld("/terrarium/11/1023/681.png");
    // Zoom 11 is asked for by name because a lookup at zoom 12 would go on answering 12 and would
    // not show the second arrival.
    ASSERT_TRUE(WaitUntil([&] { return store.GetElevation(kLondonLatitude, kLondonLongitude, height, 11) == 11; }));
    ASSERT_LT(sinceFirst.elapsed(), kDelayMs) << "the second tile came too late to test";
    EXPECT_EQ(m_publications.count, 0);

    ASSERT_TRUE(WaitUntil([&] { return m_publications.count > 0; }));
    // Another full delay, long enough for a second publication set off by the later arrival to
    // appear.
    RunEventsFor(kDelayMs);
    EXPECT_EQ(m_publications.count, 1);
    // One on time comes about 2000 ms after the first arrival. One postponed by the second would
    // come at 1000 + 2000 = 3000 ms or later, so 2500 tells them apart.
    EXPECT_LT(publishedAfter, kDelayMs + kGapMs / 2) << "the second arrival must not postpone it";
}

TEST_F(ElevationDataTest, AnHtmlPageIsKeptOnceAsBadAndTheSecondIsDeletedForGood)
{
    ServeAround(kLondonLatitude, kLondonLongitude, 1, 11);
    const std::string page = "<html><body>Service unavailable</body></html>";
    m_server.AddFile(kLondonTile, QByteArray::fromStdString(page));
    MZElevationData store(Folder());
    float height = 0;
    store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12);
    AskAgainAtLondon();
    // Two requests are expected: the first page is set aside as ".bad" and the tile is asked for
    // again, and the second page ends the attempts.
    ASSERT_TRUE(WaitUntil([&] { return m_answeredZoom == 11 && m_server.RequestsFor(kLondonTile).size() == 2; }));
    RunEventsFor(300);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12), 11);
    // Time for a third request to show itself, should one of the lookups above have started it.
    RunEventsFor(200);

    EXPECT_EQ(m_server.RequestsFor(kLondonTile).size(), 2u);
    EXPECT_FALSE(FileExists(Folder() + kLondonTile));
    EXPECT_EQ(ReadFile(Folder() + kLondonTile + ".bad"), page);
}

TEST_F(ElevationDataTest, ABadCachedFileIsSetAsideAndFetchedAgain)
{
    ServeAround(kLondonLatitude, kLondonLongitude, 12, 12);
    WriteTileFile(Folder(), TerrainTileKey(12, 2046, 1362), "not a picture");
    MZElevationData store(Folder());
    float height = 0;
    EXPECT_EQ(store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12), 0);
    // Checked without running events, so the file must have been set aside during the lookup
    // itself.
    EXPECT_EQ(ReadFile(Folder() + kLondonTile + ".bad"), "not a picture");

    AskAgainAtLondon();
    ASSERT_TRUE(WaitUntil([&] { return m_answeredZoom == 12; }));
    EXPECT_NEAR(m_answered, ExpectedHeight(12, kLondonLatitude, kLondonLongitude), kTolerance);
}

// Five minutes of real time: the program clock following GPS time back an
// hour does not hold the retry off.
TEST_F(ElevationDataTest, AFailedDownloadIsTriedAgainAfterFiveMinutes)
{
    // Lets the test step over the retry time without waiting for it.
    SetMonotonicClockSource(&ShiftedClock);
    ServeAround(kLondonLatitude, kLondonLongitude, 1, 12);
    m_server.SetFault(kLondonTile, Fault::Reset);
    MZElevationData store(Folder());
    float height = 0;
    store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12);
    AskAgainAtLondon();
    ASSERT_TRUE(WaitUntil([&] { return m_answeredZoom == 11 && !m_server.RequestsFor(kLondonTile).empty(); }));
    RunEventsFor(200);
    // The network library sends a request once more itself after a reset.
    const std::size_t asked = m_server.RequestsFor(kLondonTile).size();
    // From here on the server would deliver the tile, so if no request comes, it is the store that
    // is holding back.
    m_server.SetFault(kLondonTile, Fault::None);

    // One second short of the retry time: the coarser answer stays and no request goes out.
    g_clockShift = MZElevationData::kRetryAfterSeconds - 1;
    EXPECT_EQ(store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12), 11);
    RunEventsFor(200);
    EXPECT_EQ(m_server.RequestsFor(kLondonTile).size(), asked);

    g_clockShift = MZElevationData::kRetryAfterSeconds + 1;
    // By the program clock the failure now lies in the future, so a retry measured with it would
    // not be due for about another hour.
    SetProgramClockOffset(-3600.0);
    // Still 11, because this lookup only starts the download; zoom 12 comes with the publication
    // after it.
    EXPECT_EQ(store.GetElevation(kLondonLatitude, kLondonLongitude, height, 12), 11);
    ASSERT_TRUE(WaitUntil([&] { return m_answeredZoom == 12; }));
    EXPECT_NEAR(m_answered, ExpectedHeight(12, kLondonLatitude, kLondonLongitude), kTolerance);
    EXPECT_EQ(m_server.RequestsFor(kLondonTile).size(), asked + 1);
}

TEST_F(ElevationDataTest, PixelsEastOfTheLastColumnComeFromColumnZero)
{
    SetAutomaticDownload(false);
    const double latitude = 10;
    double x = 0;
    double y = 0;
    SlippyPixel(12, latitude, 0, x, y);
    // Dividing the pixel row by the tile size of 256 gives the tile row for this latitude.
    const int row = static_cast<int>(y) / 256;
    for (const int column : { 0, 4095 })
        WriteTileFile(Folder(), TerrainTileKey(12, column, row), TilePng(TerrainTileKey(12, column, row)));
    TerrainWorldPixel(12, latitude, 179.9999, x, y);
    // 0.0001 degrees are 0.29 pixels, so the position lies between the last pixel, 1048575, and
    // pixel 0 across the antimeridian.
    EXPECT_NEAR(x, 1048575.71, 0.01);

    struct Case {
        double longitude;
        double same; // the longitude the answer is for
    };
    // 539.9999 and -180.0001 are 179.9999 one turn further east and west, so they must give the
    // same height.
    const Case cases[] = {
        { 179.9999, 179.9999 }, // right-hand neighbour in column 0
        { 179.999, 179.999 }, // neighbour still in column 4095
        { 539.9999, 179.9999 },
        { -180.0001, 179.9999 },
        { -180, -180 },
        { -179.9999, -179.9999 },
    };
    MZElevationData store(Folder());
    for (const Case& c : cases) {
        float height = 0;
        ASSERT_EQ(store.GetElevation(latitude, c.longitude, height, 12), 12) << c.longitude;
        // The plane drops by 1048576 / 128 = 8192 m from the last column to column 0, so a
        // neighbour taken from the wrong side is off by thousands of metres near the edge.
        EXPECT_NEAR(height, ExpectedHeight(12, latitude, c.same), kTolerance) << c.longitude;
    }
}

TEST_F(ElevationDataTest, DestroyingTheStoreWithRepliesHeldLeavesNothingBehind)
{
    auto store = std::make_unique<MZElevationData>(Folder());
    ASSERT_NO_FATAL_FAILURE(StartFiveHeldDownloads(*store));

    // The store goes first and the replies are let go afterwards, so they arrive for an owner that
    // no longer exists.
    store.reset();
    m_server.ReleaseHeld();
    RunEventsFor(300);
    EXPECT_EQ(m_publications.count, 0);
    // The folder must hold no file at all, neither a finished tile nor a partly written one.
    EXPECT_EQ(FilesUnder(Folder()), std::vector<std::string>());
}

} // namespace
