/*
 * Checks the functions that rename, remove, move, offer and join category paths, whose levels are
 * separated by colons. Objects carry their path in a category field, while a set of extra
 * categories is passed along for paths kept apart from the objects, and an operation may change
 * both. The row operations run as tables of cases, each on freshly made objects, and compare the
 * complete outcome rather than the changed part alone. The picker tests need only a hand-built
 * tree of rows, and the last test pushes paths past the length limit and then saves them.
 */
#include "overlays/list/OverlayCategories.h"

#include "core/clock/ProgramClock.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/serialization/SerializableChunk.h"
#include "core/text/DateText.h"
#include "overlays/gpx/GpxReader.h"
#include "shell/TreeViewNode.h"
#include "tests/overlays/list/OverlayListFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// Keyed by name, which works because the names in MakeOverlayListObjects are all different. The
// value is the stored category, so an object standing under a default row such as Marks shows up
// with an empty string.
std::map<std::string, std::string> CategoriesByName()
{
    std::map<std::string, std::string> categories;
    for (const ListedObject& listed : ListedOverlayObjects())
        categories[listed.object->name] = listed.object->category;
    return categories;
}

TEST(OverlayCategories, RowOperationsMoveWholeLevels)
{
    using Operation = std::function<std::vector<CSyncable*>(const std::vector<ListedObject>&, ExtraCategories&)>;
    // The two expectations differ in kind: changed lists only the objects that get a new category,
    // while extras is the whole set as it must be afterwards.
    struct Case {
        const char* what;
        Operation operation;
        std::map<std::string, std::string> changed; // name -> new category
        ExtraCategories extras;
    };
    // An object with an empty category belongs to the default row of its kind. Renaming Marks
    // therefore gives the four plain marks the category Waypoints, but leaves R1 and T1 alone.
    // Removing a row lifts what is below it by one level: without Trips, "Trips:2023" becomes
    // "2023", "Trips" becomes empty, and the extra "Trips" goes away. Removing Marks changes only
    // T4, since the plain marks already have an empty category.
    const Case cases[] = {
        { "rename the default row Marks",
            [](auto& objects, auto& extras) { return RenameCategoryRow(objects, extras, "", "Marks", "Waypoints"); },
            { { "Mark 9", "Waypoints" }, { "Mark 10", "Waypoints" }, { "mark 2", "Waypoints" },
                { "Mark 3", "Waypoints" }, { "T4", "Waypoints:Sub" } },
            { "Archive", "Trips", "Trips:2024", "Waypoints:Empty" } },
        { "remove the top-level Trips",
            [](auto& objects, auto& extras) { return RemoveCategoryRow(objects, extras, "", "Trips"); },
            { { "Buoy FISH", "" }, { "Anchorage", "2023" }, { "Fishing run", "2023" } },
            { "2024", "Archive", "Marks:Empty" } },
        { "remove Trips:2023 into Trips",
            [](auto& objects, auto& extras) { return RemoveCategoryRow(objects, extras, "Trips", "2023"); },
            { { "Anchorage", "Trips" }, { "Fishing run", "Trips" } },
            { "Archive", "Marks:Empty", "Trips", "Trips:2024" } },
        { "remove the default row Marks",
            [](auto& objects, auto& extras) { return RemoveCategoryRow(objects, extras, "", "Marks"); },
            { { "T4", "Sub" } }, { "Archive", "Empty", "Trips", "Trips:2024" } },
        { "move Trips:2023 to the top level",
            [](auto& objects, auto& extras) { return MoveCategoryRow(objects, extras, "Trips", "2023", ""); },
            { { "Anchorage", "2023" }, { "Fishing run", "2023" } },
            { "Archive", "Marks:Empty", "Trips", "Trips:2024" } },
        { "move Trips:2023 into Archive",
            [](auto& objects, auto& extras) { return MoveCategoryRow(objects, extras, "Trips", "2023", "Archive"); },
            { { "Anchorage", "Archive:2023" }, { "Fishing run", "Archive:2023" } },
            { "Archive", "Marks:Empty", "Trips", "Trips:2024" } },
        { "move Trips with its extra category into Archive",
            [](auto& objects, auto& extras) { return MoveCategoryRow(objects, extras, "", "Trips", "Archive"); },
            { { "Buoy FISH", "Archive:Trips" }, { "Anchorage", "Archive:Trips:2023" },
                { "Fishing run", "Archive:Trips:2023" } },
            { "Archive", "Archive:Trips", "Archive:Trips:2024", "Marks:Empty" } },
        { "rename a category that only the extras hold",
            [](auto& objects, auto& extras) { return RenameCategoryRow(objects, extras, "Marks", "Empty", "Full"); },
            {}, { "Archive", "Marks:Full", "Trips", "Trips:2024" } },
        { "the level Trip is no prefix of Trips",
            [](auto& objects, auto& extras) { return RenameCategoryRow(objects, extras, "", "Trip", "Voyage"); }, {},
            { "Archive", "Marks:Empty", "Trips", "Trips:2024" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CleanManagers clean;
        MakeOverlayListObjects();
        const std::map<std::string, std::string> before = CategoriesByName();
        ExtraCategories extras { "Trips", "Trips:2024", "Archive", "Marks:Empty" };
        // The clock is moved on after the objects are made, and the tick carries it over to
        // HeartbeatNow. An object that the operation did not stamp would otherwise hardly differ
        // from one that it did.
        SetProgramClockOffset(100.0);
        CHeartbeat::Tick();
        const std::vector<ListedObject> objects = ListedOverlayObjects();

        const std::vector<CSyncable*> changed = c.operation(objects, extras);

        // Starting from the full map before the operation makes the comparison fail also when an
        // object outside the case's list was changed.
        std::map<std::string, std::string> expected = before;
        for (const auto& [name, category] : c.changed)
            expected[name] = category;
        EXPECT_EQ(CategoriesByName(), expected);
        EXPECT_EQ(extras, c.extras);
        std::set<std::string> changedNames;
        for (const CSyncable* object : changed) {
            changedNames.insert(object->name);
            EXPECT_EQ(object->modified, HeartbeatNow()) << object->name;
        }
        std::set<std::string> expectedNames;
        for (const auto& [name, category] : c.changed)
            expectedNames.insert(name);
        EXPECT_EQ(changedNames, expectedNames) << "only what moved is touched and announced";
        // The offset is shared by the whole program, so it goes back to zero before the next case
        // makes its objects.
        SetProgramClockOffset(0.0);
        CHeartbeat::Tick();
    }
}

// A tree of rows as the overlay list builds it; objects stand as rows with
// data.
class PickerTree : public ::testing::Test {
protected:
    TreeViewNode* Category(TreeViewNode* parent, const std::string& text) { return parent->AddChild(text); }
    TreeViewNode* Object(TreeViewNode* parent, const std::string& text)
    {
        TreeViewNode* row = parent->AddChild(text);
        // Data that is not null is what tells an object row from a category row here. The pointer
        // itself has no meaning, and the fixture is merely at hand.
        row->data = this;
        return row;
    }

    TreeViewNode root;
};

TEST_F(PickerTree, OffersNeitherTheParentNorTheRowNorWhatLiesBelow)
{
    TreeViewNode* a = Category(&root, "A");
    TreeViewNode* b = Category(a, "B");
    Category(b, "X");
    Object(b, "In B");
    Category(a, "D");
    TreeViewNode* marks = Category(&root, "Marks");
    const TreeViewNode* mark = Object(marks, "Mark 9");
    Category(marks, "Sub");
    TreeViewNode* object = Object(Category(&root, "Holds"), "Category of an object row");
    Category(object, "never offered");

    // Moving B, which lies in A: A is left out as the present parent, A:B as the row itself and
    // A:B:X as lying below it. A:D remains. Leaving out a parent does not leave out its other
    // children.
    EXPECT_EQ(CategoryPickerPaths(root, "A", b->GetPath()),
        (std::vector<std::string> { "A:D", "Marks", "Marks:Sub", "Holds" }));
    // With an empty row path only the parent is left out, as for an object: Marks is missing, but
    // Marks:Sub is offered.
    EXPECT_EQ(CategoryPickerPaths(root, mark->parent->GetPath(), ""),
        (std::vector<std::string> { "A", "A:B", "A:B:X", "A:D", "Marks:Sub", "Holds" }));
    // For a row at the top level the parent path is empty, and the whole branch of A drops out.
    EXPECT_EQ(
        CategoryPickerPaths(root, "", a->GetPath()), (std::vector<std::string> { "Marks", "Marks:Sub", "Holds" }));
}

TEST_F(PickerTree, ANewSubCategoryOfThePickerTakesTheCategoryInside)
{
    CleanManagers clean;
    OverlayListObjects made = MakeOverlayListObjects();
    made.mark9->category = "A:B";
    made.t2->category = "A:B:Deeper";
    TreeViewNode* b = Category(Category(&root, "A"), "B");
    ExtraCategories extras;

    // The new category C lies beside B, so the target is "A:C". Moving B there puts "C" in the
    // middle of the path: "A:B:Deeper" becomes "A:C:B:Deeper", with the levels below B kept.
    const std::string chosen = JoinCategoryPath(b->parent->GetPath(), "C");
    MoveCategoryRow(ListedOverlayObjects(), extras, b->parent->GetPath(), b->text, chosen);

    EXPECT_EQ(made.mark9->category, "A:C:B");
    EXPECT_EQ(made.t2->category, "A:C:B:Deeper");
}

TEST(OverlayCategories, ActionsChosenEarlierSkipWhatWentSince)
{
    CleanManagers clean;
    OverlayListObjects made = MakeOverlayListObjects();
    // Serials are kept instead of pointers because two of the objects are deleted before the
    // choice is used, and a pointer to them would dangle.
    const std::vector<std::uint64_t> chosen = SerialsOf({ made.mark9, made.r1, made.t2, made.buoy });
    MarkManager().DeleteMark(made.mark9);
    TrackManager().DeleteTrack(*made.t2);

    const std::vector<ListedObject> still = StillListed(chosen);

    // What is left keeps the order of the choice, r1 before buoy. The default row follows the kind
    // of object, not its category: buoy lies in Trips and still reports Marks.
    ASSERT_EQ(still.size(), 2u);
    EXPECT_EQ(still[0].object, made.r1);
    EXPECT_STREQ(still[0].defaultRow, OverlayRows::kRoutes);
    EXPECT_EQ(still[1].object, made.buoy);
    EXPECT_STREQ(still[1].defaultRow, OverlayRows::kMarks);
}

// Every way a category path is made from long levels stays within what the
// marks, routes and tracks files store, cut at a character boundary, so
// that they are still saved: a new sub-category, a rename, a move of a
// category or of objects, a new object's template and a category handed in
// (a link, an import into a category). A GPX type needs no cut: the reader
// gives no text of more than XmlNode::kMaxTextLength.
TEST(OverlayCategories, EveryPathMadeFitsTheFilesAtACharacterBoundary)
{
    constexpr std::size_t kLimit = CSerializable::Chunk::kMaxStringLength;
    // Two-byte characters after a level of five bytes: the limit falls
    // inside one.
    const auto levels = [](const char* head, std::size_t bytes) {
        // Adds whole characters while they fit, so the result has the wanted number of bytes or
        // one less, and is itself never cut inside a character.
        std::string path = head;
        while (path.size() + 2 <= bytes)
            path += "\xC3\xA9";
        return path;
    };
    const std::string longPath = levels("Trip:", kLimit - 30);
    // These are 30 characters of two bytes. Joined to longPath with a colon they give at least
    // kLimit + 30 bytes, so each join of the two has to be cut.
    const std::string longName = levels("", 60);
    const std::string gpx = TestHome() + "/import.gpx";
    WriteFile(gpx,
        "<gpx><trk><name>Imported</name><trkseg><trkpt lat=\"52\" lon=\"5\"/><trkpt lat=\"52.1\" lon=\"5\"/>"
        "</trkseg></trk><wpt lat=\"52\" lon=\"5\"><name>Imported</name></wpt></gpx>");

    using Operation = std::function<void(OverlayListObjects&, ExtraCategories&)>;
    struct Case {
        const char* what;
        Operation operation;
    };
    const Case cases[] = {
        { "a new sub-category", [&](auto&, auto& extras) { extras.insert(JoinCategoryPath(longPath, longName)); } },
        { "a rename",
            [&](auto& made, auto& extras) {
                // This path is still 24 bytes or more below the limit. Only the rename from Short
                // to the 60 bytes of longName takes it over.
                made.buoy->category = longPath + ":Short";
                RenameCategoryRow(ListedOverlayObjects(), extras, longPath, "Short", longName);
            } },
        { "a move of a category",
            [&](auto& made, auto& extras) {
                made.buoy->category = "Short:" + longName;
                MoveCategoryRow(ListedOverlayObjects(), extras, "", "Short", longPath);
            } },
        { "a move of objects", [&](auto& made, auto&) { made.t2->SetCategory(JoinCategoryPath(longPath, longName)); } },
        { "a renamed prefix",
            [&](auto& made, auto&) {
                made.buoy->category = "Short:" + longName;
                // The new prefix comes first and the old one second: the leading Short is replaced
                // by longPath.
                made.buoy->RenameCategoryPrefix(longPath, "Short");
            } },
        { "a new object's template",
            [&](auto&, auto&) {
                SetDateTimeTemplateProfileTexts(longName, {});
                // The template is only four bytes longer than longPath and so fits by itself; the
                // path can grow past the limit only when the template is filled in for a new
                // object.
                MarkManager().DefaultMark().category = longPath + ":%0%";
                TrackManager().DefaultTrack().category = longPath + ":%0%";
                MarkManager().AddMark(nullptr, 52.5, 5.5);
                TrackManager().AppendNewTrack("From template");
                // Texts and templates are cleared again so that objects made by the following
                // cases start without a category.
                SetDateTimeTemplateProfileTexts({}, {});
                MarkManager().DefaultMark().category.clear();
                TrackManager().DefaultTrack().category.clear();
            } },
        { "a category of a link", [&](auto& made, auto&) { made.mark9->SetCategory(longPath + ":" + longName); } },
        { "an import into a category",
            [&](auto&, auto&) { ASSERT_TRUE(ReadGpxFileIntoCategory(gpx, longPath + ":" + longName)); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CleanManagers clean;
        OverlayListObjects made = MakeOverlayListObjects();
        ExtraCategories extras;

        c.operation(made, extras);

        // Some cases leave their long path in the extras and others in an object, so both are
        // gathered and held to the same rules.
        std::vector<std::string> paths(extras.begin(), extras.end());
        for (const ListedObject& listed : ListedOverlayObjects())
            paths.push_back(listed.object->category);
        bool long_ = false;
        for (const std::string& path : paths) {
            EXPECT_LE(path.size(), kLimit);
            // QString replaces bytes that are not valid UTF-8, so a path ending in half of a
            // two-byte character would come back different from the round trip.
            EXPECT_EQ(QString::fromStdString(path).toStdString(), path) << "a character cut in two";
            // A cut right after a separator would leave an empty last level.
            EXPECT_FALSE(path.ends_with(':'));
            // The short categories of the other objects pass the checks above as well. At least
            // one path within 100 bytes of the limit shows that the operation really made a long
            // one.
            long_ = long_ || path.size() > kLimit - 100;
        }
        EXPECT_TRUE(long_) << "no long path was made";
        // Several cases write the category field directly. Marking everything as changed gives
        // SaveChanges something to write, so that its result covers the long paths.
        MarkManager().SetMarksDirty();
        MarkManager().SetRoutesDirty();
        TrackManager().MarkChanged();
        EXPECT_TRUE(MarkManager().SaveChanges());
        EXPECT_TRUE(TrackManager().SaveChanges());
    }
}

} // namespace
