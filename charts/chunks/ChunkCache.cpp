/*
 * Hands decoded chunks to reader threads and decodes them on demand. GetCachedChunk pins a buffer
 * through Pin and takes its read lock; if the contents are too coarse it decodes under the write
 * lock and starts over. Release undoes the lock and then the pin. Level numbers fall as detail
 * grows, so a buffer serves a request when its decodedLevel is at most the wanted level.
 */
#include "charts/chunks/ChunkCache.h"

#include <cstring>

// At least one buffer, because Pin takes the last list element for reuse once the capacity is
// reached, and an empty list has none.
CChunkCache::CChunkCache(std::size_t capacity)
    : m_capacity(capacity < 1 ? 1 : capacity)
{ }

CChunkCache::~CChunkCache()
{
    Flush();
}

ChunkBuffer* CChunkCache::Pin(TileKey key)
{
    QMutexLocker locker(&m_mutex);
    for (auto it = m_buffers.begin(); it != m_buffers.end(); ++it) {
        if ((*it)->key == key) {
            if (it != m_buffers.begin())
                m_buffers.splice(m_buffers.begin(), m_buffers, it);
            ++m_buffers.front()->pins;
            return m_buffers.front().get();
        }
    }
    if (m_buffers.size() >= m_capacity) {
        // Reuse the least recently used buffer once no reader copies from it.
        m_buffers.splice(m_buffers.begin(), m_buffers, std::prev(m_buffers.end()));
        ChunkBuffer* buffer = m_buffers.front().get();
        // The wait ends although the mutex is held, because holders unlock the buffer before Unpin
        // asks for the mutex.
        buffer->LockForWrite();
        buffer->key = key;
        buffer->decodedLevel = ChunkBuffer::kNotDecoded;
        buffer->presentLevel = kNoChunkLevel;
        buffer->Unlock();
        ++buffer->pins;
        return buffer;
    }
    auto buffer = std::make_unique<ChunkBuffer>();
    buffer->key = key;
    buffer->pins = 1;
    m_buffers.push_front(std::move(buffer));
    return m_buffers.front().get();
}

void CChunkCache::Unpin(ChunkBuffer* buffer)
{
    QMutexLocker locker(&m_mutex);
    if (--buffer->pins > 0 || !buffer->flushed)
        return;
    m_flushed.remove_if([buffer](const std::unique_ptr<ChunkBuffer>& flushed) { return flushed.get() == buffer; });
}

ChunkBuffer* CChunkCache::GetCachedChunk(
    TileKey key, int level, CChunkFile& file, std::vector<std::uint32_t>& readBuffer)
{
    const auto wanted = static_cast<std::uint32_t>(level);
    // A write lock cannot be turned into a read lock, so a decode is followed by a new lookup, in
    // case the buffer was reused in between.
    for (;;) {
        ChunkBuffer* buffer = Pin(key);
        buffer->LockForRead();
        // Another thread may have reused the buffer since the lookup.
        if (buffer->key == key && buffer->decodedLevel <= wanted)
            return buffer;
        buffer->Unlock();

        buffer->LockForWrite();
        if (buffer->key == key && buffer->decodedLevel > wanted) {
            // Kept when the read fails: requests for this level or a coarser one then show zeros
            // without another attempt while the buffer keeps this key.
            buffer->decodedLevel = wanted;
            buffer->presentLevel = wanted;
            if (!file.ReadChunk(key.row, key.column, level, buffer->image.get(), buffer->presentLevel, readBuffer))
                std::memset(buffer->image.get(), 0, kChunkPixels >> level);
        }
        buffer->Unlock();
        Unpin(buffer);
    }
}

void CChunkCache::Release(ChunkBuffer* buffer)
{
    buffer->Unlock();
    Unpin(buffer);
}

void CChunkCache::InvalidateChunk(TileKey key)
{
    QMutexLocker locker(&m_mutex);
    for (auto& buffer : m_buffers) {
        if (buffer->key == key) {
            buffer->LockForWrite();
            buffer->key = ChunkBuffer::kInvalidKey;
            buffer->Unlock();
        }
    }
}

void CChunkCache::Flush()
{
    QMutexLocker locker(&m_mutex);
    for (auto it = m_buffers.begin(); it != m_buffers.end();) {
        // Taken before the splice, after which `it` walks m_flushed instead.
        const auto next = std::next(it);
        if ((*it)->pins > 0) {
            (*it)->flushed = true;
            m_flushed.splice(m_flushed.end(), m_buffers, it);
        }
        it = next;
    }
    m_buffers.clear(); // nobody holds these
}

std::size_t CChunkCache::BufferCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_buffers.size();
}
