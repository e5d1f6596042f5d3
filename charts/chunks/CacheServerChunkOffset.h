#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>

// Cache of the server's chunk index, fetched in blocks of 512 bytes (64
// entries). Several requests for entries of one block share one fetch,
// carried by the owner that asked first. Owners are the downloads of every
// view of a chart. Belongs to the user-interface thread.
class CCacheServerChunkOffset {
public:
    static constexpr std::size_t kBlockSize = 512;
    static constexpr std::size_t kMaxCachedBlocks = 5000;

    using Block = std::array<std::uint8_t, kBlockSize>;
    // Receives the remote index entry: the chunk's offset in the server
    // file, or 0 when the block could not be fetched or does not hold it.
    using Answer = std::function<void(std::int64_t remoteOffset)>;
    // Receives the number of bytes that arrived (negative on failure).
    using RangeDone = std::function<void(std::int64_t received)>;
    // Starts fetching `length` bytes of the remote chunk file at `offset`
    // into `into`; the chunk fetching side implements it with its web client.
    using RangeFetch
        = std::function<void(std::uint64_t offset, std::size_t length, std::uint8_t* into, RangeDone done)>;

    // Answers `owner` with the remote index entry at byte position
    // `indexPosition` of the server's chunk file, fetching its block with
    // `fetchRange` unless a fetch of that block is already pending.
    void fetch(std::uint64_t indexPosition, const void* owner, RangeFetch fetchRange, Answer answer);

    // Clears the cache now, or once no fetch is pending, then calls `done`.
    void ClearWhenIdle(std::function<void()> done);

    // Forgets the waiters of an owner that goes away, unanswered. Cancel the
    // owner's requests first: a block fetch that it carried is started again
    // for the waiters of other owners, or forgotten when none are left.
    void DropPending(const void* owner);

    // The entry at `indexPosition` when its block is cached and not pending.
    bool CachedEntry(std::uint64_t indexPosition, std::uint64_t& entry) const;
    bool IsBlockPending(std::uint64_t indexPosition) const;
    bool IsIdle() const { return m_waiters.empty(); }
    std::size_t CachedBlocks() const { return m_blocks.size(); }

private:
    struct Waiter {
        int entry = 0; // 0..63 in the block
        const void* owner = nullptr;
        RangeFetch fetchRange;
        Answer answer;
        bool carries = false; // the block's fetch runs on this waiter's request
    };

    // Starts fetching a block for one of its waiters.
    void StartFetch(std::uint64_t block, Waiter& waiter);
    void OnBlock(std::uint64_t block, std::int64_t received);
    // Clears the cache and answers the clear requests, if there are any.
    void RunClearRequests();
    void Clear();

    std::map<std::uint64_t, Block> m_blocks;
    std::multimap<std::uint64_t, Waiter> m_waiters;
    std::list<std::function<void()>> m_clearRequests;
};
