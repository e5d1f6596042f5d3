/*
 * Serves reads at any offset from 64 KiB blocks shared between threads. Read cuts a request at the
 * block borders and gets each block from the caller's Reader, else from the locked map, else from
 * the file. Blocks are shared pointers to constant bytes, so one that is evicted or cleared stays
 * valid for a Reader still holding it.
 */
#include "platform/FileBlockCache.h"

#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint64_t NewContents()
{
    // The first number given is 1, so the 0 of a fresh Reader matches no cache.
    static std::atomic<std::uint64_t> last { 0 };
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

CFileBlockCache::CFileBlockCache(const CReadOnlyFile& file, std::size_t maxBlocks)
    : m_file(file)
    , m_maxBlocks(std::max<std::size_t>(maxBlocks, 1))
    , m_contents(NewContents())
{ }

std::size_t CFileBlockCache::Read(Reader& reader, std::uint64_t offset, void* buffer, std::size_t length)
{
    if (offset >= m_file.Size())
        return 0;
    // The check above keeps this subtraction from wrapping, and no sum of offset and length is
    // formed that could overflow.
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_file.Size() - offset));
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t copied = 0;
    while (copied < length) {
        const std::uint64_t at = offset + copied;
        const std::vector<std::uint8_t>& bytes = BlockAt(reader, at / kBlockBytes);
        const auto within = static_cast<std::size_t>(at % kBlockBytes);
        // For offset 65530 and length 10, the first round takes 6 bytes at the end of block 0 and
        // the second takes 4 at the start of block 1.
        const std::size_t wanted = std::min(length - copied, kBlockBytes - within);
        // A block that ends before `within` must count as 0 here, since the unsigned difference
        // would wrap to a huge length.
        const std::size_t held = bytes.size() > within ? std::min(wanted, bytes.size() - within) : 0;
        if (held > 0)
            std::memcpy(out + copied, bytes.data() + within, held);
        copied += held;
        if (held < wanted)
            break; // the block was read short: the file was cut there
    }
    return copied;
}

const std::vector<std::uint8_t>& CFileBlockCache::BlockAt(Reader& reader, std::uint64_t index)
{
    const std::uint64_t contents = m_contents.load(std::memory_order_acquire);
    if (!reader.m_bytes || reader.m_contents != contents || reader.m_index != index) {
        Bytes bytes = HeldBlock(index);
        if (!bytes) {
            // Read without the lock, so that other threads go on meanwhile.
            bytes = ReadBlock(index);
            Keep(index, bytes);
        }
        reader.m_contents = contents;
        reader.m_index = index;
        reader.m_bytes = std::move(bytes);
    }
    return *reader.m_bytes;
}

CFileBlockCache::Bytes CFileBlockCache::HeldBlock(std::uint64_t index)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_blocks.find(index);
    if (found == m_blocks.end())
        return nullptr;
    found->second.lastUse = ++m_uses;
    return found->second.bytes;
}

CFileBlockCache::Bytes CFileBlockCache::ReadBlock(std::uint64_t index) const
{
    const std::uint64_t start = index * kBlockBytes;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, m_file.Size() - start)));
    // Shrinks the block to the bytes really read; Read knows a cut file by this shorter size.
    bytes->resize(m_file.Read(start, bytes->data(), bytes->size()));
    return bytes;
}

void CFileBlockCache::Keep(std::uint64_t index, const Bytes& bytes)
{
    const std::lock_guard lock(m_mutex);
    // Two threads may have read the same block at once; the second replaces the first's entry, so
    // nothing needs to be evicted for it.
    if (!m_blocks.contains(index) && m_blocks.size() >= m_maxBlocks) {
        const auto oldest = std::min_element(m_blocks.begin(), m_blocks.end(),
            [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        m_blocks.erase(oldest);
    }
    m_blocks[index] = Block { bytes, ++m_uses };
}

void CFileBlockCache::Clear()
{
    const std::lock_guard lock(m_mutex);
    m_blocks.clear();
    m_contents.store(NewContents(), std::memory_order_release);
}

std::size_t CFileBlockCache::BlockCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_blocks.size();
}
