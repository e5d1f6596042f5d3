#include "core/files/RecordJournal.h"

#include "core/files/PathUtils.h"
#include "platform/FileSystem.h"

#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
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

// Calls back the whole records from the start of the file; returns their
// count and the offset where the last whole one ends.
std::pair<std::size_t, std::int64_t> ScanRecords(
    const std::string& path, const std::function<void(std::string_view)>& record)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    if (!file)
        return { 0, 0 };
    std::size_t count = 0;
    std::int64_t end = 0;
    std::string bytes;
    for (;;) {
        char head[kHeadBytes];
        if (std::fread(head, 1, kHeadBytes, file.get()) != kHeadBytes)
            break;
        const std::uint32_t length = ReadU32(head);
        if (length > RecordJournal::kMaxRecordBytes)
            break;
        bytes.resize(kHeadBytes + length + kSumBytes);
        std::memcpy(bytes.data(), head, kHeadBytes);
        if (std::fread(bytes.data() + kHeadBytes, 1, length + kSumBytes, file.get()) != length + kSumBytes)
            break;
        if (ReadU32(bytes.data() + kHeadBytes + length) != Sum(bytes.data(), kHeadBytes + length))
            break;
        if (record)
            record(std::string_view(bytes.data() + kHeadBytes, length));
        ++count;
        end += static_cast<std::int64_t>(bytes.size());
    }
    return { count, end };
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
    const std::int64_t validEnd = ScanRecords(m_path, {}).second;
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
    return ScanRecords(path, record).first;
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
