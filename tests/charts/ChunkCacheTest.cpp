/*
 * Tests the cache that keeps decoded chunks in a limited number of buffers. A test asks for a
 * chunk by key and level, checks the buffer it gets and then releases it; the caller supplies the
 * read buffer. Lower level numbers are finer. The tests cover which buffer is reused, when a chunk
 * is decoded again, and whether threads sharing the cache get the right pixels.
 */
#include "ChartFixtures.h"

#include "charts/chunks/ChunkCache.h"
#include "charts/chunks/ChunkFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace charttest;
using ChunkFile = CChunkFile;

namespace {

// A chunk file of `columns` x 1 chunks, none of them downloaded.
void WriteEmptyChunkFile(ChunkFile& file, std::uint32_t columns)
{
    // Only the five leading words are filled in; the last two are the columns and the single row.
    ChunkFileHeader header;
    const std::uint32_t words[5] = { kChunkFileMagic, 0, 0xFFFFFFFF, columns, 1 };
    std::memcpy(header.bytes.data(), words, sizeof words);
    ASSERT_TRUE(file.WriteHeader(header));
}

// Compares just the bytes expected at this level, so whatever the buffer holds beyond them does
// not matter.
bool BufferHolds(const ChunkBuffer& buffer, const chartwriter::QuantisedImage& image, int row, int column, int level)
{
    const std::vector<std::uint8_t> expected = chartwriter::ExpectedChunk(image, row, column, level, level);
    return std::memcmp(buffer.image.get(), expected.data(), expected.size()) == 0;
}

} // namespace

TEST(ChunkCache, The65thChunkReusesTheLeastRecentlyUsedBuffer)
{
    ChunkFile file(HomePath("lru.vc3"), 0);
    WriteEmptyChunkFile(file, 65);
    CChunkCache cache;
    std::vector<std::uint32_t> readBuffer;
    std::vector<ChunkBuffer*> buffers;
    for (int column = 0; column < 64; ++column) {
        // A chunk that is not in the file still takes up a buffer, marked kNoChunkLevel, so no
        // pixels are needed to fill the cache.
        ChunkBuffer* buffer = cache.GetCachedChunk(ChunkKey(0, column), 0, file, readBuffer);
        EXPECT_EQ(buffer->presentLevel, kNoChunkLevel);
        cache.Release(buffer);
        buffers.push_back(buffer);
    }
    EXPECT_EQ(cache.BufferCount(), 64u);
    // Chunk 0 is used again, so chunk 1 is now the least recently used.
    ChunkBuffer* again = cache.GetCachedChunk(ChunkKey(0, 0), 0, file, readBuffer);
    cache.Release(again);
    EXPECT_EQ(again, buffers[0]);

    // All 64 buffers are taken, so this chunk gets the one that held chunk 1, and the count stays
    // the same.
    ChunkBuffer* newest = cache.GetCachedChunk(ChunkKey(0, 64), 0, file, readBuffer);
    cache.Release(newest);
    EXPECT_EQ(newest, buffers[1]);
    EXPECT_EQ(newest->key, ChunkKey(0, 64));
    EXPECT_EQ(cache.BufferCount(), 64u);
}

TEST(ChunkCache, AFinerRequestDecodesAgainAndACoarserOneUsesTheBuffer)
{
    const chartwriter::QuantisedImage image = MakeTestImage(1024, 1024, 3);
    ASSERT_TRUE(chartwriter::WriteLocalChunkFile(HomePath("levels.vc3"), image, {}));
    ChunkFile file(HomePath("levels.vc3"), 0);
    CChunkCache cache;
    std::vector<std::uint32_t> readBuffer;
    const struct {
        int level;
        // Level 2 after 3 is finer and decodes again; level 4 is coarser and keeps the buffer at
        // 2; level 0 decodes once more.
        std::uint32_t decoded;
    } steps[] = { { 3, 3 }, { 2, 2 }, { 4, 2 }, { 0, 0 } };
    for (const auto& step : steps) {
        ChunkBuffer* buffer = cache.GetCachedChunk(ChunkKey(0, 0), step.level, file, readBuffer);
        EXPECT_EQ(buffer->decodedLevel, step.decoded) << step.level;
        EXPECT_EQ(buffer->presentLevel, step.decoded);
        EXPECT_TRUE(BufferHolds(*buffer, image, 0, 0, static_cast<int>(step.decoded)));
        cache.Release(buffer);
    }
    cache.InvalidateChunk(ChunkKey(0, 0));
    // Without the invalidation the buffer would still be at level 0, fine enough for a request at
    // level 5.
    ChunkBuffer* buffer = cache.GetCachedChunk(ChunkKey(0, 0), 5, file, readBuffer);
    EXPECT_EQ(buffer->decodedLevel, 5u); // decoded again after the invalidation
    cache.Release(buffer);
    cache.Flush();
    EXPECT_EQ(cache.BufferCount(), 0u);
}

// Four threads share a cache too small for their chunks, so buffers are
// reused, invalidated and flushed while others read: every read sees the
// chunk it asked for.
TEST(ChunkCache, ThreadsSharingFewBuffersAlwaysReadTheirOwnChunk)
{
    const chartwriter::QuantisedImage image = MakeTestImage(4096, 1024, 5);
    ASSERT_TRUE(chartwriter::WriteLocalChunkFile(HomePath("shared.vc3"), image, {}));
    ChunkFile file(HomePath("shared.vc3"), 0);
    // Four threads can hold four chunks at once, twice the number of buffers given here.
    CChunkCache cache(2);
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t; the rest is
        // shared by reference until the joins.
        threads.emplace_back([&, t] {
            std::vector<std::uint32_t> readBuffer;
            for (int i = 0; i < 40; ++i) {
                // At the same step the threads ask for different columns, which makes them compete
                // for buffers.
                const int column = (t + i) % 4;
                const int level = 3 + (i + t) % 3;
                ChunkBuffer* buffer = cache.GetCachedChunk(ChunkKey(0, column), level, file, readBuffer);
                const int decoded = static_cast<int>(buffer->decodedLevel);
                // Another thread may have decoded the chunk finer than asked, so only a coarser
                // level is wrong. The check comes before Release, after which the buffer may be
                // reused.
                if (buffer->key != ChunkKey(0, column) || decoded > level
                    || !BufferHolds(*buffer, image, 0, column, decoded))
                    ++wrong;
                cache.Release(buffer);
                // Thread 0 invalidates at steps 0, 7, 14 and so on, thread 1 at 1, 8, 15, which
                // spreads the disturbances out.
                if (i % 7 == t)
                    cache.InvalidateChunk(ChunkKey(0, column));
                if (i % 5 == t)
                    cache.Flush();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
