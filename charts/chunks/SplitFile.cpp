#include "charts/chunks/SplitFile.h"

#include "core/files/FileUtils.h"
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace {

constexpr std::uint64_t kPartLimit = 0xFFFFFFFFu; // a part stays below 4 GiB
constexpr mode_t kPermissions = 0644;

std::int64_t ModifiedNanoseconds(const struct stat& status)
{
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

} // namespace

SplitFile::~SplitFile()
{
    Close();
}

int SplitFile::OpenFlags() const
{
    switch (m_mode) {
    case kRead:
        return O_RDONLY | O_CLOEXEC;
    case kCreate:
        return O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    case kReadWrite:
        return O_RDWR | O_CREAT | O_CLOEXEC;
    case kClosed:
        break;
    }
    return O_RDONLY | O_CLOEXEC;
}

bool SplitFile::Open(const std::string& path, Mode mode)
{
    const QMutexLocker locker(&m_lock);
    if (!OpenLocked(path, mode)) {
        const int error = m_lastError;
        CloseLocked();
        m_lastError = error;
        return false;
    }
    return true;
}

bool SplitFile::OpenLocked(const std::string& path, Mode mode)
{
    CloseLocked();
    m_lastError = 0;
    m_lastWriteError = 0;
    if (mode == kClosed || path.empty()) {
        m_lastError = EINVAL;
        return false;
    }
    m_mode = mode;
    m_single = false;
    if (!IsDirectory(path)) {
        if (PathExists(path)) {
            m_single = true;
            m_path = path;
            m_numberPosition = 0;
            return GetPartLocked(0) >= 0;
        }
        if (mode == kRead) {
            m_lastError = ENOENT;
            return false;
        }
        if (!CreateDirectoryRecursive(path)) {
            m_lastError = errno ? errno : EACCES;
            return false;
        }
    }
    m_path = path;
    if (m_path.back() != '/')
        m_path += '/';
    m_numberPosition = static_cast<std::uint32_t>(m_path.size());
    return GetPartLocked(0) >= 0;
}

void SplitFile::Close()
{
    const QMutexLocker locker(&m_lock);
    CloseLocked();
}

void SplitFile::CloseLocked()
{
    for (int descriptor : m_parts) {
        if (descriptor != kNotOpen)
            ::close(descriptor);
    }
    m_parts.clear();
    m_stamps.clear();
    m_mode = kClosed;
    m_lastPart = -1;
    m_dirty = false;
    m_writtenElsewhere = false;
    m_writesStopped = false;
}

int SplitFile::GetPart(int n)
{
    const QMutexLocker locker(&m_lock);
    return GetPartLocked(n);
}

int SplitFile::GetPartLocked(int n)
{
    if (m_mode == kClosed) {
        m_lastError = EBADF;
        return kNotOpen;
    }
    if (n < 0 || n >= kMaxParts || (m_single && n != 0)) {
        m_lastError = EINVAL;
        return kNotOpen;
    }
    const auto index = static_cast<std::size_t>(n);
    if (index >= m_parts.size()) {
        m_parts.resize(index + 10, kNotOpen);
        m_stamps.resize(m_parts.size());
    }
    if (m_parts[index] != kNotOpen)
        return m_parts[index];
    const std::string name = m_single ? m_path : m_path.substr(0, m_numberPosition) + std::to_string(n);
    const int descriptor = ::open(name.c_str(), OpenFlags(), kPermissions);
    if (descriptor == kNotOpen) {
        m_lastError = errno;
        return kNotOpen;
    }
    m_parts[index] = descriptor;
    NoteOwnWrite(n);
    return descriptor;
}

void SplitFile::NoteOwnWrite(int part)
{
    struct stat status { };
    const auto index = static_cast<std::size_t>(part);
    m_stamps[index] = ::fstat(m_parts[index], &status) == 0
        ? PartStamp { static_cast<std::int64_t>(status.st_size), ModifiedNanoseconds(status) }
        : PartStamp {};
}

bool SplitFile::WrittenElsewhereLocked()
{
    for (std::size_t index = 0; index < m_parts.size() && !m_writtenElsewhere; ++index) {
        if (m_parts[index] == kNotOpen)
            continue;
        struct stat status { };
        m_writtenElsewhere = ::fstat(m_parts[index], &status) != 0
            || !(PartStamp { static_cast<std::int64_t>(status.st_size), ModifiedNanoseconds(status) }
                == m_stamps[index]);
    }
    return m_writtenElsewhere;
}

bool SplitFile::WrittenElsewhere()
{
    const QMutexLocker locker(&m_lock);
    return WrittenElsewhereLocked();
}

void SplitFile::StopWrites()
{
    const QMutexLocker locker(&m_lock);
    m_writesStopped = true;
}

bool SplitFile::MayWrite()
{
    if (m_writesStopped || WrittenElsewhereLocked()) {
        m_lastError = EROFS;
        return false;
    }
    return true;
}

bool SplitFile::Locate(std::uint64_t position, int& part, std::uint64_t& offset)
{
    if (m_single) {
        part = 0;
        offset = position;
    } else {
        part = static_cast<int>(std::min<std::uint64_t>(position >> 32, kMaxParts));
        offset = position & kPartLimit;
    }
    if (part >= kMaxParts || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        m_lastError = EINVAL;
        return false;
    }
    return true;
}

std::int64_t SplitFile::Read(std::uint64_t position, void* buffer, std::size_t length)
{
    const QMutexLocker locker(&m_lock);
    int part = 0;
    std::uint64_t offset = 0;
    if (!Locate(position, part, offset))
        return -1;
    const int descriptor = GetPartLocked(part);
    if (descriptor == kNotOpen)
        return -1;
    const std::int64_t done = ReadFileAt(descriptor, offset, buffer, length);
    if (done < 0)
        m_lastError = errno;
    return done;
}

bool SplitFile::Write(std::uint64_t position, const void* buffer, std::size_t length)
{
    const QMutexLocker locker(&m_lock);
    if (WriteLocked(position, buffer, length))
        return true;
    m_lastWriteError = m_lastError;
    return false;
}

bool SplitFile::WriteLocked(std::uint64_t position, const void* buffer, std::size_t length)
{
    int part = 0;
    std::uint64_t offset = 0;
    if (!Locate(position, part, offset))
        return false;
    if (!m_single && offset + length > kPartLimit + 1) {
        m_lastError = EFBIG;
        return false;
    }
    const int descriptor = GetPartLocked(part);
    if (descriptor == kNotOpen || !MayWrite())
        return false;
    m_dirty = true;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(descriptor, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_lastError = n < 0 ? errno : EIO;
            NoteOwnWrite(part);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    NoteOwnWrite(part);
    return true;
}

bool SplitFile::FindLastPart()
{
    m_lastPart = 0;
    if (m_single)
        return true;
    for (int n = 0; n < kMaxParts; ++n) {
        const std::string name = m_path.substr(0, m_numberPosition) + std::to_string(n);
        if (::access(name.c_str(), F_OK) != 0) {
            if (errno != ENOENT) {
                m_lastError = errno;
                m_lastPart = -1;
                return false;
            }
            break;
        }
        m_lastPart = n;
    }
    return true;
}

std::int64_t SplitFile::Allocate(std::int64_t size, std::uint32_t alignment)
{
    const QMutexLocker locker(&m_lock);
    const std::int64_t position = AllocateLocked(size, alignment);
    if (position < 0)
        m_lastWriteError = m_lastError;
    return position;
}

std::int64_t SplitFile::AllocateLocked(std::int64_t size, std::uint32_t alignment)
{
    if (m_mode != kCreate && m_mode != kReadWrite) {
        m_lastError = EBADF;
        return -1;
    }
    if (!MayWrite())
        return -1;
    m_dirty = true;
    if (m_lastPart < 0 && !FindLastPart())
        return -1;
    if (!m_single && size > static_cast<std::int64_t>(kPartLimit)) {
        m_lastError = EFBIG;
        return -1;
    }
    int descriptor = GetPartLocked(m_lastPart);
    if (descriptor == kNotOpen)
        return -1;
    const off_t fileEnd = ::lseek(descriptor, 0, SEEK_END);
    if (fileEnd < 0) {
        m_lastError = errno;
        return -1;
    }
    auto end = static_cast<std::uint64_t>(fileEnd);
    if (alignment > 0 && end > 0)
        end = (end + alignment - 1) / alignment * alignment;
    if (!m_single && end + static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)) > kPartLimit) {
        descriptor = GetPartLocked(m_lastPart + 1);
        if (descriptor == kNotOpen)
            return -1;
        ++m_lastPart;
        end = 0;
    }
    const std::int64_t position = (static_cast<std::int64_t>(m_lastPart) << 32) + static_cast<std::int64_t>(end);
    if (size <= 0)
        return position;
    const std::uint8_t zero = 0;
    const off_t last = static_cast<off_t>(end + static_cast<std::uint64_t>(size) - 1);
    const bool extended = ::pwrite(descriptor, &zero, 1, last) == 1;
    if (!extended)
        m_lastError = errno ? errno : EIO;
    NoteOwnWrite(m_lastPart);
    return extended ? position : -1;
}

SplitFile::Mode SplitFile::GetMode() const
{
    const QMutexLocker locker(&m_lock);
    return m_mode;
}

bool SplitFile::IsWritable() const
{
    const QMutexLocker locker(&m_lock);
    return (m_mode == kCreate || m_mode == kReadWrite) && !m_writesStopped && !m_writtenElsewhere;
}

bool SplitFile::IsSingleFile() const
{
    const QMutexLocker locker(&m_lock);
    return m_single;
}

bool SplitFile::IsDirty() const
{
    const QMutexLocker locker(&m_lock);
    return m_dirty;
}

int SplitFile::LastError() const
{
    const QMutexLocker locker(&m_lock);
    return m_lastError;
}

int SplitFile::LastWriteError() const
{
    const QMutexLocker locker(&m_lock);
    return m_lastWriteError;
}

void SplitFile::ClearWriteError()
{
    const QMutexLocker locker(&m_lock);
    m_lastWriteError = 0;
}
