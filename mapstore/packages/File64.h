#pragma once

#include <cstdint>
#include <string>

// One file handle for reading and writing at 64-bit offsets.
class CFile64 {
public:
    enum Mode {
        kRead = 0, // an existing file, for reading
        kWrite = 1, // created or emptied, for writing
        kReadWrite = 2, // created when missing, for reading and writing
    };

    CFile64() = default;
    virtual ~CFile64();
    CFile64(const CFile64&) = delete;
    CFile64& operator=(const CFile64&) = delete;

    bool Open(const std::string& path, Mode mode);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The byte sum of `length` bytes at the offset, read into the buffer;
    // -1 when they cannot all be read (a file that is too short).
    std::int64_t ReadBlockSum(std::int64_t offset, std::size_t length, void* buffer);
    // Writes all bytes at the offset.
    bool WriteAt(std::int64_t offset, const void* data, std::size_t length);
    // Cuts or extends the file to the size, then puts it on the disk.
    bool Finish(std::uint64_t size);

    // The system's text for the last error; empty when there was none.
    std::string GetErrorText() const;

private:
    int m_fd = -1;
    int m_lastError = 0;
};
