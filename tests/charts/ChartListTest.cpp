/*
 * Checks the list of installed maps: scanning folders, reading one map's facts, choosing a map by
 * place and scale, deleting duplicates and building the selection tree. The tests write small
 * charts first and then construct a CChartList, which finds them without a further call. Entries
 * are ordered by scale key, finest first, and the tests index them by that order. Counts are
 * compared exactly, so the data folder may hold no maps but the test's own. The shown map types
 * and the open-charts handlers are shared state outside the list.
 */
#include "MapListFixtures.h"

#include "charts/maplist/ChartList.h"
#include "charts/maplist/MapListSettings.h"
#include "core/files/FileUtils.h"
#include "platform/Folders.h"
#include "shell/OpenChartsHooks.h"
#include "shell/TreeViewNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

using namespace charttest;
using ostrel::test::FileExists;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

namespace {

std::string Data(const std::string& relative)
{
    return GetAppDataPath() + "/" + relative;
}

std::vector<std::string> Names(const CChartList& list)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.Count(); ++i)
        names.push_back(list.Entry(i).name);
    return names;
}

// A lookup without a result gives null. Turning that into a word lets such cases share one table,
// so no fixture map may be named none.
std::string NameOf(const CChartOutline* entry)
{
    return entry ? entry->name : "none";
}

TEST(ChartListScan, ListsEachChartOnceInKeyOrder)
{
    WriteMap(Map(Data("a.vtc"), 10, 10, 2.0, "A"));
    WriteMap(Map(Data("sub/b.vtc"), 10, 10, 0.5, "B"));
    WriteMap(Map(Data("sub/deeper/c.VTC"), 10, 10, 1.0, "C"));
    // At 20000 bytes the file is longer than the 17824 that precede a chart's tile table, so its
    // content has to rule it out, not its length.
    WriteFile(Data("sub/notachart.vtc"), std::string(20000, 'x'));
    // The link leads back to sub, so a scan that followed it blindly would meet b and c again
    // under ever longer paths. The folder sub/deeper must exist by now, which the map written
    // above ensures.
    ASSERT_EQ(symlink(Data("sub").c_str(), Data("sub/deeper/loop").c_str()), 0);
    WriteMap(Map(TestHome() + "/external/d.vtc", 10, 10, 4.0, "D"));
    // The external folder once, a folder inside the data folder twice.
    WriteFile(Data("map_folders.txt"),
        TestHome() + "/external\n" + Data("sub") + "\r\n\n" + Data("sub") + "\n" + TestHome() + "/missing\n");

    CChartList list;
    EXPECT_EQ(Names(list), (std::vector<std::string> { "B", "C", "A", "D" }));
    EXPECT_NEAR(list.Entry(0).scaleKey, 0.5, 1e-9);
    EXPECT_EQ(list.Entry(1).path, Data("sub/deeper/c.VTC"));

    EXPECT_EQ(list.AddMap(Data("sub/b.vtc"), 0), &list.Entry(0)) << "a listed path gives its entry";
    EXPECT_EQ(list.AddMap(Data("sub/notachart.vtc"), 0), nullptr);
    EXPECT_EQ(list.Count(), 4u);

    // A folder whose tree gains a file is scanned again on the next check.
    list.RescanIfChanged();
    EXPECT_EQ(list.Count(), 4u);
    WriteMap(Map(Data("sub/new/e.vtc"), 10, 10, 3.0, "E"));
    list.RescanIfChanged();
    // E has key 3 and belongs between A at 2 and D at 4, so a rescan must keep the order and not
    // append.
    EXPECT_EQ(Names(list), (std::vector<std::string> { "B", "C", "A", "E", "D" }));
}

TEST(ChartListScan, SkipsTheTerrainCache)
{
    WriteMap(Map(Data("elev/12/x.vtc"), 10, 10, 1.0, "InTerrainCache"));
    WriteMap(Map(Data("maps/y.vtc"), 10, 10, 1.0, "Y"));
    CChartList list;
    EXPECT_EQ(Names(list), (std::vector<std::string> { "Y" }));
}

TEST(ChartListEntry, ReadsTheHeaderFacts)
{
    // The last two texts are edition and revision. A date in the revision is read month first and
    // packed as year, month, day: 03/15/2021 gives 20210315.
    WriteMap(Map(Data("facts.vtc"), 52, 4, 0.25, "", "Marine|Europe", "Ed 7", "03/15/2021"));
    WriteMap(Map(Data("edition.vtc"), 52, 4, 0.25, "Named", "Topo", "12/24/2019", "Rev 2"));
    WriteMap(Chunked(Map(Data("chunked.vtc"), 52, 4, 0.25, "Chunked")));

    CChartOutline facts;
    ASSERT_TRUE(facts.ReadHeader(Data("facts.vtc")));
    EXPECT_EQ(facts.name, Data("facts.vtc")) << "an empty name becomes the path";
    EXPECT_EQ(facts.mapType, "Marine|Europe");
    EXPECT_EQ(facts.date, 20210315u);
    EXPECT_NEAR(facts.scaleKey, 0.25, 1e-9);
    EXPECT_EQ(facts.chunked, 0);
    // A classic chart carries its tiles in its own file, so its data is there at once; a chunked
    // chart also needs its chunk file.
    EXPECT_EQ(facts.dataPresent, 1u);
    const double half = HalfSpanForKey(0.25);
    EXPECT_NEAR(facts.bounds.minLat, 52 - half, 1e-6);
    EXPECT_NEAR(facts.bounds.maxLon, 4 + half, 1e-6);

    CChartOutline edition;
    ASSERT_TRUE(edition.ReadHeader(Data("edition.vtc")));
    EXPECT_EQ(edition.date, 20191224u) << "a revision without a date falls back to the edition";

    CChartOutline chunked;
    ASSERT_TRUE(chunked.ReadHeader(Data("chunked.vtc")));
    EXPECT_EQ(chunked.chunked, 1);
    EXPECT_EQ(chunked.dataPresent, 0u) << "no chunk file yet";

    // Texts and outline beyond the first bytes the list reads at once.
    MapFixture far = Map(Data("far.vtc"), 52, 4, 0.25, std::string(150000, 'N'), "Far");
    // The outline reaches 0.1 degrees from the centre and sets the bounds, so latitude 52.1 is the
    // northern limit and 52.15 is not covered.
    far.outline = { { 51.9, 3.9 }, { 52.1, 3.9 }, { 52.1, 4.1 }, { 51.9, 4.1 } };
    WriteMap(far);
    CChartOutline farEntry;
    ASSERT_TRUE(farEntry.ReadHeader(Data("far.vtc")));
    EXPECT_EQ(farEntry.name.size(), 150000u);
    EXPECT_EQ(farEntry.mapType, "Far");
    EXPECT_NEAR(farEntry.bounds.maxLat, 52.1, 1e-9);
    EXPECT_TRUE(farEntry.Covers(52, 4));
    EXPECT_FALSE(farEntry.Covers(52.15, 4));

    WriteFile(Data("short.vtc"), std::string(100, '\0'));
    CChartOutline refused;
    EXPECT_FALSE(refused.ReadHeader(Data("short.vtc")));
    EXPECT_FALSE(refused.ReadHeader(Data("missing.vtc")));
    EXPECT_EQ(refused.scaleKey, 0);
}

TEST(ChartListLookups, ChooseTheMapForPositionAndScale)
{
    // Keys of whole degrees per fixture height, exact in binary, so that two
    // maps a factor two either side of the wanted scale fit exactly 0.5.
    const double unit = kWholeDegreeKey;
    WriteMap(Map(Data("fine.vtc"), 10, 10, unit, "fine"));
    WriteMap(Map(Data("coarse.vtc"), 10, 10, 4 * unit, "coarse"));
    // Keys just within and beyond 3 % of scale 1.
    WriteMap(Map(Data("k098.vtc"), -20, 40, 0.98, "k098"));
    WriteMap(Map(Data("k096.vtc"), -20, 40, 0.96, "k096"));
    // The only map at its place, of a type that is not shown.
    WriteMap(Map(Data("marine.vtc"), 30, 30, 1.0, "marine", "Marine"));
    // An outline across 180 degrees, stored with longitudes of both signs.
    MapFixture across = Map(Data("across.vtc"), 0, 180, 1.0, "across");
    // The true span is 179.2 to 180.8. Taking the smallest and largest stored longitude would give
    // -179.2 to 179.2 instead, nearly the whole globe without the strip itself.
    across.outline = { { -1, 179.2 }, { -1, -179.2 }, { 1, -179.2 }, { 1, 179.2 } };
    WriteMap(across);

    CChartList list;
    ASSERT_EQ(list.Count(), 6u);
    // Marine must be hidden by the current settings, otherwise the cases about hidden types would
    // pass without testing the fallback.
    ASSERT_FALSE(CChartList::IsMapTypeShown(*list.FindBestMap(30, 30, 1.0, false)));

    enum class Ask { Best, BestAnyType, MoreDetailed, LessDetailed };
    struct Case {
        const char* what;
        Ask ask;
        double lat, lon, scale;
        const char* expected;
    };
    // The fit is the smaller key divided by the larger: for 3 * unit, fine gives 1/3 and coarse
    // 3/4, so coarse wins. Zooming in takes the coarsest key below 0.97 times the scale, so at
    // scale 1 the map at 0.98 is skipped for 0.96, and at scale 10 coarse comes before fine.
    // Longitude -179.5 counts as 180.5 and 539.5 as 179.5, both within the outline across 180.
    const Case cases[] = {
        { "equal fits: the more detailed", Ask::Best, 10, 10, 2 * unit, "fine" },
        { "wanted scale 0: the most detailed", Ask::Best, 10, 10, 0, "fine" },
        { "the closer fit", Ask::Best, 10, 10, 3 * unit, "coarse" },
        { "a hidden type when no shown map covers", Ask::Best, 30, 30, 1.0, "marine" },
        { "any type", Ask::BestAnyType, 30, 30, 1.0, "marine" },
        { "nothing covers", Ask::Best, -60, -60, 1.0, "none" },
        { "zoom in skips keys within 3 %", Ask::MoreDetailed, -20, 40, 1.0, "k096" },
        { "zoom in with every key below 0.97 x scale", Ask::MoreDetailed, 10, 10, 10.0, "coarse" },
        { "zoom in at the finest map", Ask::MoreDetailed, 10, 10, unit, "none" },
        { "zoom out", Ask::LessDetailed, 10, 10, unit, "coarse" },
        { "zoom out at the coarsest map", Ask::LessDetailed, 10, 10, 4 * unit, "none" },
        { "zoom never falls back to hidden types", Ask::MoreDetailed, 30, 30, 5.0, "none" },
        { "zoom out never falls back to hidden types", Ask::LessDetailed, 30, 30, 0.1, "none" },
        { "across 180: the west side", Ask::Best, 0, -179.5, 1.0, "across" },
        { "across 180: the east side", Ask::Best, 0, 179.5, 1.0, "across" },
        { "across 180: beyond the outline", Ask::Best, 0, 179.1, 1.0, "none" },
        { "across 180: a longitude a turn away", Ask::Best, 0, 539.5, 1.0, "across" },
    };
    for (const Case& c : cases) {
        CChartOutline* found = nullptr;
        switch (c.ask) {
        case Ask::Best:
            found = list.FindBestMap(c.lat, c.lon, c.scale, false);
            break;
        case Ask::BestAnyType:
            found = list.FindBestMap(c.lat, c.lon, c.scale, true);
            break;
        case Ask::MoreDetailed:
            found = list.FindMoreDetailedMap(c.lat, c.lon, c.scale);
            break;
        case Ask::LessDetailed:
            found = list.FindLessDetailedMap(c.lat, c.lon, c.scale);
            break;
        }
        EXPECT_EQ(NameOf(found), c.expected) << c.what;
    }

    std::vector<CChartOutline*> atPlace;
    list.ListMapsAt(10, 10, atPlace);
    ASSERT_EQ(atPlace.size(), 2u);
    EXPECT_EQ(atPlace[0]->name, "fine");
    EXPECT_EQ(atPlace[1]->name, "coarse");
}

TEST(ChartListDuplicates, DeletesOnlyTheOlderCopiesOfOneMap)
{
    // Files with the same file name, chart name and bounds are copies of one map, and the later
    // revision date decides which stays.
    WriteMap(Map(Data("y2020/dup.vtc"), 10, 10, 1.0, "Harbour", "Topo", "", "01/01/2020"));
    WriteMap(Map(Data("y2021/dup.vtc"), 10, 10, 1.0, "Harbour", "Topo", "", "01/01/2021"));
    WriteFile(Data("y2020/dup.vc3"), "chunks");
    // Without dates the folder's number decides, compared as a number: 12 beats 3, although Ed12
    // sorts before Ed3 as text.
    WriteMap(Map(Data("Ed3/e.vtc"), 20, 20, 1.0, "Coast"));
    WriteMap(Map(Data("Ed12/e.vtc"), 20, 20, 1.0, "Coast"));
    // The same file name for other maps: another chart name, other bounds.
    WriteMap(Map(Data("other/dup.vtc"), 10, 10, 1.0, "Other harbour", "Topo", "", "01/01/2019"));
    // This map and the one above carry the oldest date, so matching by file name alone would
    // delete them.
    WriteMap(Map(Data("elsewhere/dup.vtc"), -40, -40, 1.0, "Harbour", "Topo", "", "01/01/2019"));

    int closed = 0;
    int reopened = 0;
    // Open charts are closed and reopened once around the whole batch, not once for each of the
    // two deleted maps.
    SetOpenChartsHandlers([&closed] { ++closed; }, [&reopened] { ++reopened; });
    CChartList list;
    ASSERT_EQ(list.Count(), 6u);
    EXPECT_EQ(list.DeleteDuplicateMaps(), 2);
    // The handlers hold references to the two local counters, so they have to go before the test
    // returns.
    SetOpenChartsHandlers({}, {});

    EXPECT_EQ(closed, 1);
    EXPECT_EQ(reopened, 1);
    EXPECT_FALSE(FileExists(Data("y2020/dup.vtc")));
    EXPECT_FALSE(FileExists(Data("y2020/dup.vc3"))) << "the chunk file goes with its chart";
    EXPECT_TRUE(FileExists(Data("y2021/dup.vtc")));
    EXPECT_FALSE(FileExists(Data("Ed3/e.vtc")));
    EXPECT_TRUE(FileExists(Data("Ed12/e.vtc")));
    EXPECT_TRUE(FileExists(Data("other/dup.vtc")));
    EXPECT_TRUE(FileExists(Data("elsewhere/dup.vtc")));
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.DeleteDuplicateMaps(), 0);
}

TEST(ChartListDuplicates, TrailingNumbers)
{
    // The number nearest the end counts, in whichever part of the path it stands: Ed7 wins over
    // v3, and e.vtc has no digits, so the 12 of its folder is used. Without digits the result is
    // 0.
    const std::pair<const char*, long long> cases[] = {
        { "Ed12/e.vtc", 12 },
        { "maps/v3/Ed7", 7 },
        { "chart.vtc", 0 },
        { "a", 0 },
        { "x/y/2019/a.vtc", 2019 },
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(GetTrailingNumber(text), number) << text;
}

TEST(ChartListTree, GroupsByTypeAndByFolder)
{
    // Types are stored by their full text, bar included. The setting comes before the tree is
    // built because it decides which branches start open.
    MapTypeSettings().show = { "Topo|Alps" };
    WriteMap(Map(Data("alps/a.vtc"), 46, 8, 0.5, "Alpine", "Topo|Alps"));
    WriteMap(Map(Data("alps/b.vtc"), 46, 9, 1.0, "Bernese", "Topo|Alps"));
    WriteMap(Chunked(Map(Data("sea/c.vtc"), 40, 5, 2.0, "Coast", "Marine")));

    CChartList list;
    TreeViewNode byType;
    list.AddMapsToTree(byType, "", false);
    ASSERT_EQ(byType.ChildCount(), 2);
    TreeViewNode* topo = byType.children[0];
    EXPECT_EQ(topo->text, "Topo");
    EXPECT_TRUE(topo->expanded) << "shown types are open";
    ASSERT_EQ(topo->ChildCount(), 1);
    TreeViewNode* alps = topo->children[0];
    EXPECT_EQ(alps->text, "Alps");
    EXPECT_EQ(alps->ChildCount(), 2);
    // A branch gathers values from the maps below it: the smallest scale key, here Alpine's 0.5,
    // and a box around both maps with longitude as its first axis.
    EXPECT_DOUBLE_EQ(topo->sortMin2, list.Entry(0).scaleKey);
    EXPECT_NEAR(topo->bounds.min1, 8 - HalfSpanForKey(0.5), 1e-6);
    EXPECT_NEAR(topo->bounds.max1, 9 + HalfSpanForKey(1.0), 1e-6);
    TreeViewNode* coast = byType.children[1]->children[0];
    EXPECT_EQ(coast->text, "Coast");
    EXPECT_EQ(coast->icon, "qrc:/cloud_download.svg") << "its chunks are not on the device";
    EXPECT_TRUE(alps->children[0]->icon.empty());

    TreeViewNode searched;
    // Passing true groups by folder. The search ignores case and looks at the chart name, since
    // alps/b.vtc does not contain bern, while the leaf shows the path relative to the data folder.
    list.AddMapsToTree(searched, "bern", true);
    ASSERT_EQ(searched.ChildCount(), 1);
    EXPECT_EQ(searched.children[0]->text, "Internal");
    ASSERT_EQ(searched.children[0]->ChildCount(), 1);
    EXPECT_EQ(searched.children[0]->children[0]->text, "alps/b.vtc");

    SelectMapTreeNode(&byType, Data("alps/b.vtc"));
    EXPECT_TRUE(alps->children[1]->selected);
    EXPECT_TRUE(alps->expanded);

    // Marine's branch is still closed, and the change reaches children only through an open
    // branch. The same call after opening it therefore adds the type.
    SetMapTreeNodeShown(byType.children[1], true);
    EXPECT_FALSE(MapTypeSettings().show.count("Marine")) << "children of a closed branch stay hidden";
    byType.children[1]->expanded = true;
    SetMapTreeNodeShown(byType.children[1], true);
    EXPECT_TRUE(MapTypeSettings().show.count("Marine"));
    SetMapTreeNodeShown(topo, false);
    EXPECT_FALSE(MapTypeSettings().show.count("Topo|Alps"));

    TreeViewNode inArea;
    // The box is west, east, south, north around 9 E, 46 N, which Alpine at 8 E does not reach.
    // Topo|Alps was hidden just above and its map is still listed, so this tree isn't limited to
    // shown types.
    list.AddMapsInBoundsToTree(inArea, CBounds { 8.9, 9.1, 45.9, 46.1 }, false);
    ASSERT_EQ(inArea.ChildCount(), 1);
    EXPECT_EQ(inArea.children[0]->children[0]->children[0]->text, "Bernese");
}

TEST(ChartListInformation, NamesTheHeaderTexts)
{
    chartwriter::ChartOptions options = FixtureOptions();
    options.scale = "1:50000";
    options.edition = "4";
    options.copyright = "Survey";
    options.polynomials = chartwriter::MakeChartPolynomials({ 1, 2, 1, 2 }, 128, 128, chartwriter::Projection::Linear);
    WriteClassicChart(Data("info.vtc"), MakeTestImage(128, 128), options);
    WriteFile(Data("text.vtc"), std::string(20000, 'x'));

    CChartOutline entry;
    entry.path = Data("info.vtc");
    EXPECT_EQ(ReadChartHeader(entry), "Scale: 1:50000. Ed: 4. (C): Survey");
    entry.path = Data("text.vtc");
    EXPECT_EQ(ReadChartHeader(entry), "Not a vtc file");
    entry.path = Data("missing.vtc");
    EXPECT_EQ(ReadChartHeader(entry), "Can't open file");
}

} // namespace
