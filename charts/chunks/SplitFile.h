#pragma once

#include <QMutex>

#include <cstdint>
#include <string>
#include <vector>

// One logical file kept either as one plain file or as a folder of numbered
// parts "0" .. "99", each below 4 GiB. In folder mode a position holds the
// part number in its high 32 bits and the offset in the part in its low 32
// bits; in single-file mode it is the offset in the one file. Every public
// operation holds the lock, so worker threads and the user-interface thread
// may share one object. The size and modification time of each part are
// noted when it opens and after each write, so that a part another program
// wrote (a copy over the file) is told apart from this object's writes;
// once one is found, nothing is written any more.
class SplitFile {
public:
    enum Mode : std::int32_t {
        kRead = 0,
        kCreate = 1, // truncates existing parts
        kReadWrite = 2, // creates missing parts
        kClosed = 3,
    };

    static constexpr int kMaxParts = 100;
    static constexpr int kNotOpen = -1; // descriptor of a part not opened

    SplitFile() = default;
    ~SplitFile();
    SplitFile(const SplitFile&) = delete;
    SplitFile& operator=(const SplitFile&) = delete;

    // Opens a plain file as part 0, or a folder of parts, creating the
    // folder in the writing modes. Clears the last error.
    bool Open(const std::string& path, Mode mode);
    void Close();

    // Bytes read (fewer at the end of a part), or -1.
    std::int64_t Read(std::uint64_t position, void* buffer, std::size_t length);
    // True when every byte was written.
    bool Write(std::uint64_t position, const void* buffer, std::size_t length);
    // Position of a new region of `size` bytes at the end of the file, its
    // start rounded up to `alignment` (a power of two); a region never
    // crosses a part boundary. -1 on failure or when not writable.
    std::int64_t Allocate(std::int64_t size, std::uint32_t alignment);
    // Descriptor of part `n`, opened on first use; kNotOpen on failure.
    int GetPart(int n);

    Mode GetMode() const;
    // Open for writing, and writes did not stop.
    bool IsWritable() const;
    bool IsSingleFile() const;
    bool IsDirty() const;
    // errno of the last failed operation, 0 when none since opening.
    int LastError() const;
    // errno of the last failed write or allocation, 0 when none since
    // opening: reads that fail leave it alone.
    int LastWriteError() const;
    // Forgets the last write error, so that the file is written again.
    void ClearWriteError();

    // Whether a part was written, cut or grown by someone else since this
    // object opened or last wrote it; once true, it stays true.
    bool WrittenElsewhere();
    // Writes fail from now on (with EROFS); the file is left to others.
    void StopWrites();

private:
    // What a part looked like after this object's last open or write of it.
    struct PartStamp {
        std::int64_t size = -1;
        std::int64_t modified = 0; // nanoseconds since the epoch
        bool operator==(const PartStamp&) const = default;
    };

    bool OpenLocked(const std::string& path, Mode mode);
    void CloseLocked();
    int GetPartLocked(int n);
    int OpenFlags() const;
    // Part and offset of a position; false (and last error EINVAL) when the
    // part is out of range.
    bool Locate(std::uint64_t position, int& part, std::uint64_t& offset);
    bool FindLastPart();
    bool WriteLocked(std::uint64_t position, const void* buffer, std::size_t length);
    std::int64_t AllocateLocked(std::int64_t size, std::uint32_t alignment);
    void NoteOwnWrite(int part);
    bool WrittenElsewhereLocked();
    // Refuses a write (EROFS) once writes stopped or another writer was found.
    bool MayWrite();

    mutable QMutex m_lock;
    std::vector<int> m_parts;
    std::vector<PartStamp> m_stamps; // of m_parts
    Mode m_mode = kClosed;
    int m_lastError = 0;
    int m_lastWriteError = 0;
    std::string m_path; // base path; in folder mode followed by '/'
    std::uint32_t m_numberPosition = 0;
    std::int32_t m_lastPart = -1;
    bool m_single = false;
    bool m_dirty = false;
    bool m_writtenElsewhere = false;
    bool m_writesStopped = false;
};
