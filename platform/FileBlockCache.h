#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class CReadOnlyFile;

// Blocks of an open file read once and then served from memory, for
// threads that read the same stretches of it again and again (a chart's
// tile records, render after render). A block holds what the file held
// when it was read, so whoever uses the bytes checks afterwards that the
// file is still as it was opened (CReadOnlyFile::HasChanged). Past the
// limit, the block used longest ago goes. Any thread.
class CFileBlockCache {
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

public:
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    // The block one thread read last, so that its reads of the same block
    // that follow take no lock. One for each thread; any cache may be read
    // through it.
    class Reader {
        friend class CFileBlockCache;
        std::uint64_t m_contents = 0; // of the cache, as Contents()
        std::uint64_t m_index = 0;
        Bytes m_bytes;
    };

    // Blocks of `file`, which outlives the cache, at most `maxBlocks` held.
    CFileBlockCache(const CReadOnlyFile& file, std::size_t maxBlocks);
    CFileBlockCache(const CFileBlockCache&) = delete;
    CFileBlockCache& operator=(const CFileBlockCache&) = delete;

    // Copies up to `length` bytes from the offset into `buffer`, none past
    // the file's size when it was opened, and gives the count copied: short
    // where the file no longer held them when their block was read (the
    // file then tells WasCut()).
    std::size_t Read(Reader& reader, std::uint64_t offset, void* buffer, std::size_t length);
    // Lets go of every block: the file was closed or opened again.
    void Clear();
    std::size_t BlockCount() const;

private:
    struct Block {
        Bytes bytes;
        std::uint64_t lastUse = 0;
    };

    // Block `index` as the reader holds it, as held, or read now.
    const std::vector<std::uint8_t>& BlockAt(Reader& reader, std::uint64_t index);
    Bytes HeldBlock(std::uint64_t index);
    Bytes ReadBlock(std::uint64_t index) const;
    void Keep(std::uint64_t index, const Bytes& bytes);

    const CReadOnlyFile& m_file;
    const std::size_t m_maxBlocks;
    // Never the same for two caches, nor before and after Clear(): a
    // reader's block is of these contents only when it was noted with them.
    std::atomic<std::uint64_t> m_contents;
    mutable std::mutex m_mutex;
    std::unordered_map<std::uint64_t, Block> m_blocks; // by index, offset / kBlockBytes
    std::uint64_t m_uses = 0;
};
