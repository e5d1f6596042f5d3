/*
 * Checks the small text, date and rectangle helpers against exact expected results. Several tests
 * loop over a local case table and print the failing row with the assertion, so a new case is one
 * more line. The tests do not depend on each other, except that the date template test sets
 * profile texts that outlive it and must clear them before it ends.
 */
#include "core/geometry/IntRect.h"
#include "core/text/ByteSizeText.h"
#include "core/text/DateText.h"
#include "core/text/StringUtils.h"
#include "core/text/TextMatch.h"
#include "core/text/Tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(TextMatch, NaturalOrderComparesDigitRunsAsNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Letter case is ignored and leading zeros do not count, so a007 equals a7. The long digit
    // runs do not fit in a 64-bit integer, so they cannot be compared by converting them to one.
    const Case cases[] = {
        { "Chart 9", "chart 10", -1 },
        { "chart 10", "Chart 9", 1 },
        { "MAP", "map", 0 },
        { "a2b3", "a2b12", -1 },
        { "a007", "a7", 0 },
        { "x99999999999999999999999", "x100000000000000000000000", -1 },
        { "abc", "abcd", -1 },
        { "", "", 0 },
        { "b", "a", 1 },
        { "Z", "a", 1 },
        { "Track 2 b", "Track 2 a", 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareNatural(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareNaturalChars(c.a, c.b), c.order) << c.a << " vs " << c.b;
    }
    std::vector<std::string> names = { "Track 10", "track 2", "Track 1", "Track 2a" };
    // Testing for < 0 gives the strict ordering std::sort requires; <= 0 would call equal names
    // smaller than each other.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return CompareNatural(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string> { "Track 1", "track 2", "Track 2a", "Track 10" }));
}

TEST(TextMatch, Wildcards)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    // A star may match nothing, but a question mark needs one character. In abcabd the star must
    // be retried after abc fails. The last text has no c to end on, so a matcher that tries every
    // split between the stars would take exponential time.
    const Case cases[] = {
        { "abc", "a*", true },
        { "abc", "A?C", true },
        { "ab", "ab?", false },
        { "", "*", true },
        { "", "?", false },
        { "chart.VTC", "*.vtc", true },
        { "chart.vtc.tmp", "*.vtc", false },
        { "abcabd", "*ab?", true },
        { "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*c", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.matches) << c.text << " / " << c.pattern;
}

TEST(TextMatch, SearchesIgnoringCase)
{
    EXPECT_EQ(FindNoCase("Fish and Chips", "CHIPS"), 9u);
    EXPECT_EQ(FindNoCase("Fish", "FISHY"), std::string_view::npos);
    EXPECT_TRUE(ContainsNoCase("harbour wall", "BOUR W"));
    EXPECT_TRUE(ContainsNoCase("anything", ""));
    EXPECT_TRUE(EndsWithNoCase("track.GPX", ".gpx"));
    EXPECT_FALSE(EndsWithNoCase("gpx", ".gpx"));
    EXPECT_TRUE(StartsWith("vtid:12", "vtid:"));
    EXPECT_TRUE(StartsWith("x", ""));
    EXPECT_FALSE(StartsWith("Vtid:12", "vtid:"));
}

TEST(TextHelpers, CaseTrimAndPlural)
{
    std::string text = "Abc-1 Ü";
    MakeLower(text);
    EXPECT_EQ(text, "abc-1 Ü");
    EXPECT_EQ(ToLowerCopy("MIXed"), "mixed");
    EXPECT_EQ(TrimmedCopy("\t a b \r\n"), "a b");
    EXPECT_EQ(AppendChar("ab", 'c'), "abc");
    EXPECT_STREQ(PluralSuffix(1), "");
    EXPECT_STREQ(PluralSuffix(0), "s");
    EXPECT_STREQ(PluralSuffix(2), "s");
}

TEST(TextHelpers, ByteSizes)
{
    const std::pair<long long, const char*> byteSizes[] = {
        { -1, "" },
        { 0, "0 Bytes" },
        { 1023, "1023 Bytes" },
        { 1024, "1.0KB" },
        { 1536, "1.5KB" },
        { 1024 * 1024, "1.0MB" },
        { 3LL * 1024 * 1024 * 1024 / 2, "1.5GB" },
        { 5LL * 1024 * 1024 * 1024 * 1024, "5120.0GB" },
    };
    for (const auto& [bytes, text] : byteSizes)
        EXPECT_EQ(FormatByteSize(bytes), text) << bytes;

    // Here a unit starts one byte later than in FormatByteSize: 1024 is still Bytes, and 1025 /
    // 1024 = 1.001 prints as 1.0kB.
    const std::pair<long long, const char*> storageSizes[] = {
        { 0, "0Bytes" },
        { 1024, "1024Bytes" },
        { 1025, "1.0kB" },
        { 1024 * 1024, "1024.0kB" },
        { 1024 * 1024 + 1, "1.0MB" },
        { 1024LL * 1024 * 1024 + 1, "1.00GB" },
    };
    for (const auto& [bytes, text] : storageSizes)
        EXPECT_EQ(FormatStorageSize(bytes), text) << bytes;
}

TEST(TextHelpers, SplitStringKeepsEmptyPieces)
{
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        { "a:b::c", { "a", "b", "", "c" } },
        { "", { "" } },
        { ":", { "", "" } },
        { "abc", { "abc" } },
    };
    for (const auto& [text, pieces] : cases) {
        // This first entry shows that SplitString appends: had it cleared the vector, the erase
        // below would remove a real piece and the comparison would fail.
        std::vector<std::string> out = { "kept" };
        SplitString(text, ':', out);
        out.erase(out.begin());
        EXPECT_EQ(out, pieces) << text;
    }
}

TEST(TextHelpers, TokenizeText)
{
    // A quoted run is one token even when empty, and the other kind of quote inside it is plain
    // text. Without a closing quote the token runs to the end.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        { R"(lat="50.1" lon='-1.5')", { "lat", "=", "50.1", "lon", "=", "-1.5" } },
        { "a = b\tc\r\nd", { "a", "=", "b", "c", "d" } },
        { R"(x="" y)", { "x", "=", "", "y" } },
        { R"(v="it's")", { "v", "=", "it's" } },
        { R"(open="unterminated)", { "open", "=", "unterminated" } },
        { "", {} },
    };
    for (const auto& [text, tokens] : cases) {
        std::vector<std::string> out;
        TokenizeText(text, " \t\r\n", "=", out, "\"'");
        EXPECT_EQ(out, tokens) << text;
    }
}

TEST(TextHelpers, SlashDates)
{
    // The result is year * 10000 + month * 100 + day, with the month first in slash dates:
    // 1/2/2024 gives 20240102.
    EXPECT_EQ(ParseSlashDate("12/31/2023"), 20231231);
    EXPECT_EQ(ParseSlashDate("1/2/2024"), 20240102);
    EXPECT_EQ(ParseSlashDate("2023-12-31"), 20231231);
    EXPECT_EQ(ParseSlashDate("v2"), 2);
    EXPECT_EQ(ParseSlashDate(""), 0);
}

TEST(TextHelpers, DateTimeTemplates)
{
    // These texts fill %0% and %1%. The empty second one leaves %1% standing as written.
    SetDateTimeTemplateProfileTexts("Ann", "");
    const double moment = 1700000000; // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(ExpandDateTimeTemplate("x", moment), "x");
    EXPECT_EQ(ExpandDateTimeTemplate("100%%", moment), "100%");
    EXPECT_EQ(ExpandDateTimeTemplate("Track %yyyy%", moment), "Track 2023");
    EXPECT_EQ(ExpandDateTimeTemplate("%0% %1%", moment), "Ann %1%");
    EXPECT_EQ(ExpandDateTimeTemplate("50% done", moment), "50% done");
    SetDateTimeTemplateProfileTexts("", "");
}

TEST(TextHelpers, RectangleIntersections)
{
    const IntRect a { 0, 0, 10, 10 };
    EXPECT_EQ(RectIntersectionArea(a, { 5, 5, 20, 20 }), 25);
    EXPECT_EQ(RectIntersectionArea(a, { 10, 0, 20, 10 }), 0);
    EXPECT_FALSE(RectsIntersect(a, { 10, 0, 20, 10 }));
    EXPECT_TRUE(RectsIntersect(a, { 9, 9, 20, 20 }));
    // 100000 * 100000 does not fit in 32 bits, so the area needs a wider type than the
    // coordinates.
    EXPECT_EQ(RectIntersectionArea({ 0, 0, 100000, 100000 }, { 0, 0, 100000, 100000 }), 10000000000LL);
}

} // namespace
