#include "charts/chunks/CacheServerChunkOffset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace {

// A server chunk index whose entry i is 1000 + i, answered when the test
// says so; a block's reply can be cut to fewer bytes.
class FakeServer {
public:
    explicit FakeServer(std::size_t fileSize)
        : m_file(fileSize, 0)
    {
        for (std::size_t i = 0; (i + 1) * 8 + 40 <= fileSize; ++i) {
            const std::uint64_t entry = 1000 + i;
            std::memcpy(m_file.data() + 40 + i * 8, &entry, 8);
        }
    }

    // Requests made for `owner`.
    CCacheServerChunkOffset::RangeFetch Fetch(const void* owner)
    {
        return [this, owner](std::uint64_t offset, std::size_t length, std::uint8_t* into,
                   CCacheServerChunkOffset::RangeDone done) {
            ++requests;
            m_pending.emplace_back(owner, [this, offset, length, into, done] {
                std::int64_t received = 0;
                if (offset < m_file.size()) {
                    received = static_cast<std::int64_t>(std::min(length, m_file.size() - offset));
                    if (cutTo >= 0)
                        received = std::min<std::int64_t>(received, cutTo);
                    std::memcpy(into, m_file.data() + offset, static_cast<std::size_t>(received));
                }
                done(received);
            });
        };
    }

    void AnswerAll()
    {
        while (!m_pending.empty()) {
            auto next = std::move(m_pending.front().second);
            m_pending.pop_front();
            next();
        }
    }

    // An owner cancelled its requests: their replies never come.
    void Cancel(const void* owner)
    {
        m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                            [owner](const auto& pending) { return pending.first == owner; }),
            m_pending.end());
    }

    int requests = 0;
    std::int64_t cutTo = -1;

private:
    std::vector<std::uint8_t> m_file;
    std::deque<std::pair<const void*, std::function<void()>>> m_pending;
};

const char kOwner = 0;

std::uint64_t IndexPosition(std::uint64_t chunk)
{
    return 40 + chunk * 8;
}

TEST(CacheServerChunkOffset, WaitersOfOneBlockShareOneFetch)
{
    FakeServer server(4096);
    CCacheServerChunkOffset cache;
    std::vector<std::int64_t> answers;
    const auto record = [&](std::int64_t offset) { answers.push_back(offset); };
    cache.fetch(IndexPosition(3), &kOwner, server.Fetch(&kOwner), record);
    cache.fetch(IndexPosition(10), &kOwner, server.Fetch(&kOwner), record);
    EXPECT_TRUE(cache.IsBlockPending(IndexPosition(10)));
    EXPECT_EQ(server.requests, 1);
    server.AnswerAll();
    EXPECT_EQ(answers, (std::vector<std::int64_t> { 1003, 1010 }));
    EXPECT_TRUE(cache.IsIdle());
    std::uint64_t entry = 0;
    ASSERT_TRUE(cache.CachedEntry(IndexPosition(20), entry));
    EXPECT_EQ(entry, 1020u);
    EXPECT_FALSE(cache.CachedEntry(IndexPosition(70), entry)); // next block
    EXPECT_EQ(cache.CachedBlocks(), 1u);
}

TEST(CacheServerChunkOffset, FailedBlocksAnswerZeroAndAreNotCached)
{
    FakeServer server(4096);
    CCacheServerChunkOffset cache;
    server.cutTo = 0;
    std::int64_t answer = -1;
    cache.fetch(IndexPosition(100), &kOwner, server.Fetch(&kOwner), [&](std::int64_t offset) { answer = offset; });
    server.AnswerAll();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(cache.CachedBlocks(), 0u);
}

// A reply shorter than a block (300 bytes: entries 0..36) answers the
// entries it holds and zero for the others, and is not cached: the server
// file's last index block may be short.
TEST(CacheServerChunkOffset, ShortBlockYieldsTheEntriesItHolds)
{
    FakeServer server(4096);
    server.cutTo = 300;
    CCacheServerChunkOffset cache;
    std::vector<std::int64_t> answers;
    const auto record = [&](std::int64_t offset) { answers.push_back(offset); };
    cache.fetch(512 + 8 * 36, &kOwner, server.Fetch(&kOwner), record); // entry 36 of block 1: bytes 288..295
    cache.fetch(512 + 8 * 37, &kOwner, server.Fetch(&kOwner), record); // entry 37: bytes 296..303, cut
    server.AnswerAll();
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], static_cast<std::int64_t>(1000 + (512 + 8 * 36 - 40) / 8));
    EXPECT_EQ(answers[1], 0);
    EXPECT_EQ(cache.CachedBlocks(), 0u);

    // The same at the real end of a server file.
    FakeServer small(40 + 8 * 5);
    CCacheServerChunkOffset smallCache;
    std::int64_t last = -1;
    smallCache.fetch(IndexPosition(4), &kOwner, small.Fetch(&kOwner), [&](std::int64_t offset) { last = offset; });
    small.AnswerAll();
    EXPECT_EQ(last, 1004);
}

TEST(CacheServerChunkOffset, ClearWhenIdleWaitsForPendingFetches)
{
    FakeServer server(4096);
    CCacheServerChunkOffset cache;
    int cleared = 0;
    cache.ClearWhenIdle([&] { ++cleared; });
    EXPECT_EQ(cleared, 1);

    cache.fetch(IndexPosition(1), &kOwner, server.Fetch(&kOwner), [](std::int64_t) {});
    cache.ClearWhenIdle([&] { ++cleared; });
    EXPECT_EQ(cleared, 1);
    server.AnswerAll();
    EXPECT_EQ(cleared, 2);
    EXPECT_EQ(cache.CachedBlocks(), 0u);
}

// The fetching side went away with its requests: their waiters are dropped
// unanswered, and clear requests waiting for them run at once.
TEST(CacheServerChunkOffset, DropPendingForgetsWaitersAndRunsClearRequests)
{
    FakeServer server(4096);
    CCacheServerChunkOffset cache;
    cache.fetch(IndexPosition(0), &kOwner, server.Fetch(&kOwner), [](std::int64_t) {});
    server.AnswerAll();
    int answers = 0;
    cache.fetch(IndexPosition(100), &kOwner, server.Fetch(&kOwner), [&](std::int64_t) { ++answers; });
    int cleared = 0;
    cache.ClearWhenIdle([&] { ++cleared; });
    EXPECT_EQ(cleared, 0);
    EXPECT_FALSE(cache.IsIdle());

    server.Cancel(&kOwner);
    cache.DropPending(&kOwner);
    EXPECT_TRUE(cache.IsIdle());
    EXPECT_FALSE(cache.IsBlockPending(IndexPosition(100)));
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(cache.CachedBlocks(), 0u);

    // Without clear requests, only the pending block is forgotten.
    cache.fetch(IndexPosition(0), &kOwner, server.Fetch(&kOwner), [](std::int64_t) {});
    server.AnswerAll();
    cache.fetch(IndexPosition(100), &kOwner, server.Fetch(&kOwner), [](std::int64_t) {});
    server.Cancel(&kOwner);
    cache.DropPending(&kOwner);
    EXPECT_EQ(cache.CachedBlocks(), 1u);
    std::uint64_t entry = 0;
    EXPECT_TRUE(cache.CachedEntry(IndexPosition(0), entry));
    EXPECT_EQ(entry, 1000u);
}

// Two owners (the downloads of two views of a chart) wait on one block. The
// one that goes away takes only its own waiters: the other is answered,
// whether its own request carries the fetch or the fetch starts again on it.
TEST(CacheServerChunkOffset, AnOwnerThatGoesAwayDropsOnlyItsOwnWaiters)
{
    const char leaving = 0;
    const char staying = 0;
    for (const bool leavingCarries : { true, false }) {
        SCOPED_TRACE(leavingCarries ? "the leaving owner carries the fetch" : "the staying owner carries it");
        FakeServer server(4096);
        CCacheServerChunkOffset cache;
        std::vector<std::int64_t> left;
        std::vector<std::int64_t> stayed;
        const auto ask = [&](const char* owner, std::uint64_t chunk, std::vector<std::int64_t>& answers) {
            cache.fetch(IndexPosition(chunk), owner, server.Fetch(owner),
                [&answers](std::int64_t offset) { answers.push_back(offset); });
        };
        if (leavingCarries) {
            ask(&leaving, 3, left);
            ask(&staying, 7, stayed);
        } else {
            ask(&staying, 7, stayed);
            ask(&leaving, 3, left);
        }
        ask(&leaving, 100, left); // a block that only the leaving owner waits for
        server.Cancel(&leaving);
        cache.DropPending(&leaving);
        EXPECT_TRUE(cache.IsBlockPending(IndexPosition(7)));
        EXPECT_FALSE(cache.IsBlockPending(IndexPosition(100)));
        server.AnswerAll();
        EXPECT_TRUE(left.empty());
        EXPECT_EQ(stayed, std::vector<std::int64_t> { 1007 });
        EXPECT_EQ(server.requests, leavingCarries ? 3 : 2);
        EXPECT_TRUE(cache.IsIdle());
        EXPECT_EQ(cache.CachedBlocks(), 1u);
    }
}

TEST(CacheServerChunkOffset, AnswerMayStartAnotherFetch)
{
    FakeServer server(8192);
    CCacheServerChunkOffset cache;
    std::vector<std::int64_t> answers;
    cache.fetch(IndexPosition(2), &kOwner, server.Fetch(&kOwner), [&](std::int64_t offset) {
        answers.push_back(offset);
        cache.fetch(
            IndexPosition(200), &kOwner, server.Fetch(&kOwner), [&](std::int64_t next) { answers.push_back(next); });
    });
    server.AnswerAll();
    EXPECT_EQ(answers, (std::vector<std::int64_t> { 1002, 1200 }));
}

TEST(CacheServerChunkOffset, CacheIsClearedBeyond5000Blocks)
{
    FakeServer server(512 * 5100);
    CCacheServerChunkOffset cache;
    for (std::uint64_t block = 0; block < 5001; ++block) {
        cache.fetch(block * 512, &kOwner, server.Fetch(&kOwner), [](std::int64_t) {});
        server.AnswerAll();
    }
    EXPECT_EQ(cache.CachedBlocks(), 5001u);
    cache.fetch(5001 * 512, &kOwner, server.Fetch(&kOwner), [](std::int64_t) {});
    server.AnswerAll();
    EXPECT_EQ(cache.CachedBlocks(), 1u);
}

} // namespace
