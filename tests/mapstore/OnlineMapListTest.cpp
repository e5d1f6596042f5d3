/*
 * Checks the online map list against a loopback map store: the bytes it sends, how it reads whole
 * and broken replies, how it orders entries and how it builds the tree of folders. The fixture
 * points the store's endpoint at the server, which answers with the status and reply held at that
 * moment, so a test sets these and then asks. Answers come through the event loop, and tests wait
 * for them while keeping the list alive. Sort order, hidden words and the free map search are
 * global state, which the fixture sets before each test and resets afterwards.
 */
#include "mapstore/catalogue/OnlineMapList.h"
#include "charts/maplist/MapListSettings.h"
#include "charts/maplist/MapStoreFolder.h"
#include "charts/view/ChartViewServices.h"
#include "charts/view/ChartViewSettings.h"
#include "core/files/FileUtils.h"
#include "core/serialization/TypeFile.h"
#include "core/web/Endpoints.h"
#include "mapstore/catalogue/CatalogueServices.h"
#include "shell/TreeViewNode.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/mapstore/StoreReplies.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using ostrel::test::LoopbackHttpServer;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;
using namespace storetest;

namespace {

std::vector<std::string> Names(const COnlineMapList& list)
{
    std::vector<std::string> names;
    for (const OnlineMapEntry& entry : list.Entries())
        names.push_back(entry.name);
    return names;
}

// The map store on the loopback server, answering every question with the
// reply the test sets.
class OnlineMapListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this the server would have no bodies for LastRequestBody to return.
        server.KeepRequestBodies();
        SetEndpoint(WebService::MapStore, { false, LoopbackHttpServer::Host(), server.Port() });
        // The handler reads status and reply when a request comes in, not now, so a test can
        // change them between two questions.
        server.AddPostHandler(kMapStorePath, [this](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Response { status, reply };
        });
        // Orders by the number that follows the name in StoreMap, smallest first. Tests that
        // depend on the order by name set 0 themselves.
        MapListOrderSettings().sortBy = 1;
        QuickChartViewSettings().tolvaneHide.clear();
    }

    void TearDown() override
    {
        MapListOrderSettings() = MapListOrder();
        QuickChartViewSettings().tolvaneHide.clear();
        // Removes the search that a test may have installed, so that it does not reach later
        // tests.
        SetFreeMapSearch(nullptr);
    }

    // Asks about one position and waits for the answer.
    std::unique_ptr<COnlineMapList> Ask(MapStorePosition position = { 52.7, 5.3 })
    {
        calls = 0;
        auto list = std::make_unique<COnlineMapList>(
            std::vector<MapStorePosition> { position }, std::string(), [this](COnlineMapList*) { ++calls; });
        // The constructor only starts the question. The list is filled once the event loop has
        // delivered the reply.
        EXPECT_TRUE(WaitUntil([this] { return calls > 0; }));
        // Waits out its full time on a condition that is never true, which gives a wrong second
        // completion the chance to show up in the count.
        WaitUntil([] { return false; }, 30);
        EXPECT_EQ(calls, 1);
        return list;
    }

    std::optional<std::string> BestFreeMap(double lat, double lon)
    {
        // Tells no answer at all (no value) from an answer that found no map (an empty string).
        std::optional<std::string> best;
        int answers = 0;
        COnlineMapList::FindBestFreeMap(lat, lon, [&](const std::string& file) {
            ++answers;
            best = file;
        });
        EXPECT_TRUE(WaitUntil([&] { return answers > 0; }));
        WaitUntil([] { return false; }, 30);
        EXPECT_EQ(answers, 1);
        return best;
    }

    QByteArray LastRequestBody() const
    {
        const auto requests = server.RequestsFor(kMapStorePath);
        // Gives an empty body when nothing was sent, so a comparison fails cleanly instead of
        // reading from an empty list.
        return requests.empty() ? QByteArray() : requests.back().body;
    }

    LoopbackHttpServer server;
    int status = 200;
    QByteArray reply = CatalogueReply({});
    int calls = 0;
};

QByteArray Hex(const char* text)
{
    // Characters that are not hex digits are skipped by fromHex, so the bytes can be grouped with
    // spaces.
    return QByteArray::fromHex(text);
}

// The request bodies, byte for byte.
TEST_F(OnlineMapListTest, RequestsAreTheStoresWireFormat)
{
    // The last corner lies exactly on the lowest latitude and longitude that are accepted, -90 and
    // -400.
    const std::vector<MapStorePosition> corners { { 53.5, 4.75 }, { 53.5, 6.25 }, { 52.25, 6.25 }, { -90.0, -400.0 } };
    Wire cornerRequest;
    // 101 opens a question by position and 102 (0x66) a search by text. In a question by position
    // the third integer is the number of positions.
    cornerRequest.Int(101).Int(5).Int(4);
    for (const MapStorePosition& corner : corners)
        cornerRequest.Double(corner.lat).Double(corner.lon);
    cornerRequest.Text("");

    struct Case {
        const char* what;
        std::function<std::unique_ptr<COnlineMapList>(COnlineMapList::Done)> ask;
        QByteArray body;
    };
    const Case cases[] = {
        { "one position",
            [](COnlineMapList::Done done) {
                return std::make_unique<COnlineMapList>(
                    std::vector<MapStorePosition> { { 51.5, 0.0 } }, "", std::move(done));
            },
            Hex("65000000 05000000 01000000 0000000000c04940 0000000000000000 00000000") },
        { "a search",
            [](COnlineMapList::Done done) {
                auto list = std::make_unique<COnlineMapList>();
                // The text is seven bytes in UTF-8, and each byte is sent as a 16-bit unit with
                // its sign extended: 0xC3 goes out as c3 ff. The length sent is therefore 7, the
                // number of bytes, not the six letters.
                list->doSearch("Z\xc3\xbcrich", 0.0, 0.0, std::move(done));
                return list;
            },
            Hex("66000000 05000000 07000000 5a00c3ffbcff7200690063006800 0000000000000000 0000000000000000") },
        { "four corners",
            [&corners](
                COnlineMapList::Done done) { return std::make_unique<COnlineMapList>(corners, "", std::move(done)); },
            cornerRequest.data },
        { "the products held, everywhere",
            [](COnlineMapList::Done done) {
                // Without positions the request carries one integer more than the layout above
                // would give: 20 bytes, not 16.
                return std::make_unique<COnlineMapList>(std::vector<MapStorePosition> {}, "", std::move(done));
            },
            Hex("65000000 05000000 00000000 00000000 00000000") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int answers = 0;
        // The list has to stay in a variable during the wait, because a list that is deleted gets
        // no answer.
        auto list = c.ask([&answers](COnlineMapList*) { ++answers; });
        ASSERT_TRUE(WaitUntil([&] { return answers > 0; }));
        EXPECT_EQ(LastRequestBody().toHex(' '), c.body.toHex(' '));
        EXPECT_EQ(server.Requests().back().contentType, "application/binary");
    }
    // Guards the expected bytes themselves against typing errors. One position, for example, takes
    // three integers, two doubles and an empty text's length: 12 + 16 + 4 = 32.
    EXPECT_EQ(cases[0].body.size(), 32);
    EXPECT_EQ(cases[1].body.size(), 42);
    EXPECT_EQ(cases[2].body.size(), 80);
    EXPECT_EQ(cases[3].body.size(), 20);
}

// Each reply, whole, cut or refused: what stays in the list, and the
// completion runs once.
TEST_F(OnlineMapListTest, RepliesFillTheListUpToTheFirstFailedRead)
{
    const StoreMap a { "Alpha" }, b { "Bravo", 0.03f }, d { "Charlie", 0.04f };
    // A reply holds, in order, the result, the number of product ids, the ids, the number of
    // entries, the entries and a trailing integer.
    const QByteArray whole = Wire().Int(0).Int(2).Int(7).Int(9).Bytes(EntriesBytes({ a, b, d })).Int(-3).data;
    // Announces three entries but ends after the second, so the two that were read whole stay in
    // the list although it is not Ok.
    const QByteArray twoOfThree = Wire().Int(0).Int(0).Int(3).Bytes(EntryBytes(a)).Bytes(EntryBytes(b)).data;
    struct Case {
        const char* what;
        int status;
        QByteArray reply;
        std::set<std::string> hidden;
        bool ok;
        std::vector<std::string> names;
        ProductIds products;
    };
    // Product 0 joins the ids only after the whole id list has been read. The reply cut inside its
    // id list therefore keeps 5 alone, a reply cut among its entries still has 0, and a refused
    // reply has no ids at all. The hidden word "rav" takes out Bravo by matching part of its name,
    // and the list stays Ok.
    const Case cases[] = {
        { "whole", 200, whole, {}, true, { "Alpha", "Bravo", "Charlie" }, { 0, 7, 9 } },
        { "no product ids", 200, CatalogueReply({ a }), {}, true, { "Alpha" }, { 0 } },
        { "a hidden word", 200, whole, { "", "rav" }, true, { "Alpha", "Charlie" }, { 0, 7, 9 } },
        { "cut after 2 of 3", 200, twoOfThree, {}, false, { "Alpha", "Bravo" }, { 0 } },
        { "2,000,000,000 entries announced", 200, Wire().Int(0).Int(0).Int(2'000'000'000).data, {}, false, {}, { 0 } },
        { "2,000,000,000 ids announced", 200, Wire().Int(0).Int(2'000'000'000).Int(5).data, {}, false, {}, { 5 } },
        { "a string too long", 200,
            Wire().Int(0).Int(0).Int(2).Bytes(EntryBytes(a)).Int(100'001).Bytes(QByteArray(400, 'x')).data, {}, false,
            { "Alpha" }, { 0 } },
        { "a result other than 0", 200, Wire().Int(1).Int(0).Bytes(EntriesBytes({ a })).Int(0).data, {}, false, {},
            {} },
        { "not found", 404, whole, {}, false, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        status = c.status;
        reply = c.reply;
        QuickChartViewSettings().tolvaneHide = c.hidden;
        const auto list = Ask();
        EXPECT_EQ(list->Ok(), c.ok);
        EXPECT_EQ(Names(*list), c.names);
        EXPECT_EQ(list->Products(), c.products);
    }
    // The last case left 404 behind, so the status has to be restored before a reply is read
    // again.
    status = 200;
    reply = whole;
    EXPECT_EQ(Ask()->TrailerValue(), -3);
}

// A reply that announces more entries than it holds is read no further
// than its end, however many it announces.
TEST_F(OnlineMapListTest, ReadingStopsAtTheEndOfTheReply)
{
    const std::string path = TestHome() + "/reply.bin";
    // Two billion announced entries would make a reader that trusts the count loop or allocate
    // without end. One real entry follows.
    const QByteArray bytes = Wire().Int(0).Int(0).Int(2'000'000'000).Bytes(EntryBytes({ "Alpha" })).data;
    ostrel::test::WriteFile(path, bytes.toStdString());
    CTypeFileIn in(path);
    OnlineMapAnswer answer;
    EXPECT_FALSE(ReadMapStoreReply(in, MapStoreReply::Catalogue, answer));
    EXPECT_EQ(answer.entries.size(), 1u);
    // The 4 spare bytes allow for one integer read that runs past the end and makes the reading
    // stop.
    EXPECT_LE(in.ByteCount(), static_cast<std::uint64_t>(bytes.size()) + 4);
}

// A search reply has no id list; a search adds to what the list holds.
TEST_F(OnlineMapListTest, SearchAddsItsAnswerToTheList)
{
    reply = CatalogueReply({ { "Alpha" } });
    const auto list = Ask();
    // A reply to a question by position would have the number of ids after the result. Here the
    // entries follow at once.
    reply = Wire().Int(0).Bytes(EntriesBytes({ { "Bravo", 0.01f } })).Int(4).data;
    int answers = 0;
    COnlineMapList* answered = nullptr;
    list->doSearch("Bra", 0.0, 0.0, [&](COnlineMapList* done) {
        ++answers;
        answered = done;
    });
    ASSERT_TRUE(WaitUntil([&] { return answers > 0; }));
    EXPECT_EQ(answered, list.get());
    EXPECT_TRUE(list->Ok());
    // Bravo arrived later but comes first, so the new entries are sorted in with the old ones and
    // not appended.
    EXPECT_EQ(Names(*list), (std::vector<std::string> { "Bravo", "Alpha" }));
    EXPECT_EQ(list->TrailerValue(), 4);
}

// A position out of range sends nothing, and the completion still runs,
// once, from the event loop.
TEST_F(OnlineMapListTest, AnInvalidPositionCompletesWithoutAsking)
{
    for (const MapStorePosition position : { MapStorePosition { 90.5, 0.0 }, MapStorePosition { 0.0, -400.5 } }) {
        int answers = 0;
        // Starts as true so that the false expected below can only come from the completion.
        bool ok = true;
        // The first position is valid. One bad position is enough to hold back the whole question.
        COnlineMapList list({ { 52.0, 5.0 }, position }, "", [&](COnlineMapList* done) {
            ++answers;
            ok = done->Ok();
        });
        // The completion must not run inside the constructor, where the caller does not yet have
        // the list.
        EXPECT_EQ(answers, 0);
        EXPECT_TRUE(WaitUntil([&] { return answers > 0; }));
        WaitUntil([] { return false; }, 30);
        EXPECT_EQ(answers, 1);
        EXPECT_FALSE(ok);
    }
    EXPECT_TRUE(server.RequestsFor(kMapStorePath).empty());
}

// A list deleted while its question is open gets no answer, and the
// answer touches nothing freed (ASan).
TEST_F(OnlineMapListTest, AListDeletedBeforeItsAnswerIsNotCalledBack)
{
    server.SetFault(kMapStorePath, LoopbackHttpServer::Fault::Hold);
    reply = CatalogueReply({ { "Alpha" } });
    int answers = 0;
    auto list = std::make_unique<COnlineMapList>(
        std::vector<MapStorePosition> { { 52.0, 5.0 } }, "", [&](COnlineMapList*) { ++answers; });
    // Makes sure the question has reached the server. Deleting the list earlier would test a
    // request that was never open.
    ASSERT_TRUE(WaitUntil([&] { return server.HeldCount() == 1; }));
    list.reset();
    server.SetFault(kMapStorePath, LoopbackHttpServer::Fault::None);
    server.ReleaseHeld();
    // Nothing is expected to happen, so the wait runs its full time to give a late answer the
    // chance to arrive.
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(answers, 0);
}

TEST_F(OnlineMapListTest, BestFreeMapIsTheFirstMostDetailedFreeLandMap)
{
    const float limit = 0.010799136f;
    // Ties the rounded literal to the quotient it stands for, so that the "Limit" map sits exactly
    // on the boundary as a float.
    ASSERT_EQ(limit, static_cast<float>(20.0 / 1852.0));
    struct Case {
        const char* what;
        std::vector<StoreMap> maps;
        std::string best;
    };
    // Among free land maps the smallest value that is not below the limit wins. In the first case
    // 0.01 is below it, the limit itself qualifies, and 0.5 is coarser. Product 7 and the nautical
    // map lose although their 0.02 is finer than the winner's 0.03. In a tie the first in the
    // reply wins, so b.vtc beats a.vtc.
    const Case cases[] = {
        { "the limit qualifies",
            { { "Fine", 0.01f, "Topo", "/Tolvane/fine.vtc" }, { "Limit", limit, "Topo", "/Tolvane/limit.vtc" },
                { "Coarse", 0.5f, "Topo", "/Tolvane/coarse.vtc" } },
            "/Tolvane/limit.vtc" },
        { "too detailed only", { { "Fine", 0.01f, "Topo", "/Tolvane/fine.vtc" } }, "" },
        { "a product",
            { { "Held", 0.02f, "Topo", "/Tolvane/held.vtc", 7 }, { "Free", 0.03f, "Topo", "/Tolvane/free.vtc" } },
            "/Tolvane/free.vtc" },
        { "nautical",
            { { "Sea", 0.02f, "Nautical|Holland", "/Tolvane/sea.vtc" },
                { "Land", 0.03f, "Topo|Holland", "/Tolvane/land.vtc" } },
            "/Tolvane/land.vtc" },
        { "a tie", { { "Second", 0.05f, "Topo", "/Tolvane/b.vtc" }, { "First", 0.05f, "Topo", "/Tolvane/a.vtc" } },
            "/Tolvane/b.vtc" },
        { "nothing", {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reply = CatalogueReply(c.maps);
        EXPECT_EQ(BestFreeMap(52.7, 5.3), c.best);
    }

    // Out of range asks about 51.5 N, 0.0 E.
    reply = CatalogueReply(cases[0].maps);
    // Unlike a list given a bad position, this search still asks. The valid longitude 5.3 is
    // dropped together with the bad latitude.
    EXPECT_EQ(BestFreeMap(95.0, 5.3), "/Tolvane/limit.vtc");
    EXPECT_EQ(LastRequestBody().toHex(' '),
        Hex("65000000 05000000 01000000 0000000000c04940 0000000000000000 00000000").toHex(' '));

    // A server error still ends in one answer, with an empty file name.
    status = 500;
    EXPECT_EQ(BestFreeMap(52.7, 5.3), "");
}

// The chart views' search reaches the store once start-up installs it.
TEST_F(OnlineMapListTest, TheChartViewsAskTheStoreForFreeMaps)
{
    reply = CatalogueReply({ { "Land", 0.03f, "Topo", "/Tolvane/land.vtc" } });
    // Connects the chart views' FindBestFreeMap to the store. TearDown takes the connection away
    // again.
    InstallFreeMapSearch();
    std::string best;
    FindBestFreeMap(52.7, 5.3, [&best](const std::string& file) { best = file; });
    ASSERT_TRUE(WaitUntil([&] { return !best.empty(); }));
    EXPECT_EQ(best, "/Tolvane/land.vtc");
}

TEST_F(OnlineMapListTest, EntriesKeepTheListOrderWithEqualKeysInArrivalOrder)
{
    MapListOrderSettings().sortBy = 0;
    reply = CatalogueReply({ { "Chart 10" }, { "chart 1" }, { "Chart 2" } });
    // Case is ignored and digits compare as numbers. Plain text order would put "Chart 10" before
    // "Chart 2".
    EXPECT_EQ(Names(*Ask()), (std::vector<std::string> { "chart 1", "Chart 2", "Chart 10" }));

    MapListOrderSettings().sortBy = 1;
    std::vector<StoreMap> maps { { "Coarse", 0.5f } };
    std::vector<std::string> expected;
    // The names count down from "Map 99" to "Map 0" while the sort value stays the same, so
    // breaking ties by name would reverse them. A hundred entries also make it likely that an
    // unstable sort shows itself, which a handful might not.
    for (int i = 0; i < 100; ++i) {
        maps.push_back({ "Map " + std::to_string(99 - i), 0.05f });
        expected.push_back(maps.back().name);
    }
    maps.push_back({ "Fine", 0.01f });
    expected.insert(expected.begin(), "Fine");
    expected.push_back("Coarse");
    reply = CatalogueReply(maps);
    EXPECT_EQ(Names(*Ask()), expected);
}

// The texts from the root down to the node, joined by ':'.
std::string PathOf(const TreeViewNode* node)
{
    std::string path;
    // Stops at the node without a parent, so the root's own text is left out. A folder with an
    // empty name still adds its separator: a map "Nowhere" inside one gives ":Nowhere".
    for (; node && node->parent; node = node->parent)
        path = node->text + (path.empty() ? "" : ":") + path;
    return path;
}

// The paths of the nodes below the root for which the test holds, parents
// before their children, in list order.
std::vector<std::string> PathsWhere(const TreeViewNode& root, const std::function<bool(const TreeViewNode&)>& test)
{
    std::vector<std::string> paths;
    for (const TreeViewNode* child : root.children) {
        if (test(*child))
            paths.push_back(PathOf(child));
        // Children are searched even when their parent fails the test, so a match below an
        // unmatched folder is found.
        const std::vector<std::string> below = PathsWhere(*child, test);
        paths.insert(paths.end(), below.begin(), below.end());
    }
    return paths;
}

std::vector<std::string> LeafPaths(const TreeViewNode& root)
{
    // Nodes for maps carry data and folders do not, which is what separates them here.
    return PathsWhere(root, [](const TreeViewNode& node) { return node.data != nullptr; });
}

TEST_F(OnlineMapListTest, TreeFoldersFollowCategoriesEditionsAndPackages)
{
    // Puts one of the two packages on the device, so that Have counts as installed and Lack does
    // not.
    ASSERT_TRUE(WriteTextFile(GetMapStoreFolder() + "/Nautical/have.vtpkg", "index"));
    reply = Wire()
                .Int(0)
                .Int(1)
                .Int(7)
                .Bytes(EntriesBytes({
                    { "Edition", 0.04f, "Charts|2019", "/Tolvane/Charts/e.vtc" },
                    { "Baltic", 0.03f, "Old|Baltic", "/Tolvane/Old/b.vtc" },
                    { "Have", 0.02f, "Nautical", "/Tolvane/Nautical/have.vtpkg" },
                    { "Lack", 0.05f, "Nautical", "/Tolvane/Nautical/lack.VTPKG", 7 },
                    { "Bought", 0.06f, "Topo|Holland", "/Tolvane/Topo/h.vtc", 8 },
                    { "Nowhere", 0.07f, "", "/Tolvane/n.vtc" },
                }))
                .Int(0)
                .data;
    const auto list = Ask();
    TreeViewNode root;
    // The last argument names the categories to show open. Maps of products that are not held are
    // listed too, such as Bought with product 8.
    list->AddToTree(root, false, { "Topo|Holland", "Nautical" });
    // Packages get a folder of their own within their category, whatever the case of the
    // extension. A category with a year, or one starting with "Old", moves below "Old Editions".
    // Folders follow the smallest value beneath them: Nautical has 0.02, Old Editions 0.03 and
    // Topo 0.06, so Lack with 0.05 still precedes Baltic with 0.03.
    EXPECT_EQ(LeafPaths(root),
        (std::vector<std::string> { "Nautical:Packages:Have", "Nautical:Packages:Lack",
            "Old Editions:Old:Baltic:Baltic", "Old Editions:Charts:2019:Edition", "Topo:Holland:Bought", ":Nowhere" }));

    TreeViewNode* nautical = root.FindByPath("Nautical", ':');
    ASSERT_NE(nautical, nullptr);
    TreeViewNode* packages = nautical->children.front();
    // Only "Nautical" was asked for, and its Packages folder opens with it.
    EXPECT_TRUE(nautical->expanded && packages->expanded);
    EXPECT_EQ(packages->children[0]->icon, "qrc:/installed.svg");
    EXPECT_EQ(packages->children[1]->icon, "qrc:/cloud_download.svg") << "a click downloads it";
    // The folder keeps the smallest value of its maps. The expected value is widened from float,
    // since 0.02 written as a double is a different number.
    EXPECT_EQ(nautical->sortMin2, static_cast<double>(0.02f));
    EXPECT_EQ(root.FindByPath("Old Editions", ':')->sortMin2, static_cast<double>(0.03f));
    EXPECT_TRUE(root.FindByPath("Topo:Holland", ':')->expanded);
    EXPECT_FALSE(root.FindByPath("Old Editions", ':')->expanded);

    TreeViewNode held;
    // With true, only maps of held products remain: the reply lists 7, and 0 is held as well, so
    // Bought with product 8 disappears along with its folders.
    list->AddToTree(held, true, {});
    EXPECT_EQ(LeafPaths(held),
        (std::vector<std::string> { "Nautical:Packages:Have", "Nautical:Packages:Lack",
            "Old Editions:Old:Baltic:Baltic", "Old Editions:Charts:2019:Edition", ":Nowhere" }));
}

TEST_F(OnlineMapListTest, ShownCategoriesFollowExpandedFoldersAndTheOpenMapIsSelected)
{
    reply = CatalogueReply({
        { "Ijssel", 0.01f, "Topo|Holland", "/Tolvane/Topo/ijssel.vtc" },
        { "Ijssel copy", 0.02f, "Old|Holland", "/Tolvane/Topo/ijssel.vtc" },
        { "Baltic", 0.03f, "Nautical|Baltic", "/Tolvane/Nautical/baltic.vtc" },
    });
    const auto list = Ask();
    TreeViewNode root;
    root.expanded = true;
    list->AddToTree(root, false, { "Topo|Holland" });
    // Topo is opened by the test itself, so that the whole way down to Holland is expanded.
    root.FindByPath("Topo", ':')->expanded = true;

    std::set<std::string> shown { "Nautical|Baltic", "Somewhere|Else" };
    RememberShownCategories(root, true, shown);
    // Nautical|Baltic is in the tree but closed, so it is dropped. Somewhere|Else is not in this
    // tree, which says nothing about it, so it is kept.
    EXPECT_EQ(shown, (std::set<std::string> { "Topo|Holland", "Somewhere|Else" }));

    // This opens folders, so the remembered categories are checked before it. The first part of
    // the store's path, "/Tolvane", corresponds to the local store folder.
    SelectCurrentMapNodes(root, GetMapStoreFolder() + "/Topo/ijssel.vtc");
    // Two entries name the same file, and both are selected, each with the folders above it
    // opened.
    EXPECT_EQ(PathsWhere(root, [](const TreeViewNode& node) { return node.selected; }),
        (std::vector<std::string> { "Topo:Holland:Ijssel", "Old Editions:Old:Holland:Ijssel copy" }));
    EXPECT_TRUE(root.FindByPath("Old Editions:Old:Holland", ':')->expanded);
    EXPECT_FALSE(root.FindByPath("Nautical", ':')->expanded);
}

} // namespace
