/*
 * Wraps a POSIX descriptor whose reads and writes each name their offset, so no file position is
 * carried between calls. A failed system call leaves its errno in m_lastError for GetErrorText,
 * and a successful Open clears it.
 */
#include "mapstore/packages/File64.h"

#include "mapstore/packages/MapPackageIndex.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

CFile64::~CFile64()
{
    Close();
}

bool CFile64::Open(const std::string& path, Mode mode)
{
    Close();
    // Indexed by Mode, so the order must follow the enum's values. Only kWrite empties the file;
    // kReadWrite keeps what is there.
    static constexpr int kFlags[] = { O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR | O_CREAT };
    m_fd = ::open(path.c_str(), kFlags[mode] | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        m_lastError = errno;
        return false;
    }
    m_lastError = 0;
    return true;
}

void CFile64::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::int64_t CFile64::ReadBlockSum(std::int64_t offset, std::size_t length, void* buffer)
{
    const std::int64_t got = offset < 0 ? -1 : ReadFileAt(m_fd, static_cast<std::uint64_t>(offset), buffer, length);
    if (got < 0)
        m_lastError = offset < 0 ? EINVAL : errno;
    // With 60 of 100 bytes left in the file the result is -1, and m_lastError stays as it was
    // because no call failed.
    if (got != static_cast<std::int64_t>(length))
        return -1;
    return PackageBlockSum(buffer, length);
}

bool CFile64::WriteAt(std::int64_t offset, const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < length) {
        const ssize_t count
            = ::pwrite(m_fd, bytes + written, length - written, offset + static_cast<std::int64_t>(written));
        if (count < 0 && errno == EINTR)
            continue;
        // A count of 0 would repeat this loop forever, so it is reported as EIO.
        if (count <= 0) {
            m_lastError = count < 0 ? errno : EIO;
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

bool CFile64::Finish(std::uint64_t size)
{
    // The size is set first so that the sync covers it too.
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0 || ::fsync(m_fd) != 0) {
        m_lastError = errno;
        return false;
    }
    return true;
}

std::string CFile64::GetErrorText() const
{
    return m_lastError == 0 ? std::string() : std::string(std::strerror(m_lastError));
}
