// Gzip fixtures are made here with zlib itself.

#include "core/files/GunzipFile.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

using ostrel::test::FileExists;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

// The gzip form of the text, as gzwrite makes it.
std::string Gzip(const std::string& text)
{
    // Each call writes over the same fixture file, since mode "w" empties it first; the bytes are
    // returned as a copy, so two calls can be joined in one expression.
    const std::string path = TestHome() + "/fixture.gz";
    gzFile file = gzopen(path.c_str(), "wb9");
    EXPECT_NE(file, nullptr);
    // gzwrite returns 0 for an error as well as for no bytes, so empty text skips it; gzclose
    // alone still writes a complete, empty gzip stream.
    if (!text.empty()) {
        EXPECT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    }
    // Closing writes out the buffered data and the trailer, so the file may be read only after it.
    EXPECT_EQ(gzclose(file), Z_OK);
    return ReadFile(path);
}

// Text that does not compress to nothing, longer than one 10,000-byte block.
std::string SampleText()
{
    std::string text;
    unsigned seed = 1;
    for (int i = 0; i < 60'000; ++i) {
        // The fixed seed gives the same text on each run, and unsigned overflow simply wraps. The
        // first step gives 1103527590; its upper half is 16838, and 16838 % 26 = 16 makes the
        // first letter 'q'.
        seed = seed * 1103515245 + 12345;
        text += static_cast<char>('a' + (seed >> 16) % 26);
    }
    return text;
}

TEST(GunzipFile, InflatesIntoThePlainFile)
{
    const std::string text = SampleText();
    const std::string from = TestHome() + "/data.gz";
    const std::string to = TestHome() + "/data.txt";
    WriteFile(from, Gzip(text));
    WriteFile(to, "old contents");
    ASSERT_TRUE(GunzipFile(from, to));
    EXPECT_EQ(ReadFile(to), text);
    EXPECT_FALSE(FileExists(to + ".tmp"));

    WriteFile(from, Gzip(""));
    ASSERT_TRUE(GunzipFile(from, to));
    EXPECT_EQ(ReadFile(to), "");

    // Two gzip streams one after the other are a valid gzip file, so stopping at the first end
    // would lose "second".
    WriteFile(from, Gzip("first ") + Gzip("second"));
    ASSERT_TRUE(GunzipFile(from, to));
    EXPECT_EQ(ReadFile(to), "first second");
}

TEST(GunzipFile, InflatesItsTemporaryNameOntoTheTarget)
{
    const std::string to = TestHome() + "/data.txt";
    // The source has the very name the other tests check for a leftover temporary file, so output
    // written there would destroy the input.
    const std::string from = to + ".tmp";
    const std::string gz = Gzip("inflated");
    WriteFile(from, gz);
    ASSERT_TRUE(GunzipFile(from, to));
    EXPECT_EQ(ReadFile(to), "inflated");
    EXPECT_EQ(ReadFile(from), gz);
}

TEST(GunzipFile, BadInputFailsAndLeavesTheTarget)
{
    const std::string gz = Gzip(SampleText());
    std::string flipped = gz;
    flipped[gz.size() / 2] = static_cast<char>(flipped[gz.size() / 2] ^ 0x55);
    std::string badCrc = gz;
    // The last 8 bytes are the CRC-32 and the length, 4 bytes each. Size - 6 is the third byte of
    // the CRC, so the data still inflates whole and only the check fails.
    badCrc[gz.size() - 6] = static_cast<char>(badCrc[gz.size() - 6] ^ 1);

    const std::pair<const char*, std::string> cases[] = {
        { "empty file", "" },
        { "not gzip", "plain text, not compressed at all" },
        { "header only", gz.substr(0, 10) },
        { "cut in the data", gz.substr(0, gz.size() / 2) },
        { "cut before the trailer", gz.substr(0, gz.size() - 8) },
        { "cut in the trailer", gz.substr(0, gz.size() - 3) },
        { "corrupt data", flipped },
        { "wrong checksum", badCrc },
    };
    const std::string from = TestHome() + "/bad.gz";
    const std::string to = TestHome() + "/target.txt";
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        WriteFile(from, bytes);
        // Written anew for each case, so that damage done by one case cannot show up in the next.
        WriteFile(to, "untouched");
        EXPECT_FALSE(GunzipFile(from, to));
        EXPECT_EQ(ReadFile(to), "untouched");
        EXPECT_FALSE(FileExists(to + ".tmp"));
    }
}

TEST(GunzipFile, FailsWithoutATargetWhenNoneExisted)
{
    const std::string gz = Gzip(SampleText());
    const std::string from = TestHome() + "/truncated.gz";
    const std::string to = TestHome() + "/never.txt";
    for (std::size_t length : { gz.size() - 1, gz.size() / 3, std::size_t { 1 } }) {
        WriteFile(from, gz.substr(0, length));
        EXPECT_FALSE(GunzipFile(from, to)) << length;
        EXPECT_FALSE(FileExists(to)) << length;
    }
    EXPECT_FALSE(GunzipFile(TestHome() + "/missing.gz", to));
    // The input is whole again here, so only the absent output folder can make the call fail.
    WriteFile(from, gz);
    EXPECT_FALSE(GunzipFile(from, TestHome() + "/missing/folder/out.txt"));
}

} // namespace
