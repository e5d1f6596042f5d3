/*
 * Runs the program's whole start and shutdown and checks what they read, show and write. Most
 * tests first put files into the app data folder or set process-wide state, then call
 * RunMainWindowWith, whose callback gets the live window, samples state while the program runs and
 * ends the run, mostly by closing the window. The checks after that call read back what the exit
 * saved: settings, own-ship state, layout, marks and routes. Managers, units and installed
 * handlers are shared by the whole process, so the order of preparing, running and checking
 * matters in each test.
 */
#include "app/Startup.h"

#include "app/FileImport.h"
#include "app/VeltropeAppModel.h"
#include "charts/drawing/DrawingHelpers.h"
#include "charts/maplist/ChartList.h"
#include "charts/view/QuickChartView.h"
#include "core/clock/ProgramClock.h"
#include "core/files/FileUtils.h"
#include "core/geo/ElevationData.h"
#include "core/geo/GeoNameDatabase.h"
#include "core/geo/NoValue.h"
#include "core/geometry/Bounds.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "core/units/Units.h"
#include "displayviews/ArrangementSet.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/KeepAwake.h"
#include "shell/MessageBoxes.h"
#include "shell/StatusText.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/app/RecordingTool.h"
#include "tests/charts/MapListFixtures.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/overlays/base/BareOverlayView.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>

namespace {

using Arguments = std::vector<std::string>;
using ostrel::test::RunMainWindowWith;

// The last `-profile` that has a value wins and each pair is taken out of the kept arguments. The
// match is case sensitive, so `-Profile` stays as an ordinary argument, and a `-profile` at the
// end without a value is dropped and leaves "default".
TEST(ParseCommandLine, TakesTheProfileAndKeepsEveryOtherArgument)
{
    struct Case {
        QStringList arguments;
        std::string profile;
        Arguments kept;
    };
    const Case cases[] = {
        { { "ostrel" }, "default", { "ostrel" } },
        { { "ostrel", "-profile", "boat", "chart.vtc" }, "boat", { "ostrel", "chart.vtc" } },
        { { "ostrel", "a.gpx", "-profile" }, "default", { "ostrel", "a.gpx" } },
        { { "ostrel", "-profile", "one", "-profile", "two" }, "two", { "ostrel" } },
        { { "ostrel", "-Profile", "x" }, "default", { "ostrel", "-Profile", "x" } },
        { { "ostrel", "veltrope://view?lat=1", "-profile", "hike" }, "hike", { "ostrel", "veltrope://view?lat=1" } },
    };
    for (const Case& c : cases) {
        const CommandLine commandLine = ParseCommandLine(c.arguments);
        EXPECT_EQ(commandLine.profile, c.profile) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(commandLine.keptArguments, c.kept) << c.arguments.join(' ').toStdString();
    }
}

// A settings section with one number. The name given to the base class becomes the prefix of the
// key, so the value stands in the settings file as `CStartupTestSection:opened`.
class WindowSizeSection : public PersistantData {
public:
    WindowSizeSection()
        : PersistantData("CStartupTestSection")
    { }
    // One function serves both directions: the tests see `opened` filled from the file at start
    // and written from it at exit.
    void Transfer() override { TransferInt("opened", opened); }
    std::int32_t opened = 0;
};

TEST(Startup, OpensTheMaterialMainWindowAndSavesSettingsOnClose)
{
    // The section has to exist before the run, so that the load at start can fill it.
    WindowSizeSection section;
    const std::string settingsFile = GetAppDataPath() + "/veltrope.ini";
    // The second line belongs to no section of this test; it shows that saving keeps keys nobody
    // has claimed.
    ostrel::test::WriteFile(settingsFile, "CStartupTestSection:opened=0x4\nOther:key=kept\n");

    QString title;
    const int result = RunMainWindowWith([&](QQuickWindow* window) {
        title = window->title();
        EXPECT_NE(window->findChild<QObject*>("dlgParent"), nullptr);
        EXPECT_EQ(section.opened, 4) << "settings are loaded before the window";
        // The loaded 4 becomes 5, which the file must hold as "0x5". The field is a plain integer,
        // so writing it tells nobody; MarkChanged does that.
        ++section.opened;
        section.MarkChanged();
        window->close();
    });

    EXPECT_EQ(result, 0);
    EXPECT_EQ(title, "Ostrel");
    EXPECT_EQ(QQuickStyle::name(), "Material");
    KeyValueFile saved;
    ASSERT_TRUE(saved.Load(settingsFile));
    EXPECT_EQ(saved.GetString("CStartupTestSection:opened"), "0x5");
    EXPECT_EQ(saved.GetString("Other:key"), "kept");
}

TEST(Startup, TheMainWindowsPixelRatioBecomesTheProgramsRatio)
{
    // Starts from a ratio the window is not expected to have, so that the equality below can only
    // come from the start having set it.
    SetDevicePixelRatio(0.5);
    double windowRatio = 0.0;
    RunMainWindowWith([&](QQuickWindow* window) {
        windowRatio = window->devicePixelRatio();
        window->close();
    });
    EXPECT_GT(windowRatio, 0.0);
    EXPECT_EQ(DevicePixelRatio(), windowRatio);
}

TEST(Startup, ATerminationSignalEndsTheLoopAndSavesSettings)
{
    WindowSizeSection section;
    int width = 0;
    const int result = RunMainWindowWith([&](QQuickWindow* window) {
        width = window->width();
        section.opened = 7;
        section.MarkChanged();
        // The callback does not close the window: the signal alone has to end the loop. The
        // handler runs before raise returns, and without one the default action would end the
        // whole test process here.
        raise(SIGTERM);
    });
    EXPECT_EQ(result, 0);
    KeyValueFile saved;
    ASSERT_TRUE(saved.Load(GetAppDataPath() + "/veltrope.ini"));
    EXPECT_EQ(saved.GetString("CStartupTestSection:opened"), "0x7");
    EXPECT_GT(width, 0);
    EXPECT_EQ(QSettings().value(QStringLiteral("w")).toInt(), width) << "the window closed and kept its place";
}

TEST(Startup, FixesLeaveTheMagneticVariationAloneWhileAChartToolIsActive)
{
    RunMainWindowWith([](QQuickWindow* window) {
        using namespace ostrel::test;
        // Both coordinates start as invalid, so that any fix that gets through shows up as a valid
        // latitude.
        CUnits& units = *g_units;
        units.variationLatitude = kNoCoordinate;
        units.variationLongitude = kNoCoordinate;
        // The program clock's time, which the fixes then carry as theirs.
        const double time = std::floor(ProgramClockNow());
        const BareOverlayView view;
        COverlayTool::Activate(std::make_unique<RecordingTool>(view));
        Feed(RMCLine(time, 20.0, 30.0, 5.0, 90.0));
        EXPECT_FALSE(IsValidCoordinate(units.variationLatitude)) << "a tool is active";
        COverlayTool::EndActiveTool();
        // The same position as before, two seconds later. Apart from the time only the ended tool
        // differs, so the tool is what held back the first fix.
        Feed(RMCLine(time + 2.0, 20.0, 30.0, 5.0, 90.0));
        EXPECT_NEAR(units.variationLatitude, 20.0, 1e-6) << "no tool";
        window->close();
    });
}

const std::string kOwnShipFixture = std::string(OSTREL_TEST_DATA_DIR) + "/ownship/gpsdata.vttf";

TEST(Startup, TheOwnShipStateIsReadAfterTheSettingsAndWrittenAtExit)
{
    const std::string file = GetAppDataPath() + "/gpsdata.vttf";
    const std::string stored = ostrel::test::ReadFile(kOwnShipFixture);
    // A missing fixture would read as empty text and make the comparison at the end meaningless,
    // so the test stops here.
    ASSERT_FALSE(stored.empty());
    ostrel::test::WriteFile(file, stored);

    double odometer = 0.0;
    bool terrainStore = false;
    RunMainWindowWith([&](QQuickWindow* window) {
        odometer = OwnShip().Odometer();
        terrainStore = MZElevationData::Shared() != nullptr;
        window->close();
    });
    // 12345.5 has an exact binary form, so a plain comparison of doubles is enough.
    EXPECT_EQ(odometer, 12345.5);
    EXPECT_TRUE(terrainStore) << "the stored altitude mode uses the terrain store";
    EXPECT_EQ(ostrel::test::ReadFile(file), stored) << "written back as read";
}

TEST(Startup, ADamagedOwnShipFileLeavesTheDefaultsAndIsReplacedAtExit)
{
    const std::string file = GetAppDataPath() + "/gpsdata.vttf";
    ostrel::test::WriteFile(file, "not an object file");
    // Starts at -1 so that the 0.0 expected below must have been read from the own ship during the
    // run.
    double odometer = -1.0;
    RunMainWindowWith([&](QQuickWindow* window) {
        odometer = OwnShip().Odometer();
        window->close();
    });
    EXPECT_EQ(odometer, 0.0);
    // The damaged text could not load, so a successful load shows that the exit wrote a proper
    // file in its place.
    EXPECT_TRUE(OwnShip().LoadPath(file, {}, COverlayGPSPosition::kFileTypeId));
}

TEST(Startup, KeepAwakeTakesTheScreenSettingFromTheOwnShip)
{
    ostrel::test::WriteFile(GetAppDataPath() + "/veltrope.ini", "COverlayGPSPosition:screen_keep_alive=1\n");
    // Ignores each request, so the run asks nothing of the platform; the test looks at the flags
    // UpdateKeepAwake returns instead.
    class Silent final : public KeepAwakeBackend {
    public:
        void Apply(bool, bool) override { }
    };
    SetKeepAwakeBackend(std::make_unique<Silent>());
    std::uint32_t flags = 0;
    RunMainWindowWith([&](QQuickWindow* window) {
        flags = UpdateKeepAwake();
        window->close();
    });
    // The settings file names only the screen, yet the system flag is expected along with the
    // display flag.
    EXPECT_EQ(flags, KeepAwakeContinuous | KeepAwakeSystem | KeepAwakeDisplay);
}

TEST(Startup, RecordingInTheBackgroundKeepsTheComputerAwakeFromItsStart)
{
    ostrel::test::WriteFile(GetAppDataPath() + "/veltrope.ini", "COverlayGPSPosition:record_in_background_mode=1\n");
    // Notes the system half of each request in a vector that the test owns. It holds only a
    // reference, so the backend must be gone before that vector is.
    class Recorded final : public KeepAwakeBackend {
    public:
        explicit Recorded(std::vector<bool>& systemAwake)
            : m_systemAwake(systemAwake)
        { }
        void Apply(bool keepSystemAwake, bool) override { m_systemAwake.push_back(keepSystemAwake); }

    private:
        std::vector<bool>& m_systemAwake;
    };
    std::vector<bool> systemAwake;
    SetKeepAwakeBackend(std::make_unique<Recorded>(systemAwake));
    RunMainWindowWith([&](QQuickWindow* window) {
        // Forgets the requests made during the start, so that only the two from starting and
        // stopping the recording remain: true, then false.
        systemAwake.clear();
        TrackManager().StartNewTrack();
        TrackManager().StopRecording();
        window->close();
    });
    // Takes the recorder out while the vector it refers to still exists.
    SetKeepAwakeBackend(nullptr);
    EXPECT_EQ(systemAwake, (std::vector<bool> { true, false }));
}

TEST(Startup, AFirstRunTakesTheDefaultLayoutAndAnUnreadableOneIsKeptAside)
{
    const std::string layout = CDisplayViewArrangementSet::LayoutPath();
    const std::string builtin = ostrel::test::ReadFile(GetBuiltinPath("default_page_layout", "pstf"));
    ASSERT_FALSE(builtin.empty());
    // The first half is about a first run, which it is only as long as no layout file exists yet.
    ASSERT_FALSE(ostrel::test::FileExists(layout));
    RunMainWindowWith([](QQuickWindow* window) { window->close(); });
    EXPECT_EQ(ostrel::test::ReadFile(layout), builtin);
    EXPECT_EQ(ostrel::test::ReadFile(CDisplayViewArrangementSet::CurrentPagePath()).size(), 20u);

    // The explicit length of 18 covers the four leading bytes, the 13 characters of text and the
    // literal's closing zero byte, so the copy kept aside is compared down to that zero.
    const std::string damaged("\x49\xF2\xAC\x73 not a layout", 18);
    ostrel::test::WriteFile(layout, damaged);
    RunMainWindowWith([](QQuickWindow* window) { window->close(); });
    // The unreadable file moves to a name of its own with its bytes unchanged, and the builtin
    // layout takes its place.
    EXPECT_EQ(ostrel::test::ReadFile(layout + ".unreadable"), damaged);
    EXPECT_EQ(ostrel::test::ReadFile(layout), builtin);
}

TEST(Startup, QtQuickRendersOnTheUserInterfaceThreadWhateverTheEnvironmentSays)
{
    // Asks for the threaded loop, the opposite of what is expected, so that "basic" in the
    // callback shows the start overriding the environment. Qt Quick's basic loop renders on the
    // user interface thread.
    qputenv("QSG_RENDER_LOOP", "threaded");
    QByteArray loop;
    RunMainWindowWith([&](QQuickWindow* window) {
        loop = qgetenv("QSG_RENDER_LOOP");
        window->close();
    });
    EXPECT_EQ(loop, "basic");
}

// Qt takes a plain function pointer as message handler, so the lambda that logs cannot capture a
// vector. A static one behind a function gives the handler and the test the same lines.
std::vector<std::string>& LoggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

TEST(Startup, ListsTheInstalledMapsAndLogsTheScan)
{
    charttest::WriteMap(charttest::Map(GetAppDataPath() + "/maps/harbour.vtc", 52, 4, 0.5, "Harbour"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { LoggedLines().push_back(text.toStdString()); });
    RunMainWindowWith([](QQuickWindow* window) { window->close(); });
    // Puts the earlier handler back straight after the run, so that later tests do not log into
    // the static lines.
    qInstallMessageHandler(previous);

    // The map of the data folder, and the sample chart, copied with its
    // licence into the builtin folder.
    const CChartList* maps = CChartList::Instance();
    ASSERT_NE(maps, nullptr);
    ASSERT_EQ(maps->Count(), 2u);
    std::vector<std::string> names { maps->Entry(0).name, maps->Entry(1).name };
    // Sorted because the test does not depend on the order in which the scan lists the maps.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Harbour", "IJsselmeer" }));
    EXPECT_TRUE(PathExists(GetBuiltinDataPath() + "/ijsselmeer.vtc"));
    EXPECT_TRUE(PathExists(GetBuiltinDataPath() + "/ijsselmeer.LICENSE"));
    // Its place names beside it, as the search opens them.
    CGeoNameDatabase places;
    ASSERT_TRUE(places.Open(GetBuiltinDataPath() + "/ijsselmeer.vtq"));
    GeoNameEntry urk;
    // The query is in capitals while the stored name is "Urk", so the search has to ignore case.
    places.FindNext(urk, -1, "URK");
    ASSERT_TRUE(urk);
    EXPECT_EQ(places.Name(urk), "Urk");
    // rfind with position 0 matches only at the start of a line, which checks the count and leaves
    // open what follows "found in ".
    const auto logged = std::find_if(LoggedLines().begin(), LoggedLines().end(),
        [](const std::string& line) { return line.rfind("Installed maps: 2 found in ", 0) == 0; });
    EXPECT_NE(logged, LoggedLines().end());
}

// Whether the main window shows a page yet.
bool ThePageShows()
{
    // Call this only while the main window runs: the model itself must exist, whereas the page
    // item and its page may still be null.
    const CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    return model->CurrentPageItem() && model->CurrentPageItem()->Page();
}

TEST(Startup, TheWindowGetsItsIconAndOpensTheKeptArgumentsOnceThePageShowsWhileTheEngineIsPublished)
{
    ostrel::test::LogCapture log;
    const std::string chartFile = GetAppDataPath() + "/maps/harbour.vtc";
    charttest::WriteMap(charttest::Map(chartFile, 52, 4, 0.5, "Harbour"));
    CommandLine commandLine;
    // The first entry is the program's own path, which must not be opened. No harbour.gpx is
    // created here; the test only looks for its name in the log.
    commandLine.keptArguments = { "/usr/bin/ostrel", "harbour.gpx", chartFile };
    bool iconSet = false;
    std::string chartShown;
    QObject* engineRoot = nullptr;
    QQuickWindow* shown = nullptr;
    bool openedBeforeThePageShowed = false;
    RunMainWindowWith(
        [&](QQuickWindow* window) {
            // Kept for its address alone: the comparison after the run does not touch the window,
            // which may be gone by then.
            shown = window;
            iconSet = !window->icon().isNull();
            engineRoot = ApplicationEngine() ? ApplicationEngine()->rootObjects().value(0) : nullptr;
            // The arguments wait for the first page, where charts open.
            const auto pageShown = ThePageShows;
            // Becomes true only when the file was logged although no page shows yet. If the page
            // is already there as the callback starts, nothing can be said about the order and the
            // flag stays false.
            openedBeforeThePageShowed = !pageShown() && log.Contains(": harbour.gpx");
            EXPECT_TRUE(ostrel::test::WaitUntil(pageShown));
            // The chart of the default layout's page.
            if (const CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false))
                chartShown = chart->View()->GetCurrentMapPath();
            window->close();
        },
        commandLine);
    EXPECT_FALSE(openedBeforeThePageShowed);
    EXPECT_EQ(chartShown, chartFile);
    EXPECT_TRUE(iconSet);
    EXPECT_EQ(engineRoot, shown);
    EXPECT_EQ(ApplicationEngine(), nullptr) << "only while the window runs";
    EXPECT_TRUE(log.Contains("devicePixelRatio: 1, ldpi: "));
    EXPECT_TRUE(log.Contains(": harbour.gpx"));
    EXPECT_FALSE(log.Contains("/usr/bin/ostrel")) << "the program path is not opened";
}

TEST(Startup, AFileThatIsNoGpxFailsToImportWithAMessage)
{
    const std::string path = ostrel::test::TestHome() + "/broken.gpx";
    // The content is well-formed XML with a different root element, so the import has to reject it
    // by what it holds and not by its .gpx ending.
    ostrel::test::WriteFile(path, "<kml><trk/></kml>");
    std::vector<std::pair<std::string, std::string>> shown;
    ostrel::test::RecordedMessageBoxes recorded(
        1, [&shown](const ostrel::test::RecordedMessageBox& box) { shown.emplace_back(box.title, box.text); });
    CommandLine commandLine;
    commandLine.keptArguments = { "/usr/bin/ostrel", path };
    RunMainWindowWith(
        [](QQuickWindow* window) {
            // Files handed to the program wait for the first page.
            EXPECT_TRUE(ostrel::test::WaitUntil(ThePageShows));
            window->close();
        },
        commandLine);
    // Stops unless there was exactly one box, since the next lines index the first entry.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "GPX Import Failed");
    EXPECT_EQ(shown[0].second, "Failed to import file: " + path);
}

TEST(Startup, SavingTheUserDataReportsEveryPartThatFailed)
{
    PersistantData::LoadAll("veltrope");
    EXPECT_TRUE(SaveUserData());
    const std::string ownShipFile = GetAppDataPath() + "/gpsdata.vttf";
    std::remove(ownShipFile.c_str());
    // A folder at the file's path makes the write fail whatever rights the test runs with. The
    // file from the first, successful save has to be removed before it.
    ASSERT_TRUE(CreateDirectoryRecursive(ownShipFile)) << "a folder where the file belongs";
    ostrel::test::LogCapture log;
    EXPECT_FALSE(SaveUserData());
    EXPECT_TRUE(log.Contains("The own-ship state could not be saved"));
    // Only the failed part is reported; the false result does not mean that the settings were lost
    // too.
    EXPECT_FALSE(log.Contains("The settings could not be saved"));
}

TEST(Startup, AnImportWhoseSaveFailsSaysSoInTheStatusLine)
{
    const std::string path = ostrel::test::TestHome() + "/buoy.gpx";
    ostrel::test::WriteFile(path, "<gpx><wpt lat=\"50\" lon=\"1\"><name>Buoy</name></wpt></gpx>");
    ASSERT_TRUE(CreateDirectoryRecursive(CMarkManager::MarksFilePath())) << "a folder where the file belongs";
    std::vector<std::string> shown;
    SetStatusTextHandler([&shown](const std::string& text) { shown.push_back(text); });
    CBounds box;
    // The import itself succeeds and returns true. The failed save becomes known only through the
    // status line, possibly later, hence the wait.
    EXPECT_TRUE(ImportFileOfAnyType({}, path, box));
    EXPECT_TRUE(ostrel::test::WaitUntil(
        [&shown] { return std::ranges::find(shown, "The marks and routes could not be saved") != shown.end(); }));
    // The handler refers to the local vector, so it has to go before the vector does.
    SetStatusTextHandler(nullptr);
}

TEST(Startup, MarksAndRoutesAreCountedAtStartAndWrittenAtExitOnlyWhenChanged)
{
    CMarkManager& manager = MarkManager();
    manager.AddMark(nullptr, 52.0, 4.0);
    manager.AddMark(nullptr, 52.1, 4.0);
    COverlayRoute* route = manager.StartRouteDrawing({});
    manager.FinishRouteDrawing();
    route->waypoints.push_back(manager.NewWaypoint());
    route->waypoints.push_back(manager.NewWaypoint());
    route->AdoptWaypoints();
    ASSERT_TRUE(manager.Save());
    // The identities are taken after the save and compared after each run: an equal one means that
    // the file was not written again.
    const std::uint64_t marksFile = GetFileIdentity(CMarkManager::MarksFilePath());
    const std::uint64_t routesFile = GetFileIdentity(CMarkManager::RoutesFilePath());
    // Empties the memory but not the files, so the two marks and one route logged below must come
    // from the load at start.
    manager.DeleteAll();

    {
        ostrel::test::LogCapture log;
        RunMainWindowWith([](QQuickWindow* window) { window->close(); });
        EXPECT_TRUE(log.Contains("Marks and routes: 2 marks and 1 route loaded in "));
    }
    EXPECT_EQ(manager.GetMarks().size(), 2u);
    EXPECT_EQ(GetFileIdentity(CMarkManager::MarksFilePath()), marksFile) << "unchanged: not written";
    EXPECT_EQ(GetFileIdentity(CMarkManager::RoutesFilePath()), routesFile);

    RunMainWindowWith([](QQuickWindow* window) {
        // Changes the marks and leaves the routes alone, so only the marks file may get a new
        // identity.
        MarkManager().AddMark(nullptr, 52.2, 4.0);
        window->close();
    });
    EXPECT_NE(GetFileIdentity(CMarkManager::MarksFilePath()), marksFile);
    EXPECT_EQ(GetFileIdentity(CMarkManager::RoutesFilePath()), routesFile) << "only the file that changed";
    // Clears the memory first, so that the count is what the file holds: the two stored marks and
    // the one added during the run.
    manager.DeleteAll();
    ASSERT_TRUE(manager.Load());
    EXPECT_EQ(manager.GetMarks().size(), 3u);
}

} // namespace
