#pragma once

#include "charts/chunks/ChunkFile.h"
#include "charts/chunks/ChunkFormat.h"
#include "core/threads/TsanAnnotations.h"

#include <QMutex>
#include <QReadWriteLock>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

// One decoded chunk. Its contents (key, levels, image) change only under
// its write lock; the key changes only under the cache mutex as well. A
// thread pins the buffer (under the cache mutex) before it takes the
// buffer's lock, and unpins it only after it has let go: a pinned buffer is
// never freed.
struct ChunkBuffer {
    static constexpr TileKey kInvalidKey { -1, -1, -1 };
    static constexpr std::uint32_t kNotDecoded = 999;

    void LockForRead()
    {
        lock.lockForRead();
        TsanAcquire(this);
    }
    void LockForWrite()
    {
        lock.lockForWrite();
        TsanAcquire(this);
    }
    void Unlock()
    {
        TsanRelease(this);
        lock.unlock();
    }

    QReadWriteLock lock; // not recursive
    TileKey key = kInvalidKey;
    std::uint32_t decodedLevel = kNotDecoded;
    std::uint32_t presentLevel = kNoChunkLevel;
    std::unique_ptr<std::uint8_t[]> image { new std::uint8_t[kChunkPixels] }; // rows bit-reversed
    // Threads holding the buffer, and whether a flush took it out of the
    // cache (it is freed by its last unpin); cache mutex.
    int pins = 0;
    bool flushed = false;
};

// The decoded chunks of a chunked chart, shared by the tile workers of
// every view of the chart: at most `capacity` buffers, the least recently
// used one reused first. The mutex guards the list and the pins; a buffer's
// lock guards its contents. No buffer lock is held while the mutex is
// taken; the mutex is held while waiting for a buffer's write lock only to
// reuse or invalidate it.
class CChunkCache {
public:
    static constexpr std::size_t kCapacity = 64;

    explicit CChunkCache(std::size_t capacity = kCapacity);
    ~CChunkCache();
    CChunkCache(const CChunkCache&) = delete;
    CChunkCache& operator=(const CChunkCache&) = delete;

    // The buffer of chunk `key`, decoded at `level` or finer, locked for
    // reading: the caller gives it back with Release. A chunk that cannot
    // be read shows index 0.
    ChunkBuffer* GetCachedChunk(TileKey key, int level, CChunkFile& file, std::vector<std::uint32_t>& readBuffer);
    void Release(ChunkBuffer* buffer);

    // The next request for the chunk decodes it again.
    void InvalidateChunk(TileKey key);
    // Empties the cache. Buffers that no thread holds are freed at once,
    // the others when their holders release them.
    void Flush();

    std::size_t BufferCount() const;

private:
    // The buffer for `key`, pinned.
    ChunkBuffer* Pin(TileKey key);
    void Unpin(ChunkBuffer* buffer);

    mutable QMutex m_mutex;
    std::list<std::unique_ptr<ChunkBuffer>> m_buffers; // most recently used first
    std::list<std::unique_ptr<ChunkBuffer>> m_flushed; // flushed while pinned
    std::size_t m_capacity;
};
