#include "core/files/RecordJournal.h"

#include "core/files/PathUtils.h"
#include "platform/FileSystem.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

constexpr std::size_t kHeadBytes = 4;
constexpr std::size_t kSumBytes = 4;

std::uint32_t Sum(const char* data, std::size_t size)
{
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

std::uint32_t ReadU32(const char* bytes)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void AppendU32(std::string& bytes, std::uint32_t value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The bytes of a file from a start that moves on, read in blocks as they
// are asked for.
class FileWindow {
public:
    explicit FileWindow(std::FILE* file)
        : m_file(file)
    { }

    // Up to `count` bytes at the offset (not before the start): fewer where
    // the file ends.
    std::string_view At(std::int64_t offset, std::size_t count)
    {
        const auto from = static_cast<std::size_t>(offset - m_start);
        while (m_bytes.size() < from + count && !m_end) {
            const std::size_t had = m_bytes.size();
            m_bytes.resize(had + std::max<std::size_t>(kBlockBytes, from + count - had));
            const std::size_t read = std::fread(m_bytes.data() + had, 1, m_bytes.size() - had, m_file);
            m_bytes.resize(had + read);
            m_end = read == 0;
        }
        if (from >= m_bytes.size())
            return {};
        return std::string_view(m_bytes).substr(from, count);
    }

    // Forgets the bytes before the offset.
    void MoveStart(std::int64_t offset)
    {
        const auto drop = static_cast<std::size_t>(offset - m_start);
        // Dropped in large steps, so that bytes are moved seldom.
        if (drop < kBlockBytes || drop < m_bytes.size() / 2)
            return;
        const std::size_t dropped = std::min(drop, m_bytes.size());
        m_bytes.erase(0, dropped);
        m_start += static_cast<std::int64_t>(dropped);
    }

private:
    static constexpr std::size_t kBlockBytes = 1 << 16;

    std::FILE* m_file;
    std::string m_bytes;
    std::int64_t m_start = 0;
    bool m_end = false;
};

// The length of the whole record at the offset, or none: a length beyond
// the limit, fewer bytes than it says, or a wrong sum.
std::optional<std::uint32_t> WholeRecordAt(FileWindow& window, std::int64_t offset)
{
    const std::string_view head = window.At(offset, kHeadBytes);
    if (head.size() < kHeadBytes)
        return std::nullopt;
    const std::uint32_t length = ReadU32(head.data());
    if (length > RecordJournal::kMaxRecordBytes)
        return std::nullopt;
    const std::string_view record = window.At(offset, kHeadBytes + length + kSumBytes);
    if (record.size() < kHeadBytes + length + kSumBytes
        || ReadU32(record.data() + kHeadBytes + length) != Sum(record.data(), kHeadBytes + length))
        return std::nullopt;
    return length;
}

// A record cut short at the end of the file, as a crash leaves one: its
// head, or the bytes its length says, run past the end.
bool TornAt(FileWindow& window, std::int64_t offset)
{
    const std::string_view head = window.At(offset, kHeadBytes);
    if (head.size() < kHeadBytes)
        return true;
    const std::uint32_t length = ReadU32(head.data());
    return length <= RecordJournal::kMaxRecordBytes
        && window.At(offset, kHeadBytes + length + kSumBytes).size() < kHeadBytes + length + kSumBytes;
}

struct Scan {
    std::size_t count = 0;
    // Where the file stops being worth keeping: its end, or the start of a
    // torn record at the end.
    std::int64_t keptEnd = 0;
};

// Calls back the whole records of the file in order. Bytes that are no
// record (damaged on the disk) are passed over up to the next offset where
// a whole record starts, as a changed bit may be in a length.
Scan ScanRecords(const std::string& path, const std::function<void(std::string_view)>& record)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    Scan scan;
    if (!file)
        return scan;
    FileWindow window(file.get());
    std::int64_t offset = 0;
    for (;;) {
        window.MoveStart(offset);
        if (const auto length = WholeRecordAt(window, offset)) {
            if (record)
                record(window.At(offset + static_cast<std::int64_t>(kHeadBytes), *length));
            ++scan.count;
            offset += static_cast<std::int64_t>(kHeadBytes + *length + kSumBytes);
            continue;
        }
        if (window.At(offset, 1).empty()) {
            scan.keptEnd = offset;
            return scan;
        }
        const bool torn = TornAt(window, offset);
        std::int64_t next = offset + 1;
        while (!window.At(next, 1).empty() && !WholeRecordAt(window, next))
            window.MoveStart(++next);
        if (window.At(next, 1).empty()) {
            scan.keptEnd = torn ? offset : next;
            return scan;
        }
        offset = next;
    }
}

} // namespace

RecordJournal::RecordJournal(std::string path, double syncIntervalSeconds)
    : m_path(std::move(path))
    , m_syncIntervalSeconds(syncIntervalSeconds)
{ }

RecordJournal::~RecordJournal()
{
    Close();
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

bool RecordJournal::Open()
{
    if (m_fd >= 0)
        return true;
    CreateDirectoryRecursive(GetFolder(m_path));
    const std::int64_t validEnd = ScanRecords(m_path, {}).keptEnd;
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A torn record at the end would hide every record written after it.
    if (::lseek(fd, 0, SEEK_END) != validEnd && ::ftruncate(fd, validEnd) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = validEnd;
    {
        const std::lock_guard lock(m_mutex);
        m_syncFd = fd;
    }
    if (!m_worker.joinable())
        m_worker = std::thread([this] { SyncLoop(); });
    return true;
}

bool RecordJournal::Append(std::string_view record)
{
    if (record.size() > kMaxRecordBytes || !Open())
        return false;
    m_buffer.clear();
    AppendU32(m_buffer, static_cast<std::uint32_t>(record.size()));
    m_buffer.append(record);
    AppendU32(m_buffer, Sum(m_buffer.data(), m_buffer.size()));

    std::size_t written = 0;
    while (written < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + written, m_buffer.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (::ftruncate(m_fd, m_size) != 0)
                Close();
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    m_size += static_cast<std::int64_t>(written);
    RequestSync();
    return true;
}

bool RecordJournal::Clear()
{
    if (m_fd < 0) {
        if (::truncate(m_path.c_str(), 0) != 0 && errno != ENOENT)
            return false;
        m_size = 0;
        return true;
    }
    if (::ftruncate(m_fd, 0) != 0)
        return false;
    m_size = 0;
    RequestSync();
    return true;
}

void RecordJournal::Close()
{
    if (m_fd < 0)
        return;
    bool dirty = false;
    {
        const std::lock_guard lock(m_mutex);
        dirty = m_dirty;
        m_dirty = false;
        m_syncFd = -1;
    }
    if (dirty)
        ::fdatasync(m_fd);
    ::close(m_fd);
    m_fd = -1;
}

std::size_t RecordJournal::ReadRecords(const std::string& path, const std::function<void(std::string_view)>& record)
{
    return ScanRecords(path, record).count;
}

std::uint64_t RecordJournal::SyncCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_syncs;
}

void RecordJournal::RequestSync()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_dirty)
            return;
        m_dirty = true;
    }
    m_wake.notify_one();
}

void RecordJournal::SyncLoop()
{
    using Clock = std::chrono::steady_clock;
    const auto interval
        = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_syncIntervalSeconds));
    std::unique_lock lock(m_mutex);
    Clock::time_point lastSync = Clock::now() - interval;
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_dirty; });
        if (m_wake.wait_until(lock, lastSync + interval, [this] { return m_stop; }))
            return;
        if (!m_dirty || m_syncFd < 0)
            continue;
        // The owner may close its descriptor meanwhile: sync a copy of it,
        // without holding the lock the owner's appends take.
        const int fd = ::dup(m_syncFd);
        m_dirty = false;
        lock.unlock();
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
        lock.lock();
        ++m_syncs;
        lastSync = Clock::now();
    }
}
