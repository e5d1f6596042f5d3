/*
 * Checks CGeoNameDatabase against files that placewriter::PlaceFileBytes builds in the test home,
 * some sound and some with one header field, entry length, size or terminator changed. Walk and
 * CategoryNames drive the database as a cursor: an empty GeoNameEntry starts at the beginning,
 * each call moves it on, and it turns empty again after the last match. The tests compare those
 * walks with lists worked out from the same PlaceFile, so that file order, category and text all
 * count. Most repeat this with small read windows, and two rewrite or cut the file while the
 * database is open. The last test runs the placewriter program itself, as a separate process.
 */
#include "core/geo/GeoNameDatabase.h"
#include "core/geo/placewriter/PlaceWriter.h"

#include "tests/support/TestEnvironment.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using ostrel::test::FileExists;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;
using placewriter::Entry;
using placewriter::PlaceFile;

// The defaults give category 0 at latitude 0, longitude 0, which is a valid position, so a
// category block or a record built from a name alone is still found by a walk.
Entry Named(std::string name, std::int32_t category = 0, double latitude = 0, double longitude = 0)
{
    // The other fields, such as length and terminated, keep their defaults here; the tests that
    // need a damaged entry set them afterwards.
    Entry entry;
    entry.name = std::move(name);
    entry.category = category;
    entry.latitude = latitude;
    entry.longitude = longitude;
    return entry;
}

// Names in Latin-1.
PlaceFile SampleFile()
{
    PlaceFile file;
    file.categories = { Named("Towns"), Named("Islands"), Named("Fields") };
    // The category of a place is its index in the list above, counted from 0, so Avalon with 1 is
    // in Islands. The names are picked for the searches: LON at the start, middle and end of a
    // name, letters above 0x7F, and the two signs 0xD7 and 0xF7, which lie 0x20 apart as a letter
    // pair would. The last name holds a zero byte after "Kew"; the explicit length 10 keeps the
    // bytes behind it, which must neither be shown nor match a search.
    file.places = {
        Named("London", 0, 51.5074, -0.1278),
        Named("Avalon", 1, 51.1450, -2.7148),
        Named("Z\xFCrich", 0, 47.3769, 8.5417),
        Named("Berlin", 0, 52.52, 13.405),
        Named("Six \xD7 Acre", 2, 50, 1),
        Named("Long \xF7 Mead", 2, 50, 2),
        Named("Upper Little Snoring by the Marsh Lonely", 2, 52.9, 0.9),
        Named(std::string("Kew\0LONDON", 10), 0, 51.48, -0.29),
    };
    return file;
}

// Writing the same name again replaces the earlier file, so tests can run many cases through one
// path. The returned path is what Open takes.
std::string WritePlaces(const std::string& name, const PlaceFile& file)
{
    const std::string path = TestHome() + "/" + name;
    WriteFile(path, placewriter::PlaceFileBytes(file));
    return path;
}

// Collects the names a search visits, in the order visited. A negative category means any, and an
// empty text matches every name. The text has to be in upper case already, as FoldLatin1 gives it.
std::vector<std::string> Walk(const CGeoNameDatabase& database, int category, const std::string& text)
{
    std::vector<std::string> names;
    GeoNameEntry place;
    database.FindNext(place, category, text);
    // The loop ends only because FindNext empties the entry when nothing more matches, also on a
    // database that is not open.
    while (place) {
        // A name that cannot be read shows up as a wrong entry in the compared list instead of
        // throwing on an empty optional.
        names.push_back(database.Name(place).value_or("(unreadable)"));
        database.FindNext(place, category, text);
    }
    return names;
}

std::vector<std::string> CategoryNames(const CGeoNameDatabase& database)
{
    std::vector<std::string> names;
    GeoNameEntry category;
    database.NextCategory(category);
    while (category) {
        names.push_back(database.Name(category).value_or("(unreadable)"));
        database.NextCategory(category);
    }
    return names;
}

using Names = std::vector<std::string>;

TEST(GeoNameDatabaseTest, OpenChecksTheHeaderAndTheCategoryBlocksAndNeverTouchesTheFile)
{
    // Each case starts from a fresh sound file and makes one change to it, so a failure points at
    // that change alone.
    const auto with = [](auto change) {
        PlaceFile file;
        file.categories = { Named("Towns"), Named("Islands") };
        file.places = { Named("London"), Named("Avalon", 1) };
        change(file);
        return file;
    };
    const auto unchanged = [](PlaceFile&) {};
    struct Case {
        const char* what;
        PlaceFile file;
        bool opens;
        Names categories;
        Names places; // a walk of every record
    };
    // Damage before the records and damage within them have different results. A bad header or
    // category block makes Open fail, while a bad record only ends the walk, so the places before
    // it are still listed. An entry has 24 bytes ahead of its name, so a length of 24 leaves no
    // room for one. With the count at -1 the records start at 16, and the category blocks, laid
    // out like records, are walked as places. The cut case keeps the 16-byte header, Towns (30),
    // Islands (32), London (31) and only 20 bytes of Avalon.
    const Case cases[] = {
        { "sound", with(unchanged), true, { "Towns", "Islands" }, { "London", "Avalon" } },
        { "43 bytes", with([](PlaceFile& f) { f.size = 43; }), false, {}, {} },
        { "44 bytes", with([](PlaceFile& f) {
             // The smallest file that opens here: a 16-byte header and one record of 24 + 3 + 1 =
             // 28 bytes make 44. The case above has one byte less and is refused.
             f.categories.clear();
             f.places = { Named("Ayr") };
         }),
            true, {}, { "Ayr" } },
        { "version 0", with([](PlaceFile& f) { f.version = 0; }), true, { "Towns", "Islands" },
            { "London", "Avalon" } },
        { "version 2", with([](PlaceFile& f) { f.version = 2; }), false, {}, {} },
        { "wrong magic", with([](PlaceFile& f) { f.magic = 0x6187FEB3; }), false, {}, {} },
        { "no categories: records at 16", with([](PlaceFile& f) { f.categories.clear(); }), true, {},
            { "London", "Avalon" } },
        { "negative category count counts as 0", with([](PlaceFile& f) { f.categoryCount = -1; }), true, {},
            { "Towns", "Islands", "London", "Avalon" } },
        { "more categories counted than written", with([](PlaceFile& f) { f.categoryCount = 5; }), false, {}, {} },
        { "category length 0", with([](PlaceFile& f) { f.categories[1].length = 0; }), false, {}, {} },
        { "category length 24", with([](PlaceFile& f) { f.categories[0].length = 24; }), false, {}, {} },
        { "negative category length", with([](PlaceFile& f) { f.categories[0].length = -30; }), false, {}, {} },
        { "category past the end", with([](PlaceFile& f) { f.categories[1].length = 10000; }), false, {}, {} },
        { "record length 0 ends the walk", with([](PlaceFile& f) { f.places[1].length = 0; }), true,
            { "Towns", "Islands" }, { "London" } },
        { "record length 24 ends the walk", with([](PlaceFile& f) { f.places[1].length = 24; }), true,
            { "Towns", "Islands" }, { "London" } },
        { "record past the end ends the walk", with([](PlaceFile& f) { f.places[0].length = 1000; }), true,
            { "Towns", "Islands" }, {} },
        { "a cut record ends the walk", with([](PlaceFile& f) { f.size = 16 + 30 + 32 + 31 + 20; }), true,
            { "Towns", "Islands" }, { "London" } },
        { "unterminated last name ends with its entry", with([](PlaceFile& f) { f.places[1].terminated = false; }),
            true, { "Towns", "Islands" }, { "London", "Avalon" } },
        { "unterminated category name", with([](PlaceFile& f) { f.categories[0].terminated = false; }), true,
            { "Towns", "Islands" }, { "London", "Avalon" } },
    };
    // All cases share one path, so each database is closed before the next case writes over it.
    for (const Case& c : cases) {
        const std::string bytes = placewriter::PlaceFileBytes(c.file);
        const std::string path = WritePlaces("case.vtq", c.file);
        CGeoNameDatabase database;
        EXPECT_EQ(database.Open(path), c.opens) << c.what;
        EXPECT_EQ(database.IsOpen(), c.opens) << c.what;
        // A file that did not open has to report no categories and give empty walks, not values
        // left from a partly read header.
        EXPECT_EQ(database.CategoryCount(), static_cast<int>(c.categories.size())) << c.what;
        EXPECT_EQ(CategoryNames(database), c.categories) << c.what;
        EXPECT_EQ(Walk(database, -1, ""), c.places) << c.what;
        database.Close();
        // Compared with the bytes as built, which shows that neither opening nor walking a damaged
        // file repairs or changes it.
        EXPECT_EQ(ReadFile(path), bytes) << c.what << ": the file must stay as it was";
    }
}

TEST(GeoNameDatabaseTest, AMissingFileDoesNotOpenAndAFailedOpenClosesThePreviousFile)
{
    CGeoNameDatabase database;
    // A good file is opened first so that there is something for the failed open to close; without
    // it the checks below would pass on a database that was never open.
    ASSERT_TRUE(database.Open(WritePlaces("good.vtq", SampleFile())));
    PlaceFile newer = SampleFile();
    newer.version = 2;
    EXPECT_FALSE(database.Open(WritePlaces("newer.vtq", newer)));
    EXPECT_FALSE(database.IsOpen());
    EXPECT_EQ(Walk(database, -1, ""), Names());
    EXPECT_FALSE(database.Open(TestHome() + "/missing.vtq"));
    // Opening for reading must not create the file as a side effect.
    EXPECT_FALSE(FileExists(TestHome() + "/missing.vtq"));
}

TEST(GeoNameDatabaseTest, AnyCategoryAndNoTextVisitEveryRecordInFileOrder)
{
    const PlaceFile file = SampleFile();
    CGeoNameDatabase database;
    ASSERT_TRUE(database.Open(WritePlaces("places.vtq", file)));
    EXPECT_EQ(database.CategoryCount(), 3);
    EXPECT_EQ(CategoryNames(database), (Names { "Towns", "Islands", "Fields" }));

    GeoNameEntry place;
    // The same entry is passed in each time, so every call continues from the place found before.
    // The extra call after the loop shows that the walk has no further record.
    for (const Entry& expected : file.places) {
        database.FindNext(place, -1, "");
        ASSERT_TRUE(place) << expected.name;
        // c_str() ends at the first zero byte, so the last place is expected as "Kew" and not with
        // the bytes behind it.
        EXPECT_EQ(database.Name(place), std::string(expected.name.c_str()));
        EXPECT_EQ(place.Category(), expected.category);
        // Compared exactly, without a tolerance, because coordinates must come back from the file
        // as the same doubles that went in.
        EXPECT_EQ(place.Latitude(), expected.latitude);
        EXPECT_EQ(place.Longitude(), expected.longitude);
    }
    database.FindNext(place, -1, "");
    EXPECT_FALSE(place);
}

// Read whole at once and through windows of one or two entries, so that
// the walks, and the skipping walk of texts of two characters or more, meet
// entries across the window's end.
TEST(GeoNameDatabaseTest, NamesContainingTheTextAreFoundIgnoringLatin1Case)
{
    const std::string path = WritePlaces("places.vtq", SampleFile());
    struct Case {
        int category;
        std::string text; // Latin-1, upper case
        Names found;
    };
    // LON with no category finds four places but not Kew, whose LONDON lies behind the zero byte.
    // LONDONDERRY begins like London but is longer than the name, so a match must not run on past
    // the name's end. Category 7 does not exist and gives an empty walk, not an error.
    const Case cases[] = {
        { -1, "LON", { "London", "Avalon", "Long \xF7 Mead", "Upper Little Snoring by the Marsh Lonely" } },
        { 0, "LON", { "London" } },
        { 1, "LON", { "Avalon" } },
        { 2, "", { "Six \xD7 Acre", "Long \xF7 Mead", "Upper Little Snoring by the Marsh Lonely" } },
        { -1, "ORING", { "Upper Little Snoring by the Marsh Lonely" } }, // across the 16th character
        { -1, "LONELY", { "Upper Little Snoring by the Marsh Lonely" } },
        { -1, "Z\xDCR", { "Z\xFCrich" } },
        { -1, "RICH", { "Z\xFCrich" } },
        { -1, "\xD7", { "Six \xD7 Acre" } }, // the division sign is no lower-case multiplication sign
        { -1, "QXZ", {} },
        { -1, "LONDONDERRY", {} },
        { -1, "KEW", { "Kew" } },
        { 7, "", {} },
    };
    // The window of 40 bytes is smaller than the longest entry, whose 40-character name makes it
    // 24 + 40 + 1 = 65 bytes, so that place has to be found although it never fits in one window.
    for (const std::size_t window : { CGeoNameDatabase::kWindowBytes, std::size_t { 40 }, std::size_t { 100 } }) {
        CGeoNameDatabase database(window);
        ASSERT_TRUE(database.Open(path));
        for (const Case& c : cases)
            EXPECT_EQ(Walk(database, c.category, c.text), c.found)
                << c.category << " " << c.text << ", window " << window;
    }
    // Letters from 0xE0 up lose 0x20, as 0xFC becomes 0xDC and 0xE0 becomes 0xC0. Two codes in
    // that range must stay: 0xF7 is the division sign, and 0xFF has no capital in Latin-1, where
    // 0xDF is another letter.
    EXPECT_EQ(CGeoNameDatabase::FoldLatin1("Z\xFCrich \xF7 \xFF\xE0"), "Z\xDCRICH \xF7 \xFF\xC0");
}

// A damaged record's position, off the globe or no number, is no place:
// the walks pass over it and go on to the next.
TEST(GeoNameDatabaseTest, PlacesNotOnTheGlobeArePassedOver)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    PlaceFile file;
    file.categories = { Named("Towns") };
    // The limits themselves count as on the globe, so Pole Town at -90, 180 is found while West
    // Town at -181 is not. Infinity and NaN are tried too; NaN compares false with everything, so
    // a check written as "less than or greater than the limit" would let it through.
    file.places = { Named("Far Town", 0, 500, 5), Named("Good Town", 0, 52.5, 5), Named("Nan Town", 0, nan, 5),
        Named("East Town", 0, 52, inf), Named("West Town", 0, 52, -181), Named("Pole Town", 0, -90, 180) };
    const std::string path = WritePlaces("damaged.vtq", file);
    for (const std::size_t window : { CGeoNameDatabase::kWindowBytes, std::size_t { 40 } }) {
        CGeoNameDatabase database(window);
        ASSERT_TRUE(database.Open(path));
        // No text, one character and several characters are tried because longer texts take the
        // skipping walk, and each way has to check positions.
        for (const std::string text : { "", "T", "TOWN" })
            EXPECT_EQ(Walk(database, -1, text), (Names { "Good Town", "Pole Town" })) << text << ", window " << window;
        EXPECT_EQ(Walk(database, 0, "TOWN"), (Names { "Good Town", "Pole Town" })) << window;
    }
}

// A file of three categories and 500 places "Place 000" to "Place 499",
// 34 bytes each: 17 KB, more than four pages.
PlaceFile NumberedPlaces()
{
    PlaceFile file;
    file.categories = { Named("Towns"), Named("Islands"), Named("Fields") };
    for (int i = 0; i < 500; ++i) {
        std::string name = std::to_string(i);
        // The number is padded to three digits, as 7 becomes "007", so that all records have the
        // same length and the position of record i can be computed. This holds up to 999; beyond
        // that 3 - name.size() would wrap round. The coordinates reach 49.9 and -49.9, well within
        // the globe, so no place is passed over.
        file.places.push_back(Named("Place " + std::string(3 - name.size(), '0') + name, i % 3, i * 0.1, -i * 0.1));
    }
    return file;
}

// The place-name file cut in place while it is open, as a copy over it or
// a full disk leaves it, then (last case) written whole again; read whole
// at once and through a window of a few entries. No read faults: walks end
// at the last entry the file still holds whole and tell that it was cut;
// a name is read only while the file holds its entry as it was found.
TEST(GeoNameDatabaseTest, AFileCutWhileOpenEndsTheWalksWhereItEndsAndNeverFaults)
{
    const PlaceFile file = NumberedPlaces();
    const std::string bytes = placewriter::PlaceFileBytes(file);
    // A cut can only show a fault on a page that is gone if the file spans several pages of 4096
    // bytes. Here it has 109 + 500 * 34 = 17109 bytes.
    ASSERT_GT(bytes.size(), 4u * 4096);
    const std::size_t firstRecord = 16 + 30 + 32 + 31; // after "Towns", "Islands" and "Fields"
    // 24 bytes ahead of the name, 9 characters such as "Place 000", and the terminating zero: 34.
    const std::size_t recordSize = 24 + 9 + 1;
    // The names of the places wholly before the cut, of one category or all.
    const auto placesBefore = [&](std::size_t cut, int category) {
        Names names;
        // Record i is whole when its end, firstRecord + (i + 1) * recordSize, is not past the cut.
        // For a cut at 8191 that gives (8191 - 109) / 34 = 237 whole records, "Place 000" to
        // "Place 236"; the partly held one after them must not be listed.
        for (std::size_t i = 0; i < file.places.size() && firstRecord + (i + 1) * recordSize <= cut; ++i) {
            if (category < 0 || file.places[i].category == category)
                names.push_back(file.places[i].name);
        }
        return names;
    };
    struct Case {
        const char* what;
        std::size_t cut;
        bool grownBack;
        Names categories; // the category walk after the cut
    };
    const Names all = { "Towns", "Islands", "Fields" };
    // The cut at 16 + 30 + 5 leaves Towns whole and 5 bytes of Islands, so the category walk gives
    // one name and no place is left. The later cuts fall behind all category blocks, so all three
    // categories remain and only places are lost.
    const Case cases[] = {
        { "to zero", 0, false, {} },
        { "within the header", 10, false, {} },
        { "within a category block", 16 + 30 + 5, false, { "Towns" } },
        { "within a record", firstRecord + 250 * recordSize + 7, false, all },
        { "just short of a page end", 8191, false, all },
        { "grown back", bytes.size() / 2, true, all },
    };
    const std::string path = TestHome() + "/cut.vtq";
    for (const std::size_t window : { CGeoNameDatabase::kWindowBytes, std::size_t { 100 } }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", window " + std::to_string(window));
            // Each case cuts the file, so it is written whole again before the next database opens
            // it.
            WriteFile(path, bytes);
            CGeoNameDatabase database(window);
            ASSERT_TRUE(database.Open(path));
            ASSERT_EQ(Walk(database, -1, "").size(), file.places.size());
            // Lists the records of category 1 before the cut.
            ASSERT_EQ(Walk(database, 1, "PLACE"), placesBefore(bytes.size(), 1));
            // These entries are found before the cut and kept across it, to show that an entry
            // held by a caller does not outlive its bytes in the file.
            GeoNameEntry first;
            GeoNameEntry last;
            database.FindNext(first, -1, "PLACE 000");
            database.FindNext(last, -1, "PLACE 499");
            ASSERT_TRUE(first && last);

            // truncate shortens the same file that the database has open. Replacing it by a new
            // file under this path would leave the open one whole and test nothing.
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.cut)), 0);
            EXPECT_EQ(CategoryNames(database), c.categories);
            // The category walk runs both before and after the full walk: first with what the
            // database knew from before the cut, then once a full walk has met the new end.
            EXPECT_EQ(Walk(database, 1, "PLACE"), placesBefore(c.cut, 1));
            EXPECT_EQ(Walk(database, -1, ""), placesBefore(c.cut, -1));
            EXPECT_EQ(Walk(database, 1, "PLACE"), placesBefore(c.cut, 1));
            EXPECT_TRUE(database.WasCut());
            // Place 499 ends at the last byte of the file, so every cut in the table takes it
            // away.
            EXPECT_EQ(database.Name(last), std::nullopt);
            // The first record ends at 109 + 34 = 143, so it survives the three cuts from 8191 up
            // but not those at 0, 10 and 51.
            const bool firstHeld = c.cut >= firstRecord + recordSize;
            EXPECT_EQ(database.Name(first), firstHeld ? std::optional<std::string>("Place 000") : std::nullopt);

            if (c.grownBack) {
                // The database is not opened again here: the same object, and the entry found
                // before the cut, have to work once the bytes are back.
                WriteFile(path, bytes);
                EXPECT_EQ(Walk(database, -1, "").size(), file.places.size());
                EXPECT_EQ(database.Name(last), "Place 499");
            }
        }
    }
}

// 3,000 places of 5 to 60 characters in four categories, some holding
// "Qx" (as the first, a middle or the last characters): walks over
// stretches of many pages without the text.
PlaceFile SparseFile()
{
    PlaceFile file;
    file.categories = { Named("Towns"), Named("Islands"), Named("Fields"), Named("Hills") };
    for (int i = 0; i < 3000; ++i) {
        // The run of 0 to 49 letters varies the record lengths, so that records fall at uneven
        // distances from window and page ends.
        std::string name = "Place " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 7 % 50), 'o');
        // The first two places carry the text side by side, and place 2999 carries it at the very
        // end, where a skipping walk could most easily miss one. The differing case of "Qx" and
        // "qX" means that only a folded search finds both.
        if (i == 0 || i == 1 || i % 211 == 5)
            name = "Qx" + name;
        else if (i % 503 == 17 || i == 2999)
            name += "qX";
        file.places.push_back(Named(name, i % 4, 10, 20));
    }
    return file;
}

// Walks of a file many pages long, each once more after the others (when
// they know where records lie), through windows of several sizes, after a
// walk of one category that stopped at its first place: the places holding
// a text come in file order, none passed over, whatever walked the file
// before; a file written again in place with the places in other
// categories is walked as it is now, and one written with other records
// once it is opened again.
TEST(GeoNameDatabaseTest, WalksAgainFindEveryPlaceTheFirstWalkFound)
{
    const PlaceFile file = SparseFile();
    // Works out the right answer by a plain search of each folded name, independent of how the
    // database skips through the file. The text is not folded, so the cases give it in upper case.
    const auto expected = [](const PlaceFile& places, int category, const std::string& text) {
        Names names;
        for (const Entry& place : places.places) {
            if ((category < 0 || place.category == category)
                && CGeoNameDatabase::FoldLatin1(place.name).find(text) != std::string::npos)
                names.push_back(place.name);
        }
        return names;
    };
    struct Case {
        int category;
        std::string text;
    };
    // QXP matches only names that begin with the text, and OQX only those that end with it.
    // Filtered and unfiltered walks, with and without text, are mixed so that whatever one leaves
    // behind is used by the next.
    const Case cases[] = { { -1, "QX" }, { -1, "QXP" }, { 1, "QX" }, { 1, "" }, { 1, "PLACE 29" }, { -1, "OQX" },
        { -1, "PLACE 2999" }, { -1, "" }, { 3, "PLACE 1" }, { 2, "QX" }, { 2, "" } };
    const std::string path = WritePlaces("sparse.vtq", file);
    // Keeps the file long compared with the spacing of the marks, so that the walks pass many of
    // them; a shorter file would leave the skipping untested.
    ASSERT_GT(ReadFile(path).size(), 40u * GeoNameMarks::kSpacing);
    for (const std::size_t window : { CGeoNameDatabase::kWindowBytes, std::size_t { 100 }, std::size_t { 9000 } }) {
        CGeoNameDatabase database(window);
        ASSERT_TRUE(database.Open(path));
        GeoNameEntry stopped;
        // Stops at place 638, the first one in category 2 with the text (638 % 211 = 5 and 638 % 4
        // = 2). The database has then seen only part of the file, and the full walks below must
        // not take that part for the whole.
        database.FindNext(stopped, 2, "QX");
        ASSERT_TRUE(stopped);
        // The second round repeats every search after the whole file has been walked, and must
        // give the same lists as the first.
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases) {
                EXPECT_EQ(Walk(database, c.category, c.text), expected(file, c.category, c.text))
                    << c.category << " " << c.text << ", window " << window << ", round " << round;
            }
        }
        // Written again in place with each place in another category: a
        // walk of a category reads the places where they lie now.
        PlaceFile moved = file;
        // Only the category changes, so every record keeps its place and length. Place 1 moves
        // from category 1 to 2, for example, and a walk that relied on remembered categories would
        // miss it.
        for (Entry& place : moved.places)
            place.category = (place.category + 1) % 4;
        WriteFile(path, placewriter::PlaceFileBytes(moved));
        EXPECT_EQ(Walk(database, 2, "QX"), expected(moved, 2, "QX")) << window;
        WriteFile(path, placewriter::PlaceFileBytes(file));
        EXPECT_EQ(Walk(database, 2, "QX"), expected(file, 2, "QX")) << window;
        // Written again with the records shifted: never a fault, and all
        // found once opened again.
        PlaceFile shifted = file;
        // The new record takes 24 + 41 + 1 = 66 bytes, so every old record now lies 66 bytes
        // further on, and positions remembered from the earlier walks no longer point at the start
        // of a record.
        shifted.places.insert(shifted.places.begin(), Named("A longer first place that shifts the rest"));
        WriteFile(path, placewriter::PlaceFileBytes(shifted));
        // The results of these three walks are not compared, since the database still goes by the
        // file it opened; they only have to end without a fault.
        Walk(database, -1, "QX");
        Walk(database, 2, "");
        Walk(database, 2, "QX");
        ASSERT_TRUE(database.Open(path));
        EXPECT_EQ(Walk(database, -1, "QX"), expected(shifted, -1, "QX")) << window;
        EXPECT_EQ(Walk(database, 2, "QX"), expected(shifted, 2, "QX")) << window;
        // The next window size starts from the unshifted file, which its database opens and
        // compares with.
        WriteFile(path, placewriter::PlaceFileBytes(file));
    }
}

TEST(GeoNameDatabaseTest, ThePlaceWriterWritesAListAndFindsItsPlaces)
{
    const std::string list = TestHome() + "/places.txt";
    const std::string output = TestHome() + "/places.vtq";
    // The fields are category, latitude, longitude and name, separated by tabs. A line ending in
    // CR LF and an empty line are both accepted, and the UTF-8 name has to come back from the
    // search unchanged.
    WriteFile(list,
        "Towns\t51.5074\t-0.1278\tLondon\n"
        "Islands\t51.145\t-2.7148\tAvalon\r\n"
        "\n"
        "Towns\t47.3769\t8.5417\tZ\xC3\xBCrich\n");
    const auto run = [](const QStringList& arguments, QString* out = nullptr) {
        QProcess tool;
        tool.start(QStringLiteral(OSTREL_PLACEWRITER), arguments);
        EXPECT_TRUE(tool.waitForFinished(ostrel::test::WaitLimitMs()));
        // Both output streams are joined, so the caller can check a search result or an error
        // message through the same string.
        if (out)
            *out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        return tool.exitCode();
    };
    ASSERT_EQ(run({ QString::fromStdString(list), QString::fromStdString(output) }), 0);
    QString found;
    // The text is given in lower case on purpose: the tool must fold it before searching, as the
    // database expects upper case.
    EXPECT_EQ(run({ "--find", "lon", QString::fromStdString(output) }, &found), 0);
    EXPECT_EQ(found,
        "London\t51.507400\t-0.127800\tTowns\n"
        "Avalon\t51.145000\t-2.714800\tIslands\n");
    EXPECT_EQ(run({ "--find", QString::fromUtf8("z\xC3\xBCr"), QString::fromStdString(output) }, &found), 0);
    EXPECT_EQ(found, QString::fromUtf8("Z\xC3\xBCrich\t47.376900\t8.541700\tTowns\n"));

    const std::string written = ReadFile(output);
    struct Refused {
        const char* line;
        const char* error;
    };
    // The first name is valid UTF-8 but has no Latin-1 form, the second is not valid UTF-8; both
    // get the same message. Coordinates must be finite, on the globe and written with a point, so
    // "55,75" is refused.
    const Refused refused[] = {
        { "Towns\t55.75\t37.62\t\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\n",
            "line 2: the category or the name" },
        { "Towns\t55.75\t37.62\tBad \xC3(\n", "line 2: the category or the name" },
        { "Towns\t95\t37.62\tNorth\n", "line 2: the latitude and longitude" },
        { "Towns\t500\t37.62\tFar\n", "line 2: the latitude and longitude" },
        { "Towns\tnan\t37.62\tNo number\n", "line 2: the latitude and longitude" },
        { "Towns\t55.75\tinf\tEndless\n", "line 2: the latitude and longitude" },
        { "Towns\t55.75\t-180.5\tWest\n", "line 2: the latitude and longitude" },
        { "Towns\t55,75\t37.62\tComma\n", "line 2: the latitude and longitude" },
        { "Towns 55.75 37.62 Spaces\n", "line 2: expected" },
    };
    for (const Refused& r : refused) {
        WriteFile(list, std::string("Towns\t1\t2\tFine\n") + r.line);
        QString message;
        EXPECT_EQ(run({ QString::fromStdString(list), QString::fromStdString(output) }, &message), 1) << r.line;
        EXPECT_TRUE(message.contains(QString::fromUtf8(r.error))) << message.toStdString();
        EXPECT_EQ(ReadFile(output), written) << "a refused list leaves the output as it was";
    }
}

} // namespace
