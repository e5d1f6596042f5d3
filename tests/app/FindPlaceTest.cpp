// The find place dialog in the main window of the real QML engine, over
// place-name files of ostrel-placewriter and the real mark manager.

#include "app/DlgFindPlace.h"
#include "app/VeltropeAppModel.h"
#include "app/dialogs/CreateDialog.h"
#include "charts/view/QuickChartView.h"
#include "core/geo/NoValue.h"
#include "core/geo/placewriter/PlaceWriter.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"
#include "shell/TreeModel.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/charts/view/ChartViewFixtures.h"
#include "tests/overlays/marks/MarkTestSupport.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

constexpr const char* kOnePage = "screen 800 600\npage\nitem 9001 0 0 10 10 5\n";
// The layout's screen size, 800 by 600, is also the size FindPlaceOnChart gives the window before
// it looks for the chart.
constexpr const char* kChartPage = "screen 800 600\npage\nitem 111 0 0 38 64 2\n";

// "Towns" with 23 places named "Town 1" to "Town 23", "Harbours" with seven
// "Haven" places and six "Berth" places, one of them "Zürich Berth", and
// "Anchorages" with "Roads" on the chart of the view tests.
std::string WritePlaceFile()
{
    std::string list;
    // A line of the list is category, latitude, longitude and name, with tabs between them, so a
    // name may contain spaces.
    const auto add = [&list](const char* category, double lat, double lon, const std::string& name) {
        list += std::string(category) + "\t" + std::to_string(lat) + "\t" + std::to_string(lon) + "\t" + name + "\n";
    };
    for (int i = 1; i <= 23; ++i)
        add("Towns", 52 + i * 0.01, 5, "Town " + std::to_string(i));
    // The seven places share latitude 52.2 and run from longitude 5.01 to 5.07; later tests expect
    // these two longitudes as the edges of the category's box.
    for (int i = 1; i <= 7; ++i)
        add("Harbours", 52.2, 5 + i * 0.01, "Haven " + std::to_string(i));
    add("Harbours", 52.5, 5, "Berth 2");
    add("Harbours", 52.01, 5, "Berth 10");
    add("Harbours", 52.3, 5, "Berth 1");
    add("Harbours", 52.4, 5, "North Berth");
    add("Harbours", 52.45, 5, "South Berth");
    add("Harbours", 52.6, 5, "Z\u00FCrich Berth");
    add("Anchorages", viewtest::kLat + 0.1, viewtest::kLon + 0.1, "Roads");
    placewriter::PlaceFile file;
    std::string error;
    EXPECT_TRUE(placewriter::ReadPlaceList(list, file, error)) << error;
    const std::string path = TestHome() + "/places.vtq";
    WriteFile(path, placewriter::PlaceFileBytes(file));
    return path;
}

// A top-level row or branch as the test reads it: its text, whether it is
// open, and its children's texts in display order.
struct Row {
    std::string text;
    bool expanded;
    std::vector<std::string> children;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this function through argument-dependent lookup, so it has to stay in Row's
// namespace. It makes a failed comparison print the rows as text and not as bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << '"' << row.text << '"' << (row.expanded ? " open" : " closed") << " [";
    for (const std::string& child : row.children)
        *out << '"' << child << "\" ";
    *out << ']';
}

class FindPlaceIn : public ::testing::Test {
protected:
    explicit FindPlaceIn(const char* layout)
        : window(layout)
    { }

    void SetUp() override
    {
        // The outline file outlives the dialog, so a category opened in one test would come up
        // open in the next. Marks live in a shared manager and would turn up in later searches in
        // the same way.
        std::remove(CDlgFindPlace::OutlinePath().c_str());
        MarkManager().DeleteAll();
    }

    CDlgFindPlace* Open(const std::string& placeFile)
    {
        dialog = CreateDialog<CDlgFindPlace>(VT_HWND {}, [&](CDlgFindPlace& d) { d.init(placeFile); });
        return dialog;
    }

    // Calls the search slot directly, past the search field, so neither focus nor keys are
    // involved. The tests read the new rows as soon as it returns.
    void Type(const char* text) { dialog->onChangedSearch(QString::fromUtf8(text)); }

    TreeViewNode& Root() { return dialog->Model()->root; }

    // Reads two levels, the top rows and their direct children. A closed, counted category has no
    // child nodes yet, so its list comes out empty; deeper folders, such as those under Overlays,
    // need FindByPath.
    std::vector<Row> Rows()
    {
        std::vector<Row> rows;
        TreeViewNode& root = Root();
        for (int i = 0; i < root.ChildCount(); ++i) {
            TreeViewNode* row = root.ChildAt(i);
            Row shown { row->text, row->expanded, {} };
            for (int j = 0; j < row->ChildCount(); ++j)
                shown.children.push_back(row->ChildAt(j)->text);
            rows.push_back(shown);
        }
        return rows;
    }

    void Expand(TreeViewNode& node)
    {
        // Reports the row to the model as opened, the way a view would, so the test does not
        // depend on the view having drawn it.
        CTreeModel* model = dialog->Model();
        model->onExpanded(model->indexOfNode(&node), true);
    }

    MainWindowFixture window;
    // Does not own the dialog. It turns null when the dialog is destroyed after closing, which
    // tests wait for before they open another one.
    QPointer<CDlgFindPlace> dialog;
};

// A window without a chart, and no own ship's fix: nothing to measure from.
class FindPlace : public FindPlaceIn {
protected:
    FindPlace()
        : FindPlaceIn(kOnePage)
    { }
};

// A chart over the page showing the view tests' ocean map around their
// place.
class FindPlaceOnChart : public FindPlaceIn {
protected:
    FindPlaceOnChart()
        : FindPlaceIn(kChartPage)
    { }

    void SetUp() override
    {
        FindPlaceIn::SetUp();
        // The static's initialiser runs once per process, so the maps are installed before this
        // fixture's first test and not again. The comma operator drops the call's own result and
        // yields true.
        static const bool installed = (viewtest::InstallMaps({ viewtest::kOcean }), true);
        ASSERT_TRUE(installed);
        ASSERT_TRUE(window.Resize(800, 600));
        chart = CVeltropeAppModel::FindChartView(false);
        ASSERT_NE(chart, nullptr);
        chart->openMapFile(viewtest::MapPath(viewtest::kOcean));
        chart->View()->GotoLocation({}, viewtest::kLat, viewtest::kLon, true);
        // With the lock off, the centre that tests read later comes from the place that was chosen
        // and not from the own ship.
        chart->View()->SetGPSLock({}, false);
    }

    // The middle of the view's central bounds.
    std::pair<double, double> ViewCentre() const
    {
        // The mean of the shown bounds is the centre as long as the view does not cross the 180th
        // meridian; the tests compare it with a tolerance.
        CBounds shown;
        CVeltropeAppModel::GetViewBounds(shown, false);
        return { (shown.minLat + shown.maxLat) / 2, (shown.minLon + shown.maxLon) / 2 };
    }

    CDisplayViewQuickChart* chart = nullptr;
};

constexpr const char* kHint = "Enter a placename, overlay name or grid coordinates in the space above";
constexpr const char* kNoDatabase = "No placename database. Try search using another map";

TEST_F(FindPlace, ListsPlacesByCategoryOpeningSmallOnesAndCountingLargeOnes)
{
    ASSERT_NE(Open(WritePlaceFile()), nullptr);
    EXPECT_EQ(Rows(), (std::vector<Row> { { kHint, false, {} } })) << "an empty text";

    // Seven "haven" places give a closed row with a count, six "berth" places an open one, so the
    // limit for opening lies between 6 and 7. Blanks and tabs around the text are ignored, and a
    // match may start inside a name, as in "North Berth". Names follow the natural order, 2 before
    // 10, and a capital Ü finds ü. A text without a match brings back the hint.
    struct Case {
        const char* text;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases {
        { "haven", { { "Harbours (7)", false, {} } } },
        { "  berth\t",
            { { "Harbours", true,
                { "Berth 1", "Berth 2", "Berth 10", "North Berth", "South Berth", "Z\u00FCrich Berth" } } } },
        { "Z\u00DCR", { { "Harbours", true, { "Z\u00FCrich Berth" } } } },
        { "qxz", { { kHint, false, {} } } },
    };
    for (const Case& c : cases) {
        Type(c.text);
        EXPECT_EQ(Rows(), c.rows) << c.text;
    }
}

TEST_F(FindPlace, ReadsCoordinatesOnlyWithinRangeAndNotAtZero)
{
    ASSERT_NE(Open({}), nullptr);
    EXPECT_EQ(Rows(), (std::vector<Row> { { kNoDatabase, false, {} } }));
    // "0, 0" is in range but gives no coordinates row. "0.001 0" does, and shows 0.001 * 60 =
    // 0.060 minutes. 95 is past 90, the largest latitude. The no-database row stays below the
    // coordinates, since there is still no file to search.
    const std::vector<std::pair<const char*, std::vector<Row>>> cases {
        { "0, 0", { { kNoDatabase, false, {} } } },
        { "0.001 0", { { "Coordinates", true, { "0\u00B000.060'N, 0\u00B000.000'E" } }, { kNoDatabase, false, {} } } },
        { "95 5", { { kNoDatabase, false, {} } } },
    };
    for (const auto& [text, rows] : cases) {
        Type(text);
        EXPECT_EQ(Rows(), rows) << text;
    }
}

TEST_F(FindPlace, ListsTheUsersObjectsUnderTheirCategoriesWithoutPlaceFile)
{
    // The colon separates folder levels, so this mark lands in North inside Harbours. A mark
    // without a category, like the next one, goes to the Marks folder.
    MarkAt(52.1, 5.1, "Quay")->SetCategory("Harbours:North");
    MarkAt(52.2, 5.2, "Old quay");
    MarkManager().DeleteMark(MarkAt(52.3, 5.3, "Lost quay"));
    ASSERT_NE(Open({}), nullptr);
    Type("quay");
    TreeViewNode* overlays = Root().FindByPath("Overlays", ':');
    ASSERT_NE(overlays, nullptr);
    TreeViewNode* north = Root().FindByPath("Overlays:Harbours:North", ':');
    ASSERT_NE(north, nullptr);
    ASSERT_EQ(north->ChildCount(), 1);
    EXPECT_EQ(north->ChildAt(0)->text, "Quay");
    EXPECT_EQ(north->ChildAt(0)->kind, CDlgFindPlace::kObjectRow);
    TreeViewNode* marks = Root().FindByPath("Overlays:Marks", ':');
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->ChildCount(), 1) << "the deleted mark is absent";
    EXPECT_EQ(marks->ChildAt(0)->text, "Old quay");
    EXPECT_EQ(Root().FindByPath("Overlays:Harbours:North:Marks", ':'), nullptr);
    // min2 and max2 hold latitudes, min1 and max1 longitudes. The box spans the two remaining
    // marks, 52.1 to 52.2; counting the deleted one would have moved max2 to 52.3.
    EXPECT_NEAR(overlays->bounds.min2, 52.1, 0.01) << "the folder holds its objects' box";
    EXPECT_NEAR(overlays->bounds.max2, 52.2, 0.01);
}

TEST_F(FindPlace, AnOpenedCountedCategoryStaysOpenWhileTypingAndReturnsFromTheFile)
{
    const std::string places = WritePlaceFile();
    ASSERT_NE(Open(places), nullptr);
    Type("town");
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].text, "Towns (23)");
    EXPECT_FALSE(Rows()[0].expanded);
    Expand(*Root().ChildAt(0));
    // "town 1" matches Town 1 and Town 10 to Town 19, eleven places. That is above the limit for
    // opening by itself, so the row can be open here just because the user opened the category
    // before.
    Type("town 1");
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_TRUE(Rows()[0].expanded) << "the live outline keeps " << Rows()[0].text << " open";
    Type("town");
    EXPECT_TRUE(Rows()[0].expanded);
    // Closing saves the outline even with the reject code 1. The wait that follows matters, as the
    // next Open reuses the same pointer.
    dialog->closeDialog(1);
    ASSERT_TRUE(WaitUntil([&] { return dialog.isNull(); }));

    ASSERT_NE(Open(places), nullptr);
    Type("town");
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_TRUE(Rows()[0].expanded) << "the saved outline opens it again";
}

// A counted category holds no rows until the user opens it in the view;
// then they come in the order an open category shows.
TEST_F(FindPlace, AClosedCategoryMakesItsRowsWhenOpenedInTheView)
{
    ASSERT_NE(Open(WritePlaceFile()), nullptr);
    Type("haven");
    ASSERT_EQ(Rows(), (std::vector<Row> { { "Harbours (7)", false, {} } }));
    auto* tree = window.window->findChild<QQuickItem*>("findPlaceTree");
    ASSERT_NE(tree, nullptr);
    // The view takes over the model's rows with a delay; keys pressed before its one row is there
    // would find nothing to open.
    ASSERT_TRUE(WaitUntil([&] { return tree->property("rows").toInt() == 1; }));

    // Down to the category, Return opens it.
    auto* field = window.window->findChild<QQuickItem*>("searchField");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return field->hasActiveFocus(); }));
    QTest::keyClick(window.window, Qt::Key_Down);
    QTest::keyClick(window.window, Qt::Key_Return);
    EXPECT_EQ(Rows(),
        (std::vector<Row> { { "Harbours (7)", true,
            { "Haven 1", "Haven 2", "Haven 3", "Haven 4", "Haven 5", "Haven 6", "Haven 7" } } }));
    EXPECT_TRUE(WaitUntil([&] { return tree->property("rows").toInt() == 8; }))
        << tree->property("rows").toInt() << " rows shown";
    // Haven 7 is child 6 and lies at longitude 5 + 7 * 0.01 = 5.07.
    EXPECT_DOUBLE_EQ(Root().ChildAt(0)->ChildAt(6)->bounds.min1, 5.07) << "a made row carries its place";

    Type("haven 7");
    EXPECT_EQ(Rows(), (std::vector<Row> { { "Harbours", true, { "Haven 7" } } }));
}

// The place-name file cut in place while the dialog is open, then written
// whole again: the places it no longer holds are left out and the status
// line says so; the next search reads the file as it is then.
TEST_F(FindPlace, AFileCutWhileOpenIsSaidAndTheNextSearchReadsItAsItIsThen)
{
    const std::string places = WritePlaceFile();
    const std::string whole = ReadFile(places);
    ASSERT_NE(Open(places), nullptr);
    Type("town");
    ASSERT_EQ(Rows(), (std::vector<Row> { { "Towns (23)", false, {} } }));

    // Header, "Towns", "Harbours" and "Anchorages", five whole places
    // "Town 1" to "Town 5" and three bytes of the sixth.
    const off_t cut = 16 + 30 + 33 + 35 + 5 * 31 + 3;
    ASSERT_EQ(::truncate(places.c_str(), cut), 0);
    Expand(*Root().ChildAt(0));
    // As the view asks for the rows of the row it opens.
    dialog->Model()->fetchMore(dialog->Model()->indexOfNode(Root().ChildAt(0)));
    const std::vector<std::string> held { "Town 1", "Town 2", "Town 3", "Town 4", "Town 5" };
    // The label keeps the 23 counted before the cut, while the rows are read when the category
    // opens and stop at the last whole place.
    EXPECT_EQ(Rows(), (std::vector<Row> { { "Towns (23)", true, held } }));
    const QString said = "The placename database changed while it was read: some places may be missing";
    EXPECT_TRUE(WaitUntil([this, &said] { return window.model->statusText() == said; }))
        << window.model->statusText().toStdString();

    // The trailing space makes a different text that matches the same names. The new search reads
    // the shortened file and lists its five places without a count.
    Type("town ");
    EXPECT_EQ(Rows(), (std::vector<Row> { { "Towns", true, held } }));
    WriteFile(places, whole);
    Type("town");
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].children.size(), 23u) << "the category the user opened stays open";
}

// A row whose object was deleted or destroyed after the list was built is
// not used: choosing it builds the list afresh and leaves the dialog open.
TEST_F(FindPlace, ChoosingARowWhoseObjectWentRebuildsTheList)
{
    struct Case {
        const char* name;
        const char* folder;
        std::function<void()> make;
        std::function<void()> remove;
    };
    // Shared by the last two cases: their make functions set it, and the deleting case reads it
    // again in remove. It is captured by reference, so it has to outlive the table.
    COverlayMark* mark = nullptr;
    const std::vector<Case> cases {
        { "a disposable track destroyed by the purge", "Overlays:Tracks",
            [] {
                COverlayTrack& track = TrackManager().AppendNewTrack("Quay track");
                track.AddPoint({ 52.1, 5.1 }, false);
                track.modified = 0;
            },
            [] { TrackManager().Purge(); } },
        { "a mark destroyed with every mark", "Overlays:Marks", [&mark] { mark = MarkAt(52.1, 5.1, "Quay"); },
            [] { MarkManager().DeleteAll(); } },
        { "a deleted mark", "Overlays:Marks", [&mark] { mark = MarkAt(52.1, 5.1, "Quay"); },
            [&mark] { MarkManager().DeleteMark(mark); } },
    };
    for (const Case& c : cases) {
        c.make();
        ASSERT_NE(Open({}), nullptr) << c.name;
        Type("quay");
        TreeViewNode* folder = Root().FindByPath(c.folder, ':');
        ASSERT_NE(folder, nullptr) << c.name;
        ASSERT_EQ(folder->ChildCount(), 1) << c.name;
        // The index is taken while the object still exists and used after it has gone. Removing
        // the object does not touch the list, so the row is still there and the dialog has to
        // notice by itself.
        const QModelIndex row = dialog->Model()->indexOfNode(folder->ChildAt(0));
        c.remove();
        dialog->itemSelected(row, nullptr);
        EXPECT_FALSE(dialog->IsClosing()) << c.name;
        // The folder held this one row, so its absence shows that the choice rebuilt the list.
        EXPECT_EQ(Root().FindByPath(c.folder, ':'), nullptr) << c.name;
        dialog->closeDialog(1);
        ASSERT_TRUE(WaitUntil([&] { return dialog.isNull(); })) << c.name;
        MarkManager().DeleteAll();
    }
}

TEST_F(FindPlace, ChoosingARowWithABoxClosesTheDialogAndAHintDoesNothing)
{
    ASSERT_NE(Open(WritePlaceFile()), nullptr);
    CTreeModel* model = dialog->Model();
    dialog->itemSelected(model->indexOfNode(Root().ChildAt(0)), nullptr);
    EXPECT_FALSE(dialog->IsClosing()) << "the hint row has no box";
    Type("haven");
    TreeViewNode* harbours = Root().ChildAt(0);
    EXPECT_DOUBLE_EQ(harbours->bounds.min1, 5.01) << "the category holds its places' box";
    EXPECT_DOUBLE_EQ(harbours->bounds.max1, 5.07);
    dialog->itemSelected(model->indexOfNode(harbours), nullptr);
    EXPECT_TRUE(dialog->IsClosing());
}

// The view's centre orders the places by distance: "Berth 10" (52.01 N)
// before "Berth 2" (52.5 N), which the natural order puts first.
TEST_F(FindPlaceOnChart, OrdersByDistanceFromTheViewAndChoosingMovesTheView)
{
    ASSERT_NE(Open(WritePlaceFile()), nullptr);
    Type("berth");
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].children,
        (std::vector<std::string> {
            "Berth 10", "Berth 1", "North Berth", "South Berth", "Berth 2", "Z\u00FCrich Berth" }));

    // Typed in the field, then Return and Down to the place and Return.
    auto* field = window.window->findChild<QQuickItem*>("searchField");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return field->hasActiveFocus(); }));
    field->setProperty("text", QString());
    for (const char key : std::string("roads"))
        QTest::keyClick(window.window, key);
    ASSERT_EQ(Rows(), (std::vector<Row> { { "Anchorages", true, { "Roads" } } }));
    // The first Return has to move the focus out of the field without choosing anything; the Down
    // and Return after it work on the list.
    QTest::keyClick(window.window, Qt::Key_Return);
    EXPECT_FALSE(dialog->IsClosing()) << "Return in the field only leaves it";
    QTest::keyClick(window.window, Qt::Key_Down);
    QTest::keyClick(window.window, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return dialog.isNull(); }));
    const auto [lat, lon] = ViewCentre();
    EXPECT_NEAR(lat, viewtest::kLat + 0.1, 0.001);
    EXPECT_NEAR(lon, viewtest::kLon + 0.1, 0.001);
}

// Damaged records at latitude 500 and at no number are no places: only the
// sound town is listed, and choosing its category goes to that town.
TEST_F(FindPlaceOnChart, PlacesNotOnTheGlobeAreLeftOutOfTheListAndOfTheirCategorysBox)
{
    const double good[] = { viewtest::kLat + 0.05, viewtest::kLon - 0.05 };
    placewriter::PlaceFile file;
    file.categories.resize(1);
    file.categories[0].name = "Towns";
    // Fills the structure directly, past the text list and its reader, so that the bad latitudes
    // reach the file as they are. The longitude is good in all three records, which leaves the
    // latitude as the reason to drop one.
    const auto town = [&file](const char* name, double latitude) {
        placewriter::Entry place;
        place.name = name;
        place.latitude = latitude;
        place.longitude = viewtest::kLon - 0.05;
        file.places.push_back(place);
    };
    town("Far Town", 500);
    town("Good Town", good[0]);
    town("Lost Town", std::numeric_limits<double>::quiet_NaN());
    const std::string path = TestHome() + "/damaged.vtq";
    WriteFile(path, placewriter::PlaceFileBytes(file));

    ASSERT_NE(Open(path), nullptr);
    Type("town");
    ASSERT_EQ(Rows(), (std::vector<Row> { { "Towns", true, { "Good Town" } } }));
    // With one place left the box is a single point, so minimum and maximum are equal and match
    // the stored values exactly. Had latitude 500 been counted, max2 would be 500.
    const TreeNodeBounds& box = Root().ChildAt(0)->bounds;
    EXPECT_EQ(box.min2, good[0]);
    EXPECT_EQ(box.max2, good[0]);
    EXPECT_EQ(box.min1, good[1]);
    EXPECT_EQ(box.max1, good[1]);
    dialog->itemSelected(dialog->Model()->indexOfNode(Root().ChildAt(0)), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return dialog.isNull(); }));
    const auto [lat, lon] = ViewCentre();
    EXPECT_NEAR(lat, good[0], 0.005) << "within a few pixels";
    EXPECT_NEAR(lon, good[1], 0.005);
}

TEST_F(FindPlaceOnChart, ChoosingAHiddenMarkShowsItThere)
{
    COverlayMark* quay = MarkAt(viewtest::kLat - 0.1, viewtest::kLon + 0.05, "Quay");
    quay->SetVisible(false);
    ASSERT_NE(Open({}), nullptr);
    // Being hidden does not keep a mark out of the search, and part of its name is enough to find
    // it.
    Type("qua");
    TreeViewNode* marks = Root().FindByPath("Overlays:Marks", ':');
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->ChildCount(), 1);
    dialog->itemSelected(dialog->Model()->indexOfNode(marks->ChildAt(0)), nullptr);
    EXPECT_TRUE(quay->visible);
    EXPECT_TRUE(dialog->IsClosing());
    // Read without waiting for the dialog to go, so the choice has to move the view before
    // itemSelected returns.
    const auto [lat, lon] = ViewCentre();
    EXPECT_NEAR(lat, viewtest::kLat - 0.1, 0.001);
    EXPECT_NEAR(lon, viewtest::kLon + 0.05, 0.001);
}

} // namespace
