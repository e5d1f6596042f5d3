#include "platform/ReadOnlyFile.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using ostrel::test::TestHome;
using ostrel::test::WriteFile;

// What a read of 6 bytes at offset 4 gives.
std::string SixAtFour(const CReadOnlyFile& file)
{
    std::string bytes(6, '\0');
    bytes.resize(file.Read(4, bytes.data(), bytes.size()));
    return bytes;
}

// A file of 12 bytes changed in place by another program while it is open:
// reads see it as it is, never past its size when opened; a read that
// finds fewer bytes than that tells the file was cut.
TEST(ReadOnlyFile, ReadsTheFileAsItIsAtEachReadAndTellsACut)
{
    struct Case {
        const char* what;
        std::string now; // the file's bytes after the change
        std::string read;
        bool cut;
    };
    const Case cases[] = {
        { "unchanged", "0123456789ab", "456789", false },
        { "cut to zero", "", "", true },
        { "cut within the read", "0123456", "456", true },
        { "cut at the read's end", "0123456789", "456789", false },
        { "grown", "0123456789abcdefgh", "456789", false },
        { "rewritten", "ABCDEFGHIJKL", "EFGHIJ", false },
    };
    const std::string path = TestHome() + "/read-only.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, "0123456789ab");
        CReadOnlyFile file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_EQ(file.Size(), 12u);
        WriteFile(path, c.now);
        EXPECT_EQ(SixAtFour(file), c.read);
        EXPECT_EQ(file.WasCut(), c.cut);
        std::string tail(8, '\0');
        EXPECT_EQ(file.Read(10, tail.data(), tail.size()), c.now.size() >= 12 ? 2u : 0u) << "never past 12 bytes";
    }
}

TEST(ReadOnlyFile, TellsAChangeOfSizeOrTimeAndOpensOnlyPlainFiles)
{
    const std::string path = TestHome() + "/changed.bin";
    WriteFile(path, "0123456789ab");
    CReadOnlyFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_FALSE(file.HasChanged());
    ASSERT_EQ(::truncate(path.c_str(), 20), 0);
    EXPECT_TRUE(file.HasChanged()) << "grown";
    ASSERT_TRUE(file.Open(path));
    const timespec times[2] = { { 0, UTIME_OMIT }, { 1, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_TRUE(file.HasChanged()) << "written again, same size";

    EXPECT_FALSE(file.Open(TestHome())) << "a folder";
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(TestHome() + "/missing.bin"));
    EXPECT_EQ(file.Size(), 0u);
}

} // namespace
