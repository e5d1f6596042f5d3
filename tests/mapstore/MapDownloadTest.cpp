/*
 * Tests how CChartList downloads charts, changes its store folder, checks and installs packages
 * and finds associated files, with a loopback server in place of the map server. A test first
 * points the endpoints at its own server, then puts files into the store folder for what the
 * device has and adds files or faults to the server for what it answers. Small helpers start a
 * call, wait for its completion and wait on briefly, so that a repeated completion is counted. The
 * results are read from the files on disk, the list, the server's request log and the recorded
 * messages.
 */
#include "PackageFixtures.h"

#include "charts/maplist/ChartList.h"
#include "charts/maplist/MapListSettings.h"
#include "charts/maplist/MapStoreFolder.h"
#include "core/files/FileUtils.h"
#include "core/web/Endpoints.h"
#include "mapstore/packages/PackageServices.h"
#include "platform/Folders.h"
#include "platform/TextLines.h"
#include "tests/charts/MapListFixtures.h"
#include "tests/support/PollingProgressDialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QObject>

#include <memory>

#include <utime.h>
#include <zlib.h>

using namespace packagetest;
using charttest::Map;
using charttest::WriteMap;
using ostrel::test::FileExists;
using ostrel::test::LogCapture;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;

namespace {

// Asks for the store folder on each call, so the path follows a change of folder.
std::string Store(const std::string& relative)
{
    return GetMapStoreFolder() + "/" + relative;
}

// Points the map store and the map server at the loopback server.
void UseServer(const LoopbackHttpServer& server)
{
    // The port belongs to one server object, so every test has to set the endpoints again for its
    // own server before the first request.
    SetEndpoint(WebService::MapStore, { false, LoopbackHttpServer::Host(), server.Port() });
    SetEndpoint(WebService::ChartChunks, { false, LoopbackHttpServer::Host(), server.Port() });
}

// Writes the chart beside the store folder, where it does not count as a chart on the device, and
// returns its bytes. The tests rely on equal arguments giving equal bytes when they compare a
// fetched file with a new call. The file stays under "made".
QByteArray ChartBytes(const std::string& name, const std::string& mapType = "Topo")
{
    const std::string path = TestHome() + "/made/" + name + ".vtc";
    WriteMap(Map(path, 10, 10, 1.0, name, mapType));
    return QByteArray::fromStdString(ReadFile(path));
}

// Holds what the last completion reported, while calls shows how many there were.
struct DownloadResult {
    int calls = 0;
    bool success = false;
    std::string path;
    // The server's requests when the download ended: after an answer cut
    // short, Qt may send the request once more by itself, answered to no one.
    std::size_t requests = 0;
};

// Starts the download and returns after its completion or when the wait runs out; in that case
// calls is still 0. The request count is filled in only when a server is passed.
DownloadResult DownloadMap(CChartList& list, const std::string& url, const LoopbackHttpServer* server = nullptr)
{
    DownloadResult result;
    list.DownloadMap(VT_HWND {}, url.c_str(), [&result, server](bool ok, const std::string& path) {
        ++result.calls;
        result.success = ok;
        result.path = path;
        result.requests = server ? server->Requests().size() : 0;
    });
    WaitUntil([&] { return result.calls > 0; });
    // Time for a second completion, which would raise calls to 2.
    WaitUntil([] { return false; }, 50);
    return result;
}

// Every file under the home folder but the store folder.
std::vector<std::string> FilesOutsideTheStore()
{
    std::vector<std::string> files;
    QDirIterator it(QString::fromStdString(TestHome()), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string path = it.next().toStdString();
        // Tests for a prefix. With the slash at its end, a sibling folder whose name merely begins
        // like the store folder still counts as outside.
        if (path.rfind(GetMapStoreFolder() + "/", 0) != 0)
            files.push_back(path);
    }
    // A directory iterator promises no order, so the list is sorted to be comparable.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(DownloadMap, AValidChartOnTheDeviceIsNotFetched)
{
    LoopbackHttpServer server;
    UseServer(server);
    // The server has the chart as well, so a needless fetch would succeed and be seen in the
    // request log.
    server.AddFile("/Tolvane/Europe/a.vtc", ChartBytes("a"));
    Put(Store("Europe/a.vtc"), ChartBytes("a").toStdString());
    CChartList list;

    const DownloadResult present = DownloadMap(list, "/Tolvane/Europe/a.vtc");
    EXPECT_EQ(present.calls, 1);
    EXPECT_TRUE(present.success);
    EXPECT_EQ(present.path, Store("Europe/a.vtc"));
    EXPECT_TRUE(server.Requests().empty());

    // A damaged file in its place is fetched again.
    Put(Store("Europe/a.vtc"), "damaged");
    // The full address this time, where the first call passed only the path: both must lead to the
    // same store file.
    const DownloadResult fetched = DownloadMap(list, server.BaseUrl() + "/Tolvane/Europe/a.vtc");
    EXPECT_TRUE(fetched.success);
    EXPECT_EQ(server.RequestsFor("/Tolvane/Europe/a.vtc").size(), 1u);
    EXPECT_EQ(ReadFile(Store("Europe/a.vtc")), ChartBytes("a").toStdString());
    EXPECT_EQ(list.Count(), 1u) << "the replaced file keeps one entry";
}

TEST(DownloadMap, ADownloadedChartIsListedAndANonChartDeleted)
{
    LoopbackHttpServer server;
    UseServer(server);
    server.AddFile("/Tolvane/b.vtc", ChartBytes("b"));
    // Served without a fault, so the transfer itself succeeds and only the content can give the
    // file away as no chart.
    server.AddFile("/Tolvane/fake.vtc", QByteArray(20000, 'x'));
    CChartList list;
    const std::size_t before = list.Count();

    const DownloadResult chart = DownloadMap(list, "/Tolvane/b.vtc");
    EXPECT_EQ(chart.calls, 1);
    EXPECT_TRUE(chart.success);
    EXPECT_EQ(list.Count(), before + 1);
    // Adding the path of a listed chart gives its entry, whose name comes from the chart itself.
    EXPECT_EQ(list.AddMap(Store("b.vtc"), 0)->name, "b");

    const DownloadResult fake = DownloadMap(list, "/Tolvane/fake.vtc");
    EXPECT_EQ(fake.calls, 1);
    EXPECT_FALSE(fake.success);
    EXPECT_FALSE(FileExists(Store("fake.vtc")));
    EXPECT_EQ(list.Count(), before + 1);
}

TEST(DownloadMap, AFailedIndexRefetchKeepsTheOldIndex)
{
    LoopbackHttpServer server;
    UseServer(server);
    server.AddFile("/Tolvane/set.vtpkg", "x");
    // The answer breaks off on the way, so the old index may be replaced only after a complete
    // transfer.
    server.SetFault("/Tolvane/set.vtpkg", LoopbackHttpServer::Fault::CutShort);
    Put(Store("set.vtpkg"), "the old index");
    CChartList list;

    // Passes the server so that the requests are counted at the moment of completion, before a
    // repeat sent by Qt could join them.
    const DownloadResult result = DownloadMap(list, "/Tolvane/set.vtpkg", &server);
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    // An ASSERT, because front() below needs at least one request.
    ASSERT_EQ(result.requests, 1u);
    EXPECT_EQ(server.Requests().front().path, "/Tolvane/set.vtpkg");
    EXPECT_EQ(ReadFile(Store("set.vtpkg")), "the old index");
}

TEST(DownloadMap, HostileNamesWriteNothingOutsideTheStoreFolder)
{
    LoopbackHttpServer server;
    UseServer(server);
    CChartList list;
    // Taken before the loop, since the loop itself writes a fixture chart outside the store
    // folder.
    const std::vector<std::string> before = FilesOutsideTheStore();
    // Covers steps up with slashes and backslashes, empty and "." parts, a folder that only begins
    // like the right one, addresses without a file name, and a bare name without a folder.
    const char* hostile[] = { "/Tolvane/../evil.vtc", "/Tolvane/a/../../evil.vtc", "/Tolvane//evil.vtc",
        "/Tolvane/./evil.vtc", "/Tolvane/a\\..\\..\\evil.vtc", "/TolvaneX/evil.vtc", "/Tolvane", "/Tolvane/",
        "/x/Tolvane/../../evil.vtpkg", "evil.vtc", "https://127.0.0.1:1/Tolvane/../evil.vtc" };
    for (const char* url : hostile) {
        // A real chart is served under each name, so a fetch that went through could succeed; the
        // name alone has to be the reason for the refusal.
        server.AddFile(std::string(url), ChartBytes("evil"));
        const DownloadResult result = DownloadMap(list, url);
        EXPECT_EQ(result.calls, 1) << url;
        EXPECT_FALSE(result.success) << url;
    }
    EXPECT_TRUE(server.Requests().empty());
    // ChartBytes writes the same "evil" chart in each round, so the whole loop adds one file, not
    // one for each address.
    EXPECT_EQ(FilesOutsideTheStore().size(), before.size() + 1) << "only the fixture chart written by the test";
    EXPECT_FALSE(MapPackageExists("/Tolvane/../veltrope.ini"));
}

TEST(MapStoreFolder, PathsOfStoreFiles)
{
    // The leading "/Tolvane" falls away, while another first folder, as in the next line, is kept
    // below the store folder.
    EXPECT_EQ(GetStorePathFromUrl("/Tolvane/Europe/a.vtpkg"), GetMapStoreFolder() + "/Europe/a.vtpkg");
    EXPECT_EQ(GetStorePathFromUrl("/maps/a.vtc"), GetMapStoreFolder() + "/maps/a.vtc");
    Put(Store("Europe/a.vtpkg"), "index");
    EXPECT_TRUE(MapPackageExists("/Tolvane/Europe/a.vtpkg"));
    EXPECT_FALSE(MapPackageExists("/Tolvane/Europe/b.vtpkg"));

    // In the second row "a.vtpkg" is also the end of "ba.vtpkg", so a bare comparison of endings
    // would wrongly match. The third has no file name to compare, and the fourth has equal endings
    // but no "/Tolvane/" in either path.
    const std::tuple<const char*, const char*, bool> same[] = {
        { "https://h/Tolvane/Europe/a.vtpkg", "/card/Tolvane/Europe/a.vtpkg", true },
        { "https://h/Tolvane/a.vtpkg", "/card/Tolvane/ba.vtpkg", false },
        { "https://h/Tolvane/", "/anything/", false },
        { "https://h/maps/a.vtpkg", "/x/maps/a.vtpkg", false },
    };
    for (const auto& [storePath, localPath, expected] : same)
        EXPECT_EQ(IsSameMapStorePath(storePath, localPath), expected) << storePath << " " << localPath;
}

TEST(MapStoreFolder, SetMapFolderTakesOnlyWritableFoldersAndEmptyReturnsInside)
{
    CChartList list;
    const std::string internal = GetMapStoreFolder();
    const std::string external = TestHome() + "/card";
    ASSERT_TRUE(CreateDirectoryRecursive(external));
    WriteMap(Map(external + "/c.vtc", 10, 10, 1.0, "OnCard"));

    EXPECT_FALSE(list.SetMapFolder(TestHome() + "/missing"));
    // This path exists but is a file, unlike the missing one before it, and must be refused as
    // well.
    Put(TestHome() + "/file", "x");
    EXPECT_FALSE(list.SetMapFolder(TestHome() + "/file"));
    // A refused folder must leave the store where it was.
    EXPECT_EQ(GetMapStoreFolder(), internal);

    EXPECT_TRUE(list.SetMapFolder(external));
    EXPECT_EQ(GetMapStoreFolder(), external);
    // The choice is also kept in the settings, not just in the folder in use.
    EXPECT_EQ(MapTypeSettings().externalFolder, external);
    ASSERT_EQ(list.Count(), 1u) << "the new store folder is scanned";

    EXPECT_TRUE(list.SetMapFolder(""));
    EXPECT_EQ(GetMapStoreFolder(), internal);
    // The store folder inside holds no charts in this test, so the entry from the card has to be
    // gone after the way back.
    EXPECT_EQ(list.Count(), 0u);
}

// Each test gets its own server and record of messages. SetUp runs after both are built, so the
// server's port is known when the endpoints are set.
class MapUpdates : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallMapPackageServices();
        UseServer(server);
    }

    // A package "<name>.vtpkg" in the store folder whose one chart is on
    // the device and on the server.
    void AddPackage(const std::string& name, const std::string& mapType = "Topo")
    {
        // The index names one chart, "<name>/<name>.vtc", and the same bytes are served and
        // stored.
        const std::vector<PackageFile> files = { { name + "/" + name + ".vtc", ChartBytes(name, mapType) } };
        Serve(server, "/files/", files);
        WriteIndex(Store(name + ".vtpkg"), ServerHost(server), "files", name, files);
        Put(Store(name + "/" + name + ".vtc"), files[0].bytes.toStdString());
        // Read back from the index just written, so device and server agree and a check finds the
        // package up-to-date.
        server.AddFile("/Tolvane/" + name + ".vtpkg", QByteArray::fromStdString(ReadFile(Store(name + ".vtpkg"))));
    }

    // Returns how often the check reported its end: 1 is right, 0 means it never ended within the
    // wait, and 2 or more that it ended repeatedly.
    int Check(CChartList& list)
    {
        int calls = 0;
        list.CheckForMapUpdates(VT_HWND {}, [&calls] { ++calls; });
        WaitUntil([&] { return calls > 0; });
        WaitUntil([] { return false; }, 50);
        return calls;
    }

    LoopbackHttpServer server;
    ShownMessages messages;
};

TEST_F(MapUpdates, ThreePackagesAreFetchedAgainAndReported)
{
    for (const char* name : { "one", "two", "three" })
        AddPackage(name);
    CChartList list;
    EXPECT_EQ(Check(list), 1);
    EXPECT_EQ(messages.texts, (std::vector<std::string> { "Check for Updates: 3 Packages are up-to-date" }));
    // Up-to-date is no guess from the device's files: each index must really have been asked for,
    // and only once.
    for (const char* name : { "one", "two", "three" })
        EXPECT_EQ(server.RequestsFor(std::string("/Tolvane/") + name + ".vtpkg").size(), 1u) << name;
}

TEST_F(MapUpdates, AFailedPackageEndsTheCheckAndIsNamed)
{
    // The names are in alphabetical order, the order the check is expected to take: "one"
    // succeeds, "three" fails and "two" is never reached.
    for (const char* name : { "one", "three", "two" })
        AddPackage(name);
    server.SetFault("/Tolvane/three.vtpkg", LoopbackHttpServer::Fault::NotFound);
    CChartList list;
    EXPECT_EQ(Check(list), 1);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("\"three.vtpkg\""), std::string::npos) << messages.texts[0];
    EXPECT_TRUE(server.RequestsFor("/Tolvane/two.vtpkg").empty()) << "no package after the failed one";
    EXPECT_EQ(ReadFile(Store("three.vtpkg")).empty(), false) << "the old index stays";
}

TEST_F(MapUpdates, AnEmptyStoreFolderHasNothingToCheck)
{
    CChartList list;
    EXPECT_EQ(Check(list), 1);
    EXPECT_EQ(messages.texts,
        (std::vector<std::string> { "No Packages to Check: Check for Map Updates only works with Tolvane Packages" }));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(MapUpdates, AnInstalledPackageListsItsChartsAndShowsTheirType)
{
    AddPackage("fresh", "Nautical");
    // Only "Topo" is shown at first, so "Nautical" can get into the set only through the
    // installation.
    MapTypeSettings().show = { "Topo" };
    CChartList list;
    list.Rescan();
    const std::size_t before = list.Count();
    // A change in the tree made after the scan, so the installation meets a folder that differs
    // from what the list last saw.
    Put(Store("fresh/more/extra.txt"), "changes the folder tree");

    DownloadResult result;
    list.InstallMapPackage(VT_HWND {}, Store("fresh.vtpkg"), [&result](bool ok, const std::string& path) {
        ++result.calls;
        result.success = ok;
        result.path = path;
    });
    // Nothing waits before this line: with its chart already on the device, the installation has
    // to complete within the call.
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.path, Store("fresh/fresh.vtc"));
    EXPECT_TRUE(MapTypeSettings().show.count("Nautical"));
    // The chart was listed by the scan above, so installing its package must not add it a second
    // time.
    EXPECT_EQ(list.Count(), before);
    EXPECT_NE(list.AddMap(Store("fresh/fresh.vtc"), 0), nullptr);
}

TEST_F(MapUpdates, ACheckAskedForWhileOneRunsEndsAtOnce)
{
    AddPackage("one");
    CChartList list;
    int first = 0;
    int second = 0;
    list.CheckForMapUpdates(VT_HWND {}, [&first] { ++first; });
    list.CheckForMapUpdates(VT_HWND {}, [&second] { ++second; });
    // Read before anything waits: the second check has to end inside its own call, while the first
    // has not yet had its answer.
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    ASSERT_TRUE(WaitUntil([&] { return first > 0; }));
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // Had the second check done work of its own, the index would have been asked for twice.
    EXPECT_EQ(server.RequestsFor("/Tolvane/one.vtpkg").size(), 1u);
}

// The report of a check whose window went while the packages were fetched
// opens at the main window, not at the freed item.
TEST_F(MapUpdates, AReportAfterItsWindowWentOpensAtTheMainWindow)
{
    struct Case {
        const char* what;
        const char* package;
        bool fails;
    };
    const Case cases[] = { { "all fetched", "one", false }, { "one failed", "two", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record belongs to the fixture, so it is emptied for each case to leave exactly one
        // report to look at.
        messages.texts.clear();
        messages.owners.clear();
        // The package of the first case stays in the store folder, so the second case checks "one"
        // and "two" and fails on the latter.
        AddPackage(c.package);
        if (c.fails)
            server.SetFault(std::string("/Tolvane/") + c.package + ".vtpkg", LoopbackHttpServer::Fault::NotFound);
        CChartList list;
        int calls = 0;
        auto window = std::make_unique<QObject>();
        list.CheckForMapUpdates(VT_HWND { window.get(), 0, 0 }, [&calls] { ++calls; });
        // The window goes before the test waits for the answers, so the report finds its owner
        // gone.
        window.reset();
        ASSERT_TRUE(WaitUntil([&] { return calls > 0; }));
        ASSERT_EQ(messages.owners.size(), 1u);
        EXPECT_EQ(messages.owners[0], nullptr);
    }
}

// The list is declared after the server and the messages, so it is destroyed before them.
class AssocFiles : public ::testing::Test {
protected:
    void SetUp() override { UseServer(server); }

    std::string Resolve(const std::string& key, const std::string& extension)
    {
        // An optional keeps an empty path, which is a real answer for refused names, apart from no
        // answer at all.
        std::optional<std::string> path;
        list.getAssocFile(VT_HWND {}, key, extension, [&path](const std::string& found) { path = found; });
        WaitUntil([&] { return path.has_value(); });
        return path.value_or("(no answer)");
    }

    LoopbackHttpServer server;
    ShownMessages messages;
    CChartList list;
};

TEST_F(AssocFiles, AFreshNoneGivesTheDefaultWithoutARequest)
{
    // The stored redirect says that this key has no file of its own, so the name in the default
    // file is used instead.
    Put(Store("redir/K1_vtq.txt"), "none\n");
    Put(Store("redir/vtq.default.txt"), "places.vtq\n");
    Put(Store("places.vtq"), "places");
    EXPECT_EQ(Resolve("K1", "vtq"), Store("places.vtq"));
    EXPECT_TRUE(server.Requests().empty());

    // An hour later the server is asked again.
    const std::string redirect = Store("redir/K1_vtq.txt");
    // 4000 seconds is a little over the hour of 3600, so the stored "none" has become too old.
    // utime sets access and modification time together.
    const utimbuf old { std::time(nullptr) - 4000, std::time(nullptr) - 4000 };
    ASSERT_EQ(utime(redirect.c_str(), &old), 0);
    EXPECT_EQ(Resolve("K1", "vtq"), Store("places.vtq"));
    // The server has no such redirect either, so the second look-up also ends at the default file.
    EXPECT_EQ(server.RequestsFor("/redir/K1_vtq.txt").size(), 1u);
    EXPECT_TRUE(messages.texts.empty()) << "a chart without the file is no error";
}

// A chart that has no such file is none of the user's concern; a fetch
// that failed otherwise says why, and neither aborts its reply twice.
TEST_F(AssocFiles, OnlyAFetchThatFailedForAnotherCauseThanNoFileIsReported)
{
    using Fault = LoopbackHttpServer::Fault;
    struct Case {
        const char* key;
        Fault fault;
        std::string message; // empty: none
    };
    const Case cases[] = {
        { "K4", Fault::NotFound, "" },
        { "K5", Fault::ServerError,
            "Download failed: Error transferring " + server.BaseUrl()
                + "/redir/K5_vtq.txt - server replied: Internal Server Error" },
        { "K6", Fault::IgnoreRange, "Download failed: The server did not answer with the requested byte range" },
    };
    Put(Store("redir/vtq.default.txt"), "places.vtq\n");
    Put(Store("places.vtq"), "places");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        messages.texts.clear();
        const std::string path = std::string("/redir/") + c.key + "_vtq.txt";
        // Longer than the 1000 bytes the look-up asks for, so a server that ignores the range
        // sends visibly more than was requested.
        server.AddFile(path, QByteArray(2000, 'x'));
        server.SetFault(path, c.fault);
        const LogCapture log;
        // The default file is the answer whatever the cause of the failure; the cases differ only
        // in the message.
        EXPECT_EQ(Resolve(c.key, "vtq"), Store("places.vtq"));
        EXPECT_EQ(messages.texts, c.message.empty() ? std::vector<std::string> {} : std::vector { c.message });
        EXPECT_FALSE(log.Contains("must only be called once"));
    }
}

// Cancel in the progress dialog is no failure to report: the default file
// is taken without a message.
TEST_F(AssocFiles, ACancelledFetchGivesTheDefaultWithoutAMessage)
{
    ostrel::test::PollingProgressDialog dialog;
    Put(Store("redir/vtq.default.txt"), "places.vtq\n");
    Put(Store("places.vtq"), "places");
    // A usable redirect, so it is the cancelling and not a bad answer that leads to the default.
    server.AddFile("/redir/K7_vtq.txt", QByteArray::fromStdString(server.BaseUrl() + "/files/data.vtq\n"));
    server.SetFault("/redir/K7_vtq.txt", LoopbackHttpServer::Fault::Hold);
    std::optional<std::string> path;
    list.getAssocFile(VT_HWND {}, "K7", "vtq", [&path](const std::string& found) { path = found; });
    // Cancel has to strike a request that is under way, so the test waits until the server holds
    // it.
    ASSERT_TRUE(WaitUntil([this] { return server.HeldCount() == 1; }));
    dialog.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return path.has_value(); }));
    EXPECT_EQ(*path, Store("places.vtq"));
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    EXPECT_EQ(dialog.shown, 1);
    // Waited for separately, since the dialog may close after the path has been given.
    EXPECT_TRUE(WaitUntil([&dialog] { return dialog.open == nullptr; })) << "the dialog closes";
}

TEST_F(AssocFiles, ACompressedAnswerIsInflatedIntoTheStoreFolder)
{
    const std::string plain(5000, 'p');
    const std::string gzPath = TestHome() + "/made/data.vtq.gz";
    ASSERT_TRUE(CreateDirectoryRecursive(TestHome() + "/made"));
    gzFile gz = gzopen(gzPath.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    gzwrite(gz, plain.data(), static_cast<unsigned>(plain.size()));
    gzclose(gz);
    server.AddFile("/files/data.vtq.gz", QByteArray::fromStdString(ReadFile(gzPath)));
    // The redirect names the compressed file by its full address. The result takes its last part
    // without ".gz", so "data.vtq.gz" becomes "data.vtq".
    server.AddFile("/redir/K2_vtq.txt", QByteArray::fromStdString(server.BaseUrl() + "/files/data.vtq.gz\n"));

    EXPECT_EQ(Resolve("K2", "vtq"), Store("data.vtq"));
    EXPECT_EQ(ReadFile(Store("data.vtq")), plain);
    EXPECT_FALSE(FileExists(Store("data.vtq.gz")));
    // The stored redirect keeps only the local name, not the address, and the same name becomes
    // the default for the extension.
    EXPECT_EQ(ReadFirstLine(Store("redir/K2_vtq.txt")), "data.vtq");
    EXPECT_EQ(ReadFirstLine(Store("redir/vtq.default.txt")), "data.vtq");
    ASSERT_EQ(server.RequestsFor("/redir/K2_vtq.txt").size(), 1u);
    // Bytes 0 to 999 are the first 1000, enough for a redirect, which is a single short line.
    EXPECT_EQ(server.RequestsFor("/redir/K2_vtq.txt")[0].range, "bytes=0-999");

    // Known now: no further request.
    EXPECT_EQ(Resolve("K2", "vtq"), Store("data.vtq"));
    // One request for the redirect and one for the data; the second look-up is answered from the
    // stored files.
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(AssocFiles, HostileNamesAreNeverFetchedOrWritten)
{
    // This key is harmless in itself, but the redirect's last part is "..", so the name the server
    // gives has to be checked too.
    server.AddFile("/redir/K3_vtq.txt", QByteArray::fromStdString(server.BaseUrl() + "/files/..\n"));
    struct Case {
        const char* key;
        const char* extension;
    };
    const Case cases[] = { { "../../x", "vtq" }, { "K", "../vtq" }, { "a\\b", "vtq" }, { "K3", "vtq" } };
    // No default file exists here, so a refused name gives an empty path.
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.key, c.extension), "") << c.key << " " << c.extension;
    EXPECT_EQ(server.Requests().size(), 1u) << "only the plain key's redirect";
    // Where the first key would lead: "redir/../../x_vtq.txt" below the store folder is
    // "x_vtq.txt" beside it.
    EXPECT_FALSE(FileExists(GetMapStoreFolder() + "/../x_vtq.txt"));
}

} // namespace
