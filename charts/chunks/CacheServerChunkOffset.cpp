/*
 * Turns byte positions in the server's chunk index into entry values. The first waiter that fetch
 * queues for a block also starts its download, and OnBlock later answers the block's whole queue
 * from the received bytes. The download writes straight into m_blocks, so an entry in m_waiters
 * marks its block as unfinished. Clearing therefore waits until m_waiters is empty, and OnBlock
 * and DropPending run the postponed clear requests once that is so.
 */
#include "charts/chunks/CacheServerChunkOffset.h"

#include <cstring>
#include <vector>

namespace {

std::uint64_t BlockNumber(std::uint64_t position)
{
    return position >> 9;
}

int EntryInBlock(std::uint64_t position)
{
    // Entries take 8 bytes: position 1000 lies in block 1 (1000 >> 9) and is entry 61 there (125 &
    // 63).
    return static_cast<int>((position >> 3) & 63);
}

} // namespace

void CCacheServerChunkOffset::fetch(
    std::uint64_t indexPosition, const void* owner, RangeFetch fetchRange, Answer answer)
{
    // A running fetch writes into its block's memory, so a full cache keeps growing until a call
    // finds no waiter.
    if (m_blocks.size() > kMaxCachedBlocks && m_waiters.empty())
        Clear();
    const std::uint64_t block = BlockNumber(indexPosition);
    const bool pending = m_waiters.count(block) > 0;
    auto waiter = m_waiters.emplace(
        block, Waiter { EntryInBlock(indexPosition), owner, std::move(fetchRange), std::move(answer), false });
    if (!pending)
        StartFetch(block, waiter->second);
}

void CCacheServerChunkOffset::StartFetch(std::uint64_t block, Waiter& waiter)
{
    waiter.carries = true;
    // Map nodes stay in place when other blocks are added, so the pointer handed to the fetch
    // holds until this block is erased.
    Block& data = m_blocks[block];
    data.fill(0);
    // Copied: the fetch may answer at once, which removes the waiter.
    const RangeFetch fetchRange = waiter.fetchRange;
    fetchRange(block * kBlockSize, kBlockSize, data.data(),
        [this, block](std::int64_t received) { OnBlock(block, received); });
}

void CCacheServerChunkOffset::OnBlock(std::uint64_t block, std::int64_t received)
{
    // Take the waiters first: an answer may start another fetch.
    std::vector<Waiter> answered;
    const auto range = m_waiters.equal_range(block);
    for (auto it = range.first; it != range.second; ++it)
        answered.push_back(std::move(it->second));
    m_waiters.erase(range.first, range.second);

    // A whole block is cached. A shorter reply (the last index block of a
    // server file may be short) answers the entries it holds and is not kept.
    const bool complete = received == static_cast<std::int64_t>(kBlockSize);
    const std::int64_t usable = received > 0 && received <= static_cast<std::int64_t>(kBlockSize) ? received : 0;
    std::array<std::uint64_t, kBlockSize / 8> entries {};
    // Whole entries only: of 20 received bytes 16 are copied, which fills entries 0 and 1, and
    // waiters for entries 2 to 63 get 0.
    std::memcpy(entries.data(), m_blocks[block].data(), static_cast<std::size_t>(usable) / 8 * 8);
    if (!complete)
        m_blocks.erase(block);
    for (Waiter& waiter : answered)
        waiter.answer(static_cast<std::int64_t>(entries[static_cast<std::size_t>(waiter.entry)]));

    if (m_waiters.empty())
        RunClearRequests();
}

void CCacheServerChunkOffset::ClearWhenIdle(std::function<void()> done)
{
    if (!m_waiters.empty()) {
        m_clearRequests.push_back(std::move(done));
        return;
    }
    Clear();
    done();
}

void CCacheServerChunkOffset::DropPending(const void* owner)
{
    std::vector<std::uint64_t> orphans; // blocks whose fetch was cancelled
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (it->second.owner != owner) {
            ++it;
            continue;
        }
        if (it->second.carries)
            orphans.push_back(it->first);
        it = m_waiters.erase(it);
    }
    // A cancelled download brings no answer, so the next waiter left for the block carries a new
    // one, made with its own fetch function.
    for (std::uint64_t block : orphans) {
        const auto next = m_waiters.find(block);
        if (next == m_waiters.end())
            m_blocks.erase(block);
        else
            StartFetch(block, next->second);
    }
    if (m_waiters.empty())
        RunClearRequests();
}

void CCacheServerChunkOffset::RunClearRequests()
{
    if (m_clearRequests.empty())
        return;
    Clear();
    std::list<std::function<void()>> requests;
    // Swapped out first, so a request that calls ClearWhenIdle again does not change the list
    // being walked.
    requests.swap(m_clearRequests);
    for (auto& request : requests)
        request();
}

void CCacheServerChunkOffset::Clear()
{
    m_blocks.clear();
}

bool CCacheServerChunkOffset::CachedEntry(std::uint64_t indexPosition, std::uint64_t& entry) const
{
    const std::uint64_t block = BlockNumber(indexPosition);
    const auto found = m_blocks.find(block);
    // A pending block may still hold zeros or part of its data.
    if (found == m_blocks.end() || m_waiters.count(block) > 0)
        return false;
    std::memcpy(&entry, found->second.data() + EntryInBlock(indexPosition) * 8, 8);
    return true;
}

bool CCacheServerChunkOffset::IsBlockPending(std::uint64_t indexPosition) const
{
    return m_waiters.count(BlockNumber(indexPosition)) > 0;
}
