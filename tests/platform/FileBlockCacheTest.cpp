#include "platform/FileBlockCache.h"

#include "platform/ReadOnlyFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using ostrel::test::TestHome;
using ostrel::test::WriteFile;

constexpr std::size_t kBlock = CFileBlockCache::kBlockBytes;

// `length` bytes that differ from block to block and from `seed` to seed.
std::string Pattern(std::size_t length, char seed)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 + i / kBlock);
    return bytes;
}

// A file of the given bytes, open, with a cache of its blocks and a reader.
struct CachedFile {
    CachedFile(const std::string& name, const std::string& contents, std::size_t maxBlocks)
        : path(TestHome() + "/" + name)
        , cache(file, maxBlocks)
    {
        WriteFile(path, contents);
        opened = file.Open(path);
    }

    std::string Read(CFileBlockCache::Reader& through, std::uint64_t offset, std::size_t length)
    {
        std::string bytes(length, '\0');
        bytes.resize(cache.Read(through, offset, bytes.data(), length));
        return bytes;
    }
    std::string Read(std::uint64_t offset, std::size_t length) { return Read(reader, offset, length); }

    std::string path;
    CReadOnlyFile file;
    CFileBlockCache cache;
    CFileBlockCache::Reader reader;
    bool opened = false;
};

// Reads anywhere in a file of three and a half blocks give its bytes, none
// past its end, through one reader and through a fresh one each time.
TEST(FileBlockCache, ReadsGiveTheFilesBytesWithinAndAcrossBlocks)
{
    const std::string contents = Pattern(kBlock * 7 / 2, 'a');
    CachedFile blocks("blocks.bin", contents, 8);
    ASSERT_TRUE(blocks.opened);
    struct Case {
        const char* what;
        std::uint64_t offset;
        std::size_t length;
    };
    const Case cases[] = {
        { "the first bytes", 0, 100 },
        { "within a block", kBlock + 5, 300 },
        { "across one boundary", 2 * kBlock - 10, 20 },
        { "across two boundaries", kBlock - 1, kBlock + 2 },
        { "up to the end", contents.size() - 64, 64 },
        { "past the end", contents.size() - 10, 100 },
        { "at the end", contents.size(), 10 },
        { "far past the end", 100 * kBlock, 10 },
        { "nothing", 40, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected = c.offset < contents.size() ? contents.substr(c.offset, c.length) : "";
        EXPECT_EQ(blocks.Read(c.offset, c.length), expected);
        CFileBlockCache::Reader fresh;
        EXPECT_EQ(blocks.Read(fresh, c.offset, c.length), expected);
    }
    EXPECT_EQ(blocks.cache.BlockCount(), 4u);
    EXPECT_FALSE(blocks.file.WasCut());
}

// Blocks hold what the file held when they were read: a file rewritten in
// place is read again only after Clear(), also through a reader that holds
// one of the old blocks, and the file tells the change meanwhile. A block
// read after the file was cut is short, and the file tells the cut.
TEST(FileBlockCache, KeepsWhatWasReadUntilClearedAndTellsACut)
{
    CachedFile edition("edition.bin", Pattern(3 * kBlock, 'a'), 8);
    ASSERT_TRUE(edition.opened);
    EXPECT_EQ(edition.Read(10, 4), Pattern(3 * kBlock, 'a').substr(10, 4));

    WriteFile(edition.path, Pattern(3 * kBlock, 'A'));
    EXPECT_EQ(edition.Read(kBlock, 4), Pattern(3 * kBlock, 'A').substr(kBlock, 4)) << "read now";
    CFileBlockCache::Reader other;
    EXPECT_EQ(edition.Read(other, 20, 4), Pattern(3 * kBlock, 'a').substr(20, 4)) << "kept";
    EXPECT_TRUE(edition.file.HasChanged());

    edition.cache.Clear();
    EXPECT_EQ(edition.cache.BlockCount(), 0u);
    EXPECT_EQ(edition.Read(other, 30, 4), Pattern(3 * kBlock, 'A').substr(30, 4))
        << "the reader's block is of the contents before";

    ASSERT_EQ(::truncate(edition.path.c_str(), static_cast<off_t>(2 * kBlock + 100)), 0);
    EXPECT_EQ(edition.Read(2 * kBlock + 50, 100), Pattern(3 * kBlock, 'A').substr(2 * kBlock + 50, 50));
    EXPECT_TRUE(edition.file.WasCut());
}

// Past the limit, the block used longest ago goes; the others stay, as a
// file rewritten in place shows.
TEST(FileBlockCache, LetsGoOfTheBlockUsedLongestAgo)
{
    CachedFile limited("limit.bin", Pattern(5 * kBlock, 'a'), 3);
    ASSERT_TRUE(limited.opened);
    const auto first = [&](int block) { return limited.Read(block * kBlock, 1); };
    for (const int block : { 0, 1, 2, 0 })
        first(block);
    EXPECT_EQ(limited.cache.BlockCount(), 3u);
    first(3); // block 1 goes
    EXPECT_EQ(limited.cache.BlockCount(), 3u);

    WriteFile(limited.path, Pattern(5 * kBlock, 'A'));
    EXPECT_EQ(first(0), Pattern(5 * kBlock, 'a').substr(0, 1)) << "kept";
    EXPECT_EQ(first(2), Pattern(5 * kBlock, 'a').substr(2 * kBlock, 1)) << "kept";
    EXPECT_EQ(first(3), Pattern(5 * kBlock, 'a').substr(3 * kBlock, 1)) << "kept";
    EXPECT_EQ(first(1), Pattern(5 * kBlock, 'A').substr(kBlock, 1)) << "gone, so read again";
}

// Threads, each with its reader, read all over a file through a cache that
// holds a quarter of it: every read gives the file's bytes.
TEST(FileBlockCache, ThreadsReadTheFilesBytesThroughOneCache)
{
    const std::string contents = Pattern(16 * kBlock, 'a');
    CachedFile shared("threads.bin", contents, 4);
    ASSERT_TRUE(shared.opened);
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            CFileBlockCache::Reader reader;
            for (int i = 0; i < 2000; ++i) {
                const std::uint64_t offset = random() % contents.size();
                const std::size_t length = random() % 3000;
                const std::string expected = contents.substr(offset, length);
                wrong[t] += shared.Read(reader, offset, length) != expected;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_LE(shared.cache.BlockCount(), 4u);
}

} // namespace
