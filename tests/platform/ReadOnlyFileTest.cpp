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

// A window reads ahead once and serves views of what it holds from memory;
// a view it does not hold whole reads the file as it is then.
TEST(FileWindow, ServesHeldBytesFromMemoryAndReadsTheRestAsTheFileIsThen)
{
    const std::string path = TestHome() + "/window.bin";
    WriteFile(path, "0123456789abcdefghij");
    CReadOnlyFile file;
    ASSERT_TRUE(file.Open(path));
    CFileWindow window;
    const auto view = [&](std::uint64_t offset, std::size_t length, std::size_t readLength) {
        const std::uint8_t* bytes = nullptr;
        const std::size_t got = window.View(file, offset, length, readLength, bytes);
        return std::string(reinterpret_cast<const char*>(bytes), got);
    };
    EXPECT_EQ(view(2, 3, 10), "234") << "reads 2 to 11";
    WriteFile(path, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(view(8, 4, 4), "89ab") << "held: 8 to 11 come from memory";
    EXPECT_EQ(view(10, 4, 4), "KLMN") << "13 is not held: read again";
    window.Drop();
    EXPECT_EQ(view(10, 2, 2), "KL");
    ASSERT_EQ(::truncate(path.c_str(), 15), 0);
    window.Drop();
    EXPECT_EQ(view(12, 6, 6), "MNO") << "the file ends at 15 now";
    EXPECT_TRUE(file.WasCut());
    EXPECT_EQ(view(30, 4, 4), "") << "past the file as opened";
}

} // namespace
