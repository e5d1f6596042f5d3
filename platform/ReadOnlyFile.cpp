/*
 * Opens a plain file, records its size, modification time, inode and device, and later compares
 * the file with that record to tell whether it changed or was replaced. CFileWindow sits on top:
 * View answers from its buffer and refills it through Read when the range is not held whole. Open
 * and Close rewrite the descriptor and the record without a lock, so neither may overlap a read on
 * another thread.
 */
#include "platform/ReadOnlyFile.h"

#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

std::int64_t ModifiedNanoseconds(const struct stat& status)
{
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

} // namespace

CReadOnlyFile::~CReadOnlyFile()
{
    Close();
}

bool CReadOnlyFile::Open(const std::string& path)
{
    Close();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status { };
    // Examines the open descriptor, not the path, so the recorded values belong to the file opened
    // even if the path is renamed meanwhile.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    m_size = static_cast<std::uint64_t>(status.st_size);
    m_modified = ModifiedNanoseconds(status);
    m_device = status.st_dev;
    m_inode = status.st_ino;
    return true;
}

void CReadOnlyFile::Close()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    m_size = 0;
    m_modified = 0;
    m_device = 0;
    m_inode = 0;
    m_cut.store(false, std::memory_order_relaxed);
}

std::size_t CReadOnlyFile::Read(std::uint64_t offset, void* buffer, std::size_t length) const
{
    if (m_descriptor < 0 || offset >= m_size)
        return 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_size - offset));
    const std::int64_t got = ReadFileAt(m_descriptor, offset, buffer, wanted);
    const std::size_t read = got > 0 ? static_cast<std::size_t>(got) : 0;
    // Compares with the clamped count, so reaching the end is no cut: with size 100, offset 90 and
    // length 20, 10 bytes are wanted and 10 suffice.
    if (read < wanted)
        m_cut.store(true, std::memory_order_relaxed);
    return read;
}

bool CReadOnlyFile::HasChanged() const
{
    if (m_descriptor < 0)
        return false;
    struct stat status { };
    return WasCut() || ::fstat(m_descriptor, &status) != 0 || static_cast<std::uint64_t>(status.st_size) != m_size
        || ModifiedNanoseconds(status) != m_modified;
}

bool CReadOnlyFile::IsAt(const std::string& path) const
{
    struct stat status { };
    return m_descriptor >= 0 && ::stat(path.c_str(), &status) == 0 && status.st_dev == m_device
        && status.st_ino == m_inode;
}

std::size_t CFileWindow::View(const CReadOnlyFile& file, std::uint64_t offset, std::size_t length,
    std::size_t readLength, const std::uint8_t*& bytes)
{
    // The order of the tests keeps the unsigned subtractions from wrapping. With start 1000 and
    // fill 500, offset 1400 is held for length 100 but not for 101.
    const bool held = offset >= m_start && offset - m_start <= m_fill && length <= m_fill - (offset - m_start);
    if (!held) {
        readLength = std::max(readLength, length);
        if (m_bytes.size() < readLength)
            m_bytes.resize(readLength);
        m_start = offset;
        m_fill = file.Read(offset, m_bytes.data(), readLength);
    }
    // The pointer goes into m_bytes, so a later refill overwrites or moves what it points at.
    bytes = m_bytes.data() + (offset - m_start);
    return std::min(length, m_fill - static_cast<std::size_t>(offset - m_start));
}

void CFileWindow::Free()
{
    m_bytes = {};
    m_start = 0;
    m_fill = 0;
}
