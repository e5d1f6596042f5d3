/*
 * Checks the string helpers: printf-style formatting with a length limit, file extensions, ASCII
 * upper case, trimming, cutting UTF-8 text and hex digits. Several helpers change the string
 * passed to them, so those tests work on a copy or a local string.
 */
#include "core/text/StringUtils.h"
#include "shell/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatString, FormatsLikePrintf)
{
    EXPECT_EQ(FormatString("%s[%d]", "units", 3), "units[3]");
    EXPECT_EQ(FormatString("%.2f|%5s|%x", 2.5, "ab", 255), "2.50|   ab|ff");
    EXPECT_EQ(FormatString("%s", ""), "");
}

TEST(FormatString, CutsOutputAt999Characters)
{
    // Longer than the limit, so the end is lost without an error; callers with long text must not
    // rely on getting all of it.
    const std::string long1500(1500, 'x');
    const std::string formatted = FormatString("%s", long1500.c_str());
    EXPECT_EQ(formatted, long1500.substr(0, 999));
}

TEST(AppendFormat, AppendsAtMost999CharactersPerCall)
{
    std::string text = "start:";
    AppendFormat(text, "%d-%s", 7, "seven");
    EXPECT_EQ(text, "start:7-seven");

    const std::string long1500(1500, 'y');
    AppendFormat(text, "%s", long1500.c_str());
    // The limit applies to what one call adds, not to the whole string: the 13 characters already
    // there remain and 999 of the 1500 are added.
    EXPECT_EQ(text.size(), 13u + 999u);
}

TEST(FormatMessageBox, ShowsTheFormattedTextTitledMessage)
{
    std::string shownTitle;
    std::string shownText;
    {
        // The callback writes into strings declared outside this block, so they can still be
        // checked after the recorder is gone.
        ostrel::test::RecordedMessageBoxes recorded(1, [&](const ostrel::test::RecordedMessageBox& box) {
            shownTitle = box.title;
            shownText = box.text;
        });
        EXPECT_EQ(FormatMessageBox(VT_HWND {}, "%d maps", 3), 0);
    }
    EXPECT_EQ(shownTitle, "Message");
    EXPECT_EQ(shownText, "3 maps");
}

TEST(ChangeExtension, ReplacesOnlyAnExtensionOfTheFileName)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // Only a dot after the last slash or backslash starts an extension, so the dot in my.maps is
    // left alone. The new extension may come with or without its own dot. A name such as .hidden
    // counts as all extension and is replaced whole.
    const Case cases[] = {
        { "C:/maps/chart.vtc", "png", "C:/maps/chart.png" },
        { "C:/maps/chart.vtc", ".png", "C:/maps/chart.png" },
        { "C:/my.maps/chart", "png", "C:/my.maps/chart.png" },
        { "C:\\my.maps\\chart", "png", "C:\\my.maps\\chart.png" },
        { "notes", "txt", "notes.txt" },
        { "archive.tar.gz", "zip", "archive.tar.zip" },
        { "/data/.hidden", "txt", "/data/.txt" },
        { "", "txt", ".txt" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangeExtension(c.path, c.extension), c.expected) << c.path << " + " << c.extension;
}

TEST(MakeUpper, ChangesOnlyAsciiLetters)
{
    // The bytes c3 a9 are one accented letter in UTF-8. Changing either would damage it, so only
    // the z beside it becomes upper case.
    std::string text = "Abc-1 \xc3\xa9z";
    MakeUpper(text);
    EXPECT_EQ(text, "ABC-1 \xc3\xa9Z");
}

TEST(TrimWhitespace, RemovesSpaceTabCrLfFromBothEnds)
{
    // Vertical tab and form feed are not trimmed, although isspace would count them, and they also
    // protect the spaces next to them.
    const std::pair<const char*, const char*> cases[] = {
        { "  a b \t\r\n", "a b" },
        { "\t\n", "" },
        { "", "" },
        { "x", "x" },
        { "\v x \f", "\v x \f" },
    };
    for (const auto& [input, expected] : cases) {
        std::string text = input;
        TrimWhitespace(text);
        EXPECT_EQ(text, expected) << '"' << input << '"';
    }
}

TEST(CutUtf8, NeverSplitsACharacter)
{
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string expected;
    };
    // A cut inside a character moves back to its start: in the four-byte case the character begins
    // at byte 1, so a limit of 4 leaves just "a". Stray continuation bytes have no start to go
    // back to and are cut at the limit. The separate "b" literal keeps that letter from being read
    // as part of the hex escape.
    const Case cases[] = {
        { "short", 9, "short" },
        { "ab\xC3\xA9", 3, "ab" }, // before a two-byte character
        { "ab\xC3\xA9", 4, "ab\xC3\xA9" },
        { "a\xE2\x82\xAC", 3, "a" }, // inside a three-byte one
        { "a\xF0\x9F\x8C\x8A", 4, "a" }, // at its last byte of four
        { "a\xF0\x9F\x8C\x8A"
          "b",
            5, "a\xF0\x9F\x8C\x8A" },
        { "\x80\x80\x80\x80\x80\x80", 5, "\x80\x80\x80\x80\x80" }, // no UTF-8: cut where asked
        { "\xC3\xA9", 0, "" },
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        CutUtf8(text, c.maxBytes);
        EXPECT_EQ(text, c.expected) << c.text << " to " << c.maxBytes;
    }
}

TEST(IsHexDigit, AcceptsDigitsAndLettersAToFOfEitherCase)
{
    // The string_view leaves out the literal's closing zero, which a loop over the bare literal
    // would also visit.
    for (const char c : std::string_view("0123456789abcdefABCDEF"))
        EXPECT_TRUE(IsHexDigit(c)) << c;
    // These include the direct neighbours of the valid ranges, such as / and : around the digits,
    // and \xff, which is negative where char is signed.
    for (const char c : std::string_view("gG/:@`x \xff"))
        EXPECT_FALSE(IsHexDigit(c)) << c;
}

TEST(HexDigitValue, GivesZeroForNonDigits)
{
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    // A result of 0 can mean the digit 0 or no digit at all, so callers that need the difference
    // have to ask IsHexDigit.
    EXPECT_EQ(HexDigitValue('g'), 0);
    EXPECT_EQ(HexDigitValue('\xff'), 0);
}

TEST(ClearString, Empties)
{
    std::string text = "abc";
    ClearString(text);
    EXPECT_TRUE(text.empty());
}

} // namespace
