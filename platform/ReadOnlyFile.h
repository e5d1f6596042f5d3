#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file read at byte offsets, from any number of threads at once. Every
// read is a checked read of the file as it is at that moment: a file that
// another program cuts, grows or rewrites while it is open reads short or
// reads its new bytes, where a memory mapping of it would fault.
class CReadOnlyFile {
public:
    CReadOnlyFile() = default;
    ~CReadOnlyFile();
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

    // Closes what was open, then opens an existing plain file and notes its size.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_descriptor >= 0; }
    // Bytes in the file when it was opened.
    std::uint64_t Size() const { return m_size; }

    // Reads up to `length` bytes at the offset, none past Size(), and gives
    // the count read. When the file no longer holds them all (it was cut
    // since it was opened, or cannot be read there) the count falls short
    // and WasCut() is true from then on.
    std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) const;
    bool WasCut() const { return m_cut.load(std::memory_order_relaxed); }
    // Whether the file is no longer as it was when it was opened: a read
    // found it cut, or its size or modification time differ now.
    bool HasChanged() const;
    // Whether the path names the file that is open: false once another file
    // was put in its place (renamed over it) or it was removed.
    bool IsAt(const std::string& path) const;

private:
    int m_descriptor = -1;
    std::uint64_t m_size = 0;
    std::int64_t m_modified = 0; // nanoseconds since the epoch, when opened
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    mutable std::atomic<bool> m_cut { false };
};

// The bytes of a CReadOnlyFile that the last read brought in, so that reads
// of neighbouring bytes are served from memory: a read that the window does
// not hold whole reads the file again from its offset, a stretch ahead at
// once. One thread at a time.
class CFileWindow {
public:
    // Points `bytes` at the file's bytes from the offset and gives how many
    // of the `length` wanted are there: all of them, unless the file does
    // not hold them all now. When the window does not hold them, it reads
    // `readLength` bytes (at least `length`) from the offset first.
    std::size_t View(const CReadOnlyFile& file, std::uint64_t offset, std::size_t length, std::size_t readLength,
        const std::uint8_t*& bytes);
    // The bytes held from the offset on, to End(); null when the window
    // holds none there.
    const std::uint8_t* At(std::uint64_t offset) const
    {
        return offset >= m_start && offset - m_start < m_fill ? m_bytes.data() + (offset - m_start) : nullptr;
    }
    // One past the last byte held.
    const std::uint8_t* End() const { return m_bytes.data() + m_fill; }
    // Forgets what was read, so that the next view reads the file as it is
    // then; Free() lets go of the memory too.
    void Drop() { m_fill = 0; }
    void Free();

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_start = 0; // file offset of m_bytes[0]
    std::size_t m_fill = 0; // bytes held
};
