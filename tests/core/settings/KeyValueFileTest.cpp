/*
 * Pins how KeyValueFile turns text into keys and values and back. ParseLine splits a line into
 * pairs and unescapes their values, Load reads files on top of what the store holds, and Save
 * writes escaped values sorted by key. The typed getters and setters share the same stored
 * strings: numbers and byte arrays are converted on each call, and an absent key gives a default
 * or an empty result.
 */
#include "core/settings/KeyValueFile.h"

#include "platform/TextLines.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

using ostrel::test::FileExists;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

// Hands the text straight to ParseLine, past the handling of line ends and comments that a file
// goes through.
KeyValueFile Parsed(std::string_view line)
{
    KeyValueFile store;
    store.ParseLine(line);
    return store;
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a function
// that returns one. Each call overwrites the same input file.
KeyValueFile LoadedFrom(const std::string& contents)
{
    const std::string path = TestHome() + "/input.ini";
    WriteFile(path, contents);
    KeyValueFile store;
    EXPECT_TRUE(store.Load(path));
    return store;
}

using Entries = std::map<std::string, std::string>;

TEST(KeyValueFileParseLine, SplitsPairsAtAmpersandsAndTrims)
{
    struct Case {
        const char* line;
        Entries expected;
    };
    // A pair needs a key and some text after its first '=', so "b=x=y" gives "x=y" and a lone "a"
    // is dropped. Whether a value is empty is decided before unescaping: "key=" leaves no entry,
    // while "a=%4" leaves an empty one, because its cut-off escape disappears only afterwards.
    const Case cases[] = {
        { "a=1", { { "a", "1" } } },
        { "a=1 # b", { { "a", "1 # b" } } },
        { "key=", {} },
        { "=value", {} },
        { "key = va+lue ", { { "key", "va lue" } } },
        { "a=1&b=2", { { "a", "1" }, { "b", "2" } } },
        { "a&b=2", { { "b", "2" } } },
        { "a=1&&b=x=y", { { "a", "1" }, { "b", "x=y" } } },
        { "a=%4", { { "a", "" } } },
        { "&", {} },
        { "", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.line).Entries(), c.expected) << c.line;
}

TEST(KeyValueFileEscaping, UnescapesTheDocumentedForms)
{
    // An escape is '%' with two hex digits of either case. Two characters that are not both hex
    // digits leave it as it stands, as in "%zz". With fewer than two characters left, the '%' and
    // the rest are dropped, so "ab%4" gives "ab". The outcome is not unescaped again: "100%25"
    // ends as "100%".
    const std::pair<const char*, const char*> cases[] = {
        { "50%", "50" },
        { "%zz", "%zz" },
        { "%41%62", "Ab" },
        { "%4", "" },
        { "a+b", "a b" },
        { "%2B", "+" },
        { "%c3%A9", "\xc3\xa9" },
        { "%g1x", "%g1x" },
        { "100%25", "100%" },
        { "%", "" },
        { "ab%4", "ab" },
    };
    for (const auto& [escaped, plain] : cases)
        EXPECT_EQ(KeyValueFile::UnescapeValue(escaped), plain) << escaped;
}

TEST(KeyValueFileEscaping, EscapesEverythingButLettersDigitsAndMarks)
{
    // A space is written as '+', so a real '+' has to become "%2b", or it would be read back as a
    // space.
    EXPECT_EQ(KeyValueFile::EscapeValue("a b=c&d"), "a+b%3dc%26d");
    EXPECT_EQ(KeyValueFile::EscapeValue("\xc3\xa9"), "%c3%a9");
    EXPECT_EQ(KeyValueFile::EscapeValue("$-_.!*'()"), "$-_.!*'()");
    EXPECT_EQ(KeyValueFile::EscapeValue("%+#\n"), "%25%2b%23%0a");
}

TEST(KeyValueFileEscaping, RoundTripsEveryByteValue)
{
    std::string all;
    // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
    // not end.
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string escaped = KeyValueFile::EscapeValue(all);
    // Left as they are, these characters would separate pairs, end lines, start a comment or be
    // trimmed or misread on loading.
    EXPECT_EQ(escaped.find_first_of(" =&#\r\n"), std::string::npos);
    EXPECT_EQ(KeyValueFile::UnescapeValue(escaped), all);
}

TEST(KeyValueFileFile, SavesEveryByteValueAndReadsItBack)
{
    KeyValueFile store;
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    // The value includes a NUL, which a load drops, and byte 255, which it takes as a line end.
    // They survive the file only because Save escapes them.
    store.SetString("Section:all", all);
    const std::string path = TestHome() + "/bytes.ini";
    ASSERT_TRUE(store.Save(path));

    KeyValueFile loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.GetString("Section:all"), all);
}

TEST(KeyValueFileFile, WritesKeysInByteOrderAndSkipsEmptyValues)
{
    KeyValueFile store;
    store.SetString("a:x", "1");
    store.SetString("B:x", "2");
    store.SetString("B:empty", "");
    store.SetString("_:x", "3");
    const std::string path = TestHome() + "/order.ini";
    ASSERT_TRUE(store.Save(path));
    // Sorting by byte puts 'B' (0x42) before '_' (0x5F) and that before 'a' (0x61).
    EXPECT_EQ(ReadFile(path), "B:x=2\n_:x=3\na:x=1\n");
    EXPECT_FALSE(FileExists(path + ".tmp"));
}

TEST(KeyValueFileFile, ReadsCrLfLikeLf)
{
    const Entries expected { { "a", "1" }, { "b", "two words" } };
    EXPECT_EQ(LoadedFrom("a=1\r\nb=two+words\r\n").Entries(), expected);
    EXPECT_EQ(LoadedFrom("a=1\nb=two+words\n").Entries(), expected);
    // The last line counts even without a line end.
    EXPECT_EQ(LoadedFrom("a=1\nb=two+words").Entries(), expected);
}

TEST(KeyValueFileFile, SkipsCommentsBlankLinesAndDropsNulBytes)
{
    // The NUL is added as a char, since a string literal would be cut at it. It vanishes without
    // ending the line, so "5" and "6" join to "56". A '#' opens a comment only as the first
    // character after blanks, so "4#x" is kept whole.
    const std::string contents = std::string("  # a=1\n\t\n   \nb=2\n#c=3\nd=4#x\ne=5") + '\0' + "6\n";
    const Entries expected { { "b", "2" }, { "d", "4#x" }, { "e", "56" } };
    EXPECT_EQ(LoadedFrom(contents).Entries(), expected);
}

TEST(KeyValueFileFile, TreatsByte255AsALineEnd)
{
    const Entries expected { { "a", "1" }, { "b", "2" } };
    // The literal is split after \xff because the 'b' that follows would otherwise be taken as
    // another hex digit of the escape.
    EXPECT_EQ(LoadedFrom("a=1\xff"
                         "b=2\n")
                  .Entries(),
        expected);
}

TEST(KeyValueFileFile, SkipsAnOverlongLineAndReadsTheRest)
{
    // With "big=" in front, this line is 4 characters over the limit and is skipped as a whole.
    // The next one has exactly the permitted length and must arrive uncut.
    const std::string overlong = "big=" + std::string(kMaxTextLineLength, 'x');
    const std::string longest = "max=" + std::string(kMaxTextLineLength - 4, 'y');
    const KeyValueFile store = LoadedFrom("a=1\n" + overlong + "\nb=2\n" + longest + "\nc=3\n");
    EXPECT_EQ(store.GetString("a"), "1");
    EXPECT_FALSE(store.Has("big"));
    EXPECT_EQ(store.GetString("b"), "2");
    EXPECT_EQ(store.GetString("max").size(), kMaxTextLineLength - 4);
    EXPECT_EQ(store.GetString("c"), "3");
}

TEST(KeyValueFileFile, LaterValuesWinWithinAFileAndAcrossFiles)
{
    const std::string first = TestHome() + "/first.ini";
    const std::string second = TestHome() + "/second.ini";
    WriteFile(first, "a=1\nb=1\na=2\n");
    WriteFile(second, "b=3\nc=3\n");
    KeyValueFile store;
    ASSERT_TRUE(store.Load(first));
    // The second load does not clear the store: it replaces b, adds c and leaves a at the 2 that
    // the first file's last line gave it.
    ASSERT_TRUE(store.Load(second));
    EXPECT_EQ(store.Entries(), (Entries { { "a", "2" }, { "b", "3" }, { "c", "3" } }));
}

TEST(KeyValueFileFile, FailsWithoutChangesWhenTheFileCannotBeOpened)
{
    KeyValueFile store;
    store.SetString("kept", "1");
    EXPECT_FALSE(store.Load(TestHome() + "/missing.ini"));
    EXPECT_EQ(store.Entries(), (Entries { { "kept", "1" } }));
    EXPECT_FALSE(store.Save(TestHome() + "/no-such-folder/settings.ini"));
}

TEST(KeyValueFileFile, AFailedSaveKeepsTheOldFile)
{
    const std::string path = TestHome() + "/kept.ini";
    WriteFile(path, "old=1\n");
    // A folder in the way of the temporary file makes the save fail.
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);
    KeyValueFile store;
    store.SetString("new", "2");
    EXPECT_FALSE(store.Save(path));
    EXPECT_EQ(ReadFile(path), "old=1\n");
}

TEST(KeyValueFileValues, ReadsTypedValuesWithDefaults)
{
    // The prefix picks the base: 0x1F is 31, and 010 is octal, so 8. 0xffffffff is taken as 32
    // bits and comes out as -1.
    KeyValueFile store = Parsed("dec=42&hex=0x1F&oct=010&neg=-5&wrap=0xffffffff&real=2.5&word=abc");
    EXPECT_EQ(store.GetInt("dec", 0), 42);
    EXPECT_EQ(store.GetInt("hex", 0), 31);
    EXPECT_EQ(store.GetInt("oct", 0), 8);
    EXPECT_EQ(store.GetInt("neg", 0), -5);
    EXPECT_EQ(store.GetInt("wrap", 0), -1);
    // Text that is not a number gives the default just as an absent key does, so a caller cannot
    // tell the two apart from the result.
    EXPECT_EQ(store.GetInt("word", 7), 7);
    EXPECT_EQ(store.GetInt("absent", 7), 7);
    EXPECT_DOUBLE_EQ(store.GetDouble("real", 0), 2.5);
    EXPECT_DOUBLE_EQ(store.GetDouble("dec", 0), 42.0);
    EXPECT_DOUBLE_EQ(store.GetDouble("word", 1.5), 1.5);
    EXPECT_DOUBLE_EQ(store.GetDouble("absent", 1.5), 1.5);
    EXPECT_EQ(store.GetString("absent"), "");
    EXPECT_EQ(store.GetStringOr("absent", "fallback"), "fallback");
    EXPECT_EQ(store.GetStringOr("word", "fallback"), "abc");
}

TEST(KeyValueFileValues, WritesIntsInDecimalAndLowerCaseHex)
{
    KeyValueFile store;
    store.SetInt("d", -12);
    store.SetHexInt("h", 255);
    store.SetHexInt("zero", 0);
    // Hex has no minus sign here: the value is stored as its 32-bit pattern, and GetInt turns it
    // back.
    store.SetHexInt("minus", -1);
    EXPECT_EQ(store.GetString("d"), "-12");
    EXPECT_EQ(store.GetString("h"), "0xff");
    EXPECT_EQ(store.GetString("zero"), "0x0");
    EXPECT_EQ(store.GetString("minus"), "0xffffffff");
    EXPECT_EQ(store.GetInt("minus", 0), -1);
}

TEST(KeyValueFileValues, DecodesBytesUpToTheRoomGiven)
{
    KeyValueFile store = Parsed("odd=0a1&bad=zz&long=0102030405");
    // The 0xEE filling shows which bytes a call has left alone.
    std::uint8_t buffer[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
    // Three digits hold one full pair, and the digit left over is ignored.
    EXPECT_EQ(store.GetBytes("odd", buffer, 4), 1);
    EXPECT_EQ(buffer[0], 0x0A);
    EXPECT_EQ(buffer[1], 0xEE);
    // Letters that are not hex still count as a pair and decode to 0, so the result does not
    // reveal bad text.
    EXPECT_EQ(store.GetBytes("bad", buffer, 4), 1);
    EXPECT_EQ(buffer[0], 0x00);
    // Five pairs are there but the room is for four. The result is the number of bytes stored, not
    // the number available.
    EXPECT_EQ(store.GetBytes("long", buffer, 4), 4);
    EXPECT_EQ(buffer[3], 0x04);
    EXPECT_EQ(store.GetBytes("absent", buffer, 4), 0);
    EXPECT_EQ(buffer[3], 0x04);
}

TEST(KeyValueFileValues, EncodesBytesAsLowerCaseHexPairs)
{
    KeyValueFile store;
    const std::uint8_t bytes[] = { 0x00, 0xAB, 0x7F };
    store.SetBytes("b", bytes, 3);
    // No bytes encode to an empty text, and Has then reports the key as absent.
    store.SetBytes("none", bytes, 0);
    EXPECT_EQ(store.GetString("b"), "00ab7f");
    EXPECT_FALSE(store.Has("none"));
}

TEST(KeyValueFileValues, IndexesNamesWithBrackets)
{
    KeyValueFile store;
    // The index becomes part of the key, so GetString finds the entry under "List:items[3]".
    // Entries need not start at 0, and an index that was not set reads as empty.
    store.SetIndexedString("List:items", 3, "third");
    EXPECT_EQ(store.GetString("List:items[3]"), "third");
    EXPECT_EQ(store.GetIndexedString("List:items", 3), "third");
    EXPECT_EQ(store.GetIndexedString("List:items", 4), "");
}

} // namespace
