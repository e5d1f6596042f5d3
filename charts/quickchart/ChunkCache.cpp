/*
 * Keeps decoded chunk images in a bounded list of buffers, most recently used first. The mutex
 * guards the list, while each buffer's own lock guards its key, levels and pixels. GetCachedChunk
 * finds or claims a buffer, decodes into it when needed and returns it read-locked, so the caller
 * must unlock it when done.
 */
#include "charts/quickchart/ChunkCache.h"

#include <cstring>

// A capacity of 0 becomes 1, because Lookup takes the last list element of a full cache and so
// needs one to exist.
CChunkCache::CChunkCache(std::size_t capacity)
    : m_capacity(capacity < 1 ? 1 : capacity)
{ }

CChunkCache::~CChunkCache()
{
    Flush();
}

ChunkBuffer* CChunkCache::Lookup(std::uint32_t key)
{
    QMutexLocker locker(&m_mutex);
    for (auto it = m_buffers.begin(); it != m_buffers.end(); ++it) {
        if ((*it)->key == key) {
            if (it != m_buffers.begin())
                m_buffers.splice(m_buffers.begin(), m_buffers, it);
            return m_buffers.front().get();
        }
    }
    if (m_buffers.size() >= m_capacity) {
        // Reuse the least recently used buffer once no reader copies from it.
        m_buffers.splice(m_buffers.begin(), m_buffers, std::prev(m_buffers.end()));
        ChunkBuffer* buffer = m_buffers.front().get();
        buffer->LockForWrite();
        buffer->key = key;
        buffer->decodedLevel = ChunkBuffer::kNotDecoded;
        buffer->presentLevel = kNoChunkLevel;
        buffer->Unlock();
        return buffer;
    }
    auto buffer = std::make_unique<ChunkBuffer>();
    buffer->key = key;
    m_buffers.push_front(std::move(buffer));
    return m_buffers.front().get();
}

ChunkBuffer* CChunkCache::GetCachedChunk(
    std::uint32_t key, int level, CQuickChart::CChunkFile& file, std::vector<std::uint32_t>& readBuffer)
{
    const auto wanted = static_cast<std::uint32_t>(level);
    // A lower level holds more pixels, so an image decoded at level 0 also serves level 2. After
    // decoding, the lookup starts again, because the buffer may be reused between the two locks.
    for (;;) {
        ChunkBuffer* buffer = Lookup(key);
        buffer->LockForRead();
        // Another thread may have reused the buffer since the lookup.
        if (buffer->key == key && buffer->decodedLevel <= wanted)
            return buffer;
        buffer->Unlock();

        buffer->LockForWrite();
        if (buffer->key == key && buffer->decodedLevel > wanted) {
            buffer->decodedLevel = wanted;
            buffer->presentLevel = wanted;
            // A failed read leaves zeros marked as decoded, so later calls get them without
            // another read.
            if (!file.ReadChunk(ChunkKeyRow(key), ChunkKeyColumn(key), level, buffer->image.get(), buffer->presentLevel,
                    readBuffer))
                std::memset(buffer->image.get(), 0, kChunkPixels >> level);
        }
        buffer->Unlock();
    }
}

void CChunkCache::InvalidateChunk(std::uint32_t key)
{
    QMutexLocker locker(&m_mutex);
    for (auto& buffer : m_buffers) {
        if (buffer->key == key) {
            buffer->LockForWrite();
            // The buffer stays in the list; its levels are reset when Lookup reuses it.
            buffer->key = ChunkBuffer::kInvalidKey;
            buffer->Unlock();
        }
    }
}

void CChunkCache::Flush()
{
    QMutexLocker locker(&m_mutex);
    for (auto& buffer : m_buffers) {
        // Waits for whoever holds the buffer before it is freed.
        buffer->LockForWrite();
        buffer->Unlock();
    }
    m_buffers.clear();
}

std::size_t CChunkCache::BufferCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_buffers.size();
}
