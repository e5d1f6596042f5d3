/*
 * Checks how settings sections travel between memory and a text file of "Section:key=value" lines.
 * A section links itself into a program-wide list when constructed; LoadAll then fills the listed
 * sections from the app data file and the documents file, and SaveAll writes the marked ones back
 * to the app data file alone. Sections are therefore created before LoadAll, and LoadAll runs
 * before SaveAll, even when no file exists yet. The fixture clears both files before each test,
 * while sections leave the list through their destructors.
 */
#include "core/settings/KeyValueFile.h"
#include "tests/core/settings/TestSection.h"

#include "platform/Folders.h"
#include "shell/StatusText.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using ostrel::test::FileExists;
using ostrel::test::ReadFile;

// The lines of one section in a settings file's text (the test program's
// own sections are written beside it).
std::string LinesOfSection(const std::string& text, const std::string& section)
{
    // Keeps the lines in file order, so a comparison with the result also checks the order in
    // which keys are written.
    std::string lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // rfind with position 0 can match only at the start, which makes it a prefix test. The
        // colon keeps a section whose name merely begins with the same letters from matching.
        if (line.rfind(section + ":", 0) == 0)
            lines += line + "\n";
    }
    return lines;
}
using ostrel::test::WriteFile;

class PersistantDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The results are ignored because a file that does not exist is the state wanted here.
        std::remove(AppDataFile().c_str());
        std::remove(DocumentsFile().c_str());
    }

    static std::string AppDataFile() { return GetAppDataPath() + "/veltrope.ini"; }
    static std::string DocumentsFile() { return GetDocumentsPath() + "/veltrope.ini"; }

    // Reads the file from disk on each call, so checks see what was really saved and not what a
    // section holds in memory.
    static KeyValueFile SavedStore()
    {
        KeyValueFile store;
        store.Load(AppDataFile());
        return store;
    }
};

TEST_F(PersistantDataTest, LoadsEveryKindOfValue)
{
    // Reals are given as raw bytes, lowest byte first: 0000003f is the float 0x3f000000, or 0.5,
    // and 000000000000f03f is the double 1.0. A plus in a string stands for a space, and a colour
    // starts with its alpha, so 80 gives 128. Lists and sets store a count and then one key per
    // item.
    WriteFile(AppDataFile(),
        "Alpha:count=0x2a\n"
        "Alpha:enabled=1\n"
        "Alpha:ratio=0000003f\n"
        "Alpha:scale=000000000000f03f\n"
        "Alpha:name=North+Sea\n"
        "Alpha:list=3\nAlpha:list[0]=a\nAlpha:list[1]=b\nAlpha:list[2]=c\n"
        "Alpha:set=2\nAlpha:set[0]=z\nAlpha:set[1]=y\n"
        "Alpha:colour=#80FF0000\n"
        "Alpha:bytes=0a0b\n");
    TestSection section("Alpha");
    PersistantData::LoadAll("veltrope");

    EXPECT_EQ(section.count, 42);
    EXPECT_TRUE(section.enabled);
    EXPECT_FLOAT_EQ(section.ratio, 0.5f);
    EXPECT_DOUBLE_EQ(section.scale, 1.0);
    EXPECT_EQ(section.name, "North Sea");
    EXPECT_EQ(section.list, (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ(section.set, (std::set<std::string> { "y", "z" }));
    EXPECT_EQ(section.colour, QColor(255, 0, 0, 128));
    EXPECT_EQ(section.bytes[0], 0x0a);
    EXPECT_EQ(section.bytes[1], 0x0b);
    // The file holds two hex pairs for three bytes, so the last byte keeps its default.
    EXPECT_EQ(section.bytes[2], 3);
    // Loading must not mark a section, or the next save would rewrite sections nobody changed.
    EXPECT_FALSE(section.IsChanged());
}

TEST_F(PersistantDataTest, AbsentKeysKeepTheDefaults)
{
    // The count belongs to another section and "red" is no colour form the reader accepts, so both
    // defaults must survive.
    WriteFile(AppDataFile(), "Other:count=5\nAlpha:colour=red\n");
    TestSection section("Alpha");
    // Filled beforehand to show that lists differ from single values: a missing list key empties
    // the list instead of leaving it alone.
    section.list = { "kept?" };
    PersistantData::LoadAll("veltrope");
    EXPECT_EQ(section.count, 1);
    EXPECT_EQ(section.name, "default");
    EXPECT_EQ(section.colour, QColor(Qt::blue));
    EXPECT_TRUE(section.list.empty()) << "an absent list reads as empty";
}

TEST_F(PersistantDataTest, WritesEveryKindOfValueInItsTextForm)
{
    // No file exists, so the load changes no single value, but SaveAll would fail without it.
    TestSection section("Alpha");
    PersistantData::LoadAll("veltrope");
    section.count = -1;
    section.enabled = true;
    section.ratio = 1.0f;
    section.scale = 1.0;
    section.name = "a b";
    section.list = { "x", "y", "z" };
    section.set = { "b", "a" };
    section.colour = QColor(255, 0, 0, 128);
    section.MarkChanged();
    ASSERT_TRUE(PersistantData::SaveAll());

    // Keys come out sorted, not in the order of Transfer. The count is written as unsigned 32-bit
    // hex, so -1 becomes 0xffffffff; the colour's # is escaped as %23; 1.0f is 0x3f800000 and
    // appears lowest byte first as 0000803f. The bytes were never set and show their defaults.
    EXPECT_EQ(LinesOfSection(ReadFile(AppDataFile()), "Alpha"),
        "Alpha:bytes=010203\n"
        "Alpha:colour=%2380FF0000\n"
        "Alpha:count=0xffffffff\n"
        "Alpha:enabled=1\n"
        "Alpha:list=3\nAlpha:list[0]=x\nAlpha:list[1]=y\nAlpha:list[2]=z\n"
        "Alpha:name=a+b\n"
        "Alpha:ratio=0000803f\n"
        "Alpha:scale=000000000000f03f\n"
        "Alpha:set=2\nAlpha:set[0]=a\nAlpha:set[1]=b\n");
    EXPECT_FALSE(section.IsChanged());
}

TEST_F(PersistantDataTest, ReadsDecimalRealsAndWritesThemBackAsHex)
{
    // Texts with a point are read as decimals, while bare hex digits are taken as raw bytes.
    // Saving uses only the hex form, so a file changes form once its section is written.
    WriteFile(AppDataFile(), "Alpha:ratio=0.5\nAlpha:scale=1.0\n");
    TestSection section("Alpha");
    PersistantData::LoadAll("veltrope");
    EXPECT_FLOAT_EQ(section.ratio, 0.5f);
    EXPECT_DOUBLE_EQ(section.scale, 1.0);

    section.MarkChanged();
    ASSERT_TRUE(PersistantData::SaveAll());
    EXPECT_EQ(SavedStore().GetString("Alpha:ratio"), "0000003f");
    EXPECT_EQ(SavedStore().GetString("Alpha:scale"), "000000000000f03f");
}

TEST_F(PersistantDataTest, ShortHexRealsReplaceOnlyTheLeadingBytes)
{
    WriteFile(AppDataFile(), "Alpha:ratio=ff\nAlpha:scale=1\n");
    TestSection section("Alpha");
    // Set before the load so that the bytes the file does not cover are known: replacing the first
    // of 00 00 80 3f by ff gives ff 00 80 3f.
    section.ratio = 1.0f; // 00 00 80 3f
    PersistantData::LoadAll("veltrope");
    // The float is assembled with memcpy because its value, slightly above 1, is defined by its
    // bytes. The layout assumes a little-endian machine.
    const float expected = [] {
        const unsigned char bytes[4] = { 0xff, 0x00, 0x80, 0x3f };
        float value;
        std::memcpy(&value, bytes, 4);
        return value;
    }();
    EXPECT_EQ(section.ratio, expected);
    EXPECT_DOUBLE_EQ(section.scale, 2.0) << "one digit is no hex pair: unchanged";
}

TEST_F(PersistantDataTest, ListCountWithMissingItemsGivesEmptyItems)
{
    // The count decides the size: item 1 has no key, yet it still takes its place as an empty
    // string.
    WriteFile(AppDataFile(), "Alpha:list=2\nAlpha:list[0]=first\n");
    TestSection section("Alpha");
    PersistantData::LoadAll("veltrope");
    EXPECT_EQ(section.list, (std::vector<std::string> { "first", "" }));
}

TEST_F(PersistantDataTest, AHugeListCountIsBounded)
{
    // 0x7fffffff asks for 2147483647 items. Since missing items are filled in, an unbounded count
    // would let one bad line exhaust memory.
    WriteFile(AppDataFile(), "Alpha:list=0x7fffffff\nAlpha:list[0]=first\n");
    TestSection section("Alpha");
    PersistantData::LoadAll("veltrope");
    // An ASSERT, because front() on an empty vector is undefined.
    ASSERT_FALSE(section.list.empty());
    EXPECT_EQ(section.list.front(), "first");
    EXPECT_LE(section.list.size(), 100000u);
}

TEST_F(PersistantDataTest, DocumentsFileWinsKeyByKey)
{
    // Only count stands in both files, so it comes from the documents file while name still comes
    // from the app data file.
    WriteFile(AppDataFile(), "Alpha:count=0x2\nAlpha:name=appdata\n");
    WriteFile(DocumentsFile(), "Alpha:count=0x3\n");
    TestSection section("Alpha");
    PersistantData::LoadAll("veltrope");
    EXPECT_EQ(section.count, 3);
    EXPECT_EQ(section.name, "appdata");
}

TEST_F(PersistantDataTest, SaveRewritesOnlyChangedSectionsInTheAppDataFile)
{
    WriteFile(AppDataFile(), "Alpha:count=0x2\nBeta:count=0x7\nGone:old=kept\n");
    WriteFile(DocumentsFile(), "Alpha:count=0x3\n");
    TestSection alpha("Alpha");
    TestSection beta("Beta");
    PersistantData::LoadAll("veltrope");
    // Memory holds 3 from the documents file while the app data file says 0x2. This difference
    // lets the later check tell whether an unmarked section was written.
    ASSERT_EQ(alpha.count, 3);

    beta.count = 9;
    beta.MarkChanged();
    alpha.count = 100; // changed in memory but not marked: not written
    ASSERT_TRUE(PersistantData::SaveAll());

    const KeyValueFile saved = SavedStore();
    EXPECT_EQ(saved.GetString("Alpha:count"), "0x2") << "unchanged section keeps the app data file's text";
    // A written section gets all its keys, as Beta:name shows below, so a missing Alpha:name
    // proves that Alpha was skipped.
    EXPECT_FALSE(saved.Has("Alpha:name"));
    EXPECT_EQ(saved.GetString("Beta:count"), "0x9");
    EXPECT_EQ(saved.GetString("Beta:name"), "default");
    // No section object named Gone exists, so its line survives only because saving keeps what it
    // does not own.
    EXPECT_EQ(saved.GetString("Gone:old"), "kept");
    EXPECT_EQ(ReadFile(DocumentsFile()), "Alpha:count=0x3\n") << "the documents file is never written";
    EXPECT_FALSE(beta.IsChanged());
}

TEST_F(PersistantDataTest, AFailedSaveKeepsTheChangedFlags)
{
    TestSection section("Alpha");
    PersistantData::LoadAll("veltrope");
    section.MarkChanged();
    // A folder in the way of the temporary file makes the save fail.
    ASSERT_EQ(mkdir((AppDataFile() + ".tmp").c_str(), 0700), 0);
    EXPECT_FALSE(PersistantData::SaveAll());
    // The mark has to outlive the failure, since it is what makes the later save try again without
    // another MarkChanged.
    EXPECT_TRUE(section.IsChanged());

    rmdir((AppDataFile() + ".tmp").c_str());
    EXPECT_TRUE(PersistantData::SaveAll());
    EXPECT_FALSE(section.IsChanged());
    EXPECT_EQ(SavedStore().GetString("Alpha:count"), "0x1");
}

// A settings file that cannot be read or written during the run (a dialog
// accepted, a recording started) says so in the status line.
TEST_F(PersistantDataTest, AFailedSaveIsSaidInTheStatusLine)
{
    TestSection section("Alpha");
    PersistantData::LoadAll("veltrope");
    struct Case {
        const char* what;
        std::string folder; // stands where a file belongs
    };
    // The first case blocks the settings file itself, which a save has to read to keep the lines
    // of other sections. The second blocks only the temporary file.
    const Case cases[] = {
        { "a settings file that cannot be read", AppDataFile() },
        { "a temporary file that cannot be written", AppDataFile() + ".tmp" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> shown;
        // The handler holds a reference to shown, which lives for one pass of the loop, so it has
        // to be removed before the pass ends.
        SetStatusTextHandler([&shown](const std::string& text) { shown.push_back(text); });
        // mkdir fails on a path that already exists, so a settings file has to go before a folder
        // can take its place.
        std::remove(AppDataFile().c_str());
        ASSERT_EQ(mkdir(c.folder.c_str(), 0700), 0);
        section.MarkChanged();

        EXPECT_FALSE(PersistantData::SaveAll());
        // Waits because the message may arrive after SaveAll has returned.
        EXPECT_TRUE(ostrel::test::WaitUntil(
            [&] { return std::find(shown.begin(), shown.end(), "The settings could not be saved") != shown.end(); }));
        SetStatusTextHandler(nullptr);
        // Clears the way for the next case and for the final save, which must succeed.
        rmdir(c.folder.c_str());
    }
    EXPECT_TRUE(PersistantData::SaveAll());
}

TEST_F(PersistantDataTest, SectionsUnregisterWhenDestroyed)
{
    // Other sections may already be registered in this program, so the test compares with the
    // current head instead of expecting an empty list.
    const PersistantData* before = PersistantData::First();
    {
        TestSection section("Temporary");
        // A new section goes to the front and points to the former head; destroying it must
        // restore that head, or the list would keep a dangling pointer.
        EXPECT_EQ(PersistantData::First(), &section);
        EXPECT_EQ(section.Next(), before);
    }
    EXPECT_EQ(PersistantData::First(), before);
}

} // namespace
