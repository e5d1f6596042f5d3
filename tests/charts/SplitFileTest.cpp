/*
 * Runs SplitFile against real files on disk. A store is either one plain file or a folder of
 * numbered part files, and a 64-bit position picks the part with its high 32 bits and the byte
 * with its low 32. The tests write or allocate through SplitFile, then compare its return values
 * and error codes with the sizes and bytes found on disk. Content is compared after Close, and
 * each test works under its own TestFolder.
 */
#include "charts/chunks/SplitFile.h"

#include "tests/charts/TestFolder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using charttest::TestFolder;
using ostrel::test::FileExists;
using ostrel::test::ReadFile;
using ostrel::test::WriteFile;

namespace {

// Widening the part before the shift matters, as shifting a 32-bit value by 32 is undefined.
// Position(3, 5) gives 0x300000005.
std::uint64_t Position(std::uint32_t part, std::uint32_t offset)
{
    return (std::uint64_t { part } << 32) | offset;
}

// Yields 0 for a missing file as well as an empty one, so a result of 0 alone does not prove that
// the file exists.
std::uint64_t FileSize(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

TEST(SplitFile, ExistingPlainFileIsPartZeroWithPlainOffsets)
{
    const std::string path = TestFolder() + "/single.vc3";
    WriteFile(path, "0123456789");
    SplitFile file;
    ASSERT_TRUE(file.Open(path, SplitFile::kReadWrite));
    EXPECT_TRUE(file.IsSingleFile());
    char buffer[4] {};
    EXPECT_EQ(file.Read(3, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    // A position with high bits is a plain offset far beyond the end, not part 1.
    EXPECT_EQ(file.Read(Position(1, 0), buffer, 4), 0);
    EXPECT_TRUE(file.Write(8, "xyz", 3));
    // Bytes 8 to 10 are all that is left, so the read comes back short with 3 rather than failing.
    EXPECT_EQ(file.Read(8, buffer, 4), 3);
    // The 11 bytes round up to 16, the next multiple of 8, and 5 more bytes make the file 21 long.
    EXPECT_EQ(file.Allocate(5, 8), 16);
    EXPECT_EQ(FileSize(path), 21u);
    file.Close();
    EXPECT_EQ(ReadFile(path).substr(0, 11), "01234567xyz");
    EXPECT_EQ(file.GetMode(), SplitFile::kClosed);
}

TEST(SplitFile, OpeningAMissingPath)
{
    const std::string missing = TestFolder() + "/maps/missing.vc3";
    SplitFile reader;
    EXPECT_FALSE(reader.Open(missing, SplitFile::kRead));
    EXPECT_EQ(reader.LastError(), ENOENT);
    // A failed read-only open must leave no folders behind.
    EXPECT_FALSE(FileExists(TestFolder() + "/maps"));
    EXPECT_EQ(reader.GetMode(), SplitFile::kClosed);

    SplitFile writer;
    // Read-write mode creates the missing parent folder too, and a new store takes the folder form
    // with part 0 already present.
    ASSERT_TRUE(writer.Open(missing, SplitFile::kReadWrite));
    EXPECT_FALSE(writer.IsSingleFile());
    EXPECT_TRUE(FileExists(missing + "/0"));
    EXPECT_EQ(writer.LastError(), 0);
}

TEST(SplitFile, PartsAreAddressedByTheHighWord)
{
    const std::string path = TestFolder() + "/parts.vc3";
    SplitFile file;
    ASSERT_TRUE(file.Open(path, SplitFile::kCreate));
    EXPECT_TRUE(file.Write(Position(0, 2), "ab", 2));
    EXPECT_TRUE(file.Write(Position(3, 5), "cd", 2));
    EXPECT_TRUE(file.IsDirty());
    file.Close();
    EXPECT_FALSE(file.IsDirty());
    // The explicit length is needed because the literal starts with zero bytes, where std::string
    // would otherwise stop. The skipped bytes before the first write read as zeros.
    EXPECT_EQ(ReadFile(path + "/0"), std::string("\0\0ab", 4));
    EXPECT_EQ(ReadFile(path + "/3"), std::string("\0\0\0\0\0cd", 7));
    EXPECT_FALSE(FileExists(path + "/1"));

    ASSERT_TRUE(file.Open(path, SplitFile::kRead));
    char buffer[8] {};
    EXPECT_EQ(file.Read(Position(3, 5), buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "cd");
    // A part that does not exist is an error, unlike a read past the end of an existing file,
    // which returns 0.
    EXPECT_EQ(file.Read(Position(1, 0), buffer, 1), -1);
    EXPECT_EQ(file.LastError(), ENOENT);
    EXPECT_FALSE(file.Write(Position(0, 0), "x", 1));
    EXPECT_EQ(file.Allocate(10, 4), -1);
}

TEST(SplitFile, PartNumbersStopAt99)
{
    const std::string path = TestFolder() + "/many.vc3";
    SplitFile file;
    ASSERT_TRUE(file.Open(path, SplitFile::kReadWrite));
    EXPECT_NE(file.GetPart(99), SplitFile::kNotOpen);
    EXPECT_EQ(file.GetPart(100), SplitFile::kNotOpen);
    EXPECT_EQ(file.LastError(), EINVAL);
    EXPECT_EQ(file.GetPart(-1), SplitFile::kNotOpen);
    char byte = 0;
    EXPECT_EQ(file.Read(Position(100, 0), &byte, 1), -1);
    EXPECT_EQ(file.LastWriteError(), 0); // reads leave the write error alone
    EXPECT_FALSE(file.Write(Position(0xFFFF, 0), &byte, 1));
    EXPECT_EQ(file.LastWriteError(), EINVAL);
}

TEST(SplitFile, ReopeningClearsTheLastError)
{
    const std::string path = TestFolder() + "/error.vc3";
    SplitFile file;
    ASSERT_TRUE(file.Open(path, SplitFile::kReadWrite));
    EXPECT_EQ(file.GetPart(100), SplitFile::kNotOpen);
    EXPECT_EQ(file.LastError(), EINVAL);
    // Opened again with no Close in between, so Open itself has to reset the error.
    ASSERT_TRUE(file.Open(path, SplitFile::kReadWrite));
    EXPECT_EQ(file.LastError(), 0);
}

TEST(SplitFile, AllocateAppendsAlignedRegionsInsideOnePart)
{
    const std::string path = TestFolder() + "/alloc.vc3";
    SplitFile file;
    ASSERT_TRUE(file.Open(path, SplitFile::kReadWrite));
    EXPECT_EQ(file.Allocate(0, 4), 0); // empty part 0: nothing written
    EXPECT_EQ(file.Allocate(10, 4), 0); // part 0 grows to 10 bytes
    EXPECT_EQ(FileSize(path + "/0"), 10u);
    EXPECT_EQ(file.Allocate(6, 4), 12); // 10 rounded up to 12
    // A size of -1 reports where a region would start without growing the file, hence the
    // unchanged 18 bytes below.
    EXPECT_EQ(file.Allocate(-1, 16), 32); // position only: 18 rounded to 32
    EXPECT_EQ(FileSize(path + "/0"), 18u);
    EXPECT_EQ(file.Allocate(1, 0), 18); // no alignment
}

// Part 3 ends 6 bytes short of 4 GiB (a sparse file): 100 bytes aligned to
// 4 do not fit, so the region starts part 4.
TEST(SplitFile, AllocateMovesToTheNextPartNearFourGigabytes)
{
    const std::string path = TestFolder() + "/big.vc3";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    for (const char* part : { "0", "1", "2" })
        WriteFile(path + "/" + part, "part");
    const std::string last = path + "/3";
    const int descriptor = ::open(last.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0);
    // Sets the length to 0xFFFFFFFA without writing data. Aligned to 4 that is 0xFFFFFFFC, and 100
    // more bytes would pass 4 GiB.
    ASSERT_EQ(::ftruncate(descriptor, 0x100000000LL - 6), 0);
    ::close(descriptor);

    SplitFile file;
    ASSERT_TRUE(file.Open(path, SplitFile::kReadWrite));
    EXPECT_EQ(file.Allocate(100, 4), static_cast<std::int64_t>(Position(4, 0)));
    EXPECT_EQ(FileSize(path + "/4"), 100u);
    EXPECT_EQ(file.Allocate(4, 4), static_cast<std::int64_t>(Position(4, 100)));

    // A region that still fits stays in part 3, right up to its end.
    SplitFile again;
    ASSERT_TRUE(again.Open(path, SplitFile::kReadWrite));
    // Part 4 goes away after the open, so the expected position in part 3 shows that the last part
    // is not fixed at Open.
    ASSERT_EQ(::unlink((path + "/4").c_str()), 0);
    // 0xFFFFFFFC plus 3 ends at 0xFFFFFFFF, still below 4 GiB.
    EXPECT_EQ(again.Allocate(3, 4), static_cast<std::int64_t>(Position(3, 0xFFFFFFFC)));
    EXPECT_EQ(FileSize(last), 0xFFFFFFFFu);
    EXPECT_TRUE(again.Write(Position(3, 0xFFFFFFFC), "end", 3));
    EXPECT_FALSE(again.Write(Position(3, 0xFFFFFFFE), "xyz", 3)); // would reach 4 GiB
    char buffer[3] {};
    EXPECT_EQ(again.Read(Position(3, 0xFFFFFFFC), buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "end");
}

TEST(SplitFile, DescriptorZeroIsAValidPart)
{
    ::close(0); // the next descriptor opened is 0
    const std::string path = TestFolder() + "/zero.vc3";
    WriteFile(path, "data");
    SplitFile file;
    ASSERT_TRUE(file.Open(path, SplitFile::kRead));
    // POSIX hands out the lowest free descriptor, so 0 must count as open and not as a missing
    // part.
    EXPECT_EQ(file.GetPart(0), 0);
    char buffer[4] {};
    EXPECT_EQ(file.Read(0, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "data");
    file.Close();
    EXPECT_EQ(::fcntl(0, F_GETFD), -1); // closed again
}

TEST(SplitFile, CreateModeTruncatesExistingParts)
{
    const std::string path = TestFolder() + "/truncate.vc3";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    WriteFile(path + "/0", "old contents");
    SplitFile file;
    ASSERT_TRUE(file.Open(path, SplitFile::kCreate));
    // Truncation happens in Open, before any write.
    EXPECT_EQ(FileSize(path + "/0"), 0u);
    char byte = 0;
    EXPECT_EQ(file.Read(0, &byte, 1), -1); // write-only
}

} // namespace
