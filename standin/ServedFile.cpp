#include "standin/ServedFile.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace ostrel::standin {

namespace {

// openat2 gives up when a rename elsewhere raced its walk; it is tried again.
constexpr int kOpenAttempts = 8;

std::string DescriptorName(int descriptor)
{
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// The path of the file open on the descriptor, as it is now; empty when unknown.
std::string RealPathOf(int descriptor)
{
    std::array<char, PATH_MAX> path {};
    const ssize_t length = ::readlink(DescriptorName(descriptor).c_str(), path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    return std::string(path.data(), static_cast<std::size_t>(length));
}

std::string RealPath(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

bool IsInside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0
        && path[folder.size()] == '/';
}

// The file beneath the folder open on `root`; -1 when there is none there.
int OpenBeneath(int root, const std::string& relativePath)
{
    // Non-blocking, so that a FIFO does not hold the server; a plain file
    // reads as ever.
    open_how how {};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const long descriptor = ::syscall(SYS_openat2, root, relativePath.c_str(), &how, sizeof how);
        if (descriptor >= 0)
            return static_cast<int>(descriptor);
        // A kernel without openat2: the check of what was opened still holds.
        if (errno == ENOSYS)
            return ::openat(root, relativePath.c_str(), static_cast<int>(how.flags));
        if (errno != EAGAIN && errno != EINTR)
            return -1;
    }
    return -1;
}

} // namespace

ServedFile ServedFile::Open(const std::string& folder, const std::string& relativePath, const std::string& excluded)
{
    const int root = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return {};
    ServedFile file(OpenBeneath(root, relativePath));
    const std::string rootPath = RealPathOf(root);
    ::close(root);
    struct stat status { };
    // A file of more than one name may be one the folder must not serve
    // under another name, beyond the reach of the checks of its path.
    if (!file.IsOpen() || ::fstat(file.m_descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1)
        return {};
    const std::string path = RealPathOf(file.m_descriptor);
    if (!IsInside(path, rootPath))
        return {};
    if (!excluded.empty()) {
        const std::string excludedPath = RealPath(excluded);
        if (path == excludedPath || IsInside(path, excludedPath))
            return {};
    }
    return file;
}

ServedFile::~ServedFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

ServedFile::ServedFile(ServedFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{ }

ServedFile& ServedFile::operator=(ServedFile&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

int ServedFile::Release()
{
    return std::exchange(m_descriptor, -1);
}

std::string ServedFile::OpenedName() const
{
    return IsOpen() ? DescriptorName(m_descriptor) : std::string();
}

} // namespace ostrel::standin
