#include "core/files/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

AtomicFileWriter::StepObserver g_stepObserver = nullptr;

void Reached(AtomicFileWriter::Step step)
{
    if (g_stepObserver)
        g_stepObserver(step);
}

// True when both paths name one file, also through links.
bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat infoA { };
    struct stat infoB { };
    return a == b
        || (stat(a.c_str(), &infoA) == 0 && stat(b.c_str(), &infoB) == 0 && infoA.st_dev == infoB.st_dev
            && infoA.st_ino == infoB.st_ino);
}

// The folder part of a path.
std::string FolderOf(const std::string& path)
{
    const auto separator = path.find_last_of('/');
    return separator == std::string::npos ? "." : separator == 0 ? "/" : path.substr(0, separator);
}

// The file a save to the path replaces: the path itself, or, when it is a
// symbolic link, the file at the end of its links (which may not exist
// yet). A chain too long to follow leaves the path as it is.
std::string FileBehindLinks(const std::string& path)
{
    constexpr int kMaxLinks = 40;
    std::string file = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info { };
        if (lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return file;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(file.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(length));
        file = target.front() == '/' ? target : FolderOf(file) + "/" + target;
    }
    return path;
}

// Gives the temporary file the permissions of the file it replaces, so that
// a private file stays private.
bool KeepPermissions(std::FILE* temporary, const std::string& target)
{
    struct stat old { };
    struct stat fresh { };
    const int fd = fileno(temporary);
    if (stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || fstat(fd, &fresh) != 0 || !S_ISREG(fresh.st_mode))
        return true;
    const mode_t permissions = old.st_mode & 07777;
    return (fresh.st_mode & 07777) == permissions || fchmod(fd, permissions) == 0;
}

// Creates a new file of the mode, in place of whatever stood at the path (a
// stale file of other permissions, a link), for writing.
std::FILE* CreatePrivate(const std::string& path, mode_t mode)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return nullptr;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file)
        close(fd);
    return file;
}

// Makes a rename durable by syncing the folder that holds the file.
void SyncFolderOf(const std::string& path)
{
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string path)
    : m_target(std::move(path))
    , m_temporaryPath(m_target + ".tmp")
{ }

AtomicFileWriter::AtomicFileWriter(std::string path, mode_t creationMode)
    : AtomicFileWriter(std::move(path))
{
    m_creationMode = creationMode;
}

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

bool AtomicFileWriter::Open()
{
    if (!m_creationMode)
        m_target = FileBehindLinks(m_target);
    return OpenTemporary(m_target + ".tmp");
}

bool AtomicFileWriter::OpenApartFrom(const std::string& source)
{
    if (!m_creationMode)
        m_target = FileBehindLinks(m_target);
    for (const char* suffix : { ".tmp", ".copy.tmp" }) {
        if (!IsSameFile(m_target + suffix, source))
            return OpenTemporary(m_target + suffix);
    }
    return false;
}

bool AtomicFileWriter::OpenTemporary(std::string temporaryPath)
{
    Discard();
    m_temporaryPath = std::move(temporaryPath);
    m_failed = false;
    m_size = 0;
    m_file
        = m_creationMode ? CreatePrivate(m_temporaryPath, *m_creationMode) : std::fopen(m_temporaryPath.c_str(), "wbe");
    if (!m_file)
        return false;
    if (!m_creationMode && !KeepPermissions(m_file, m_target)) {
        Discard();
        return false;
    }
    Reached(Step::Opened);
    return true;
}

bool AtomicFileWriter::Write(const void* data, std::size_t size)
{
    if (!m_file || m_failed)
        return false;
    if (size > 0 && std::fwrite(data, 1, size, m_file) != size)
        m_failed = true;
    m_size += static_cast<std::int64_t>(size);
    Reached(Step::Written);
    return !m_failed;
}

bool AtomicFileWriter::WriteAt(std::int64_t offset, const void* data, std::size_t size)
{
    if (!m_file || m_failed)
        return false;
    if (offset < 0 || offset + static_cast<std::int64_t>(size) > m_size || fseeko(m_file, offset, SEEK_SET) != 0
        || std::fwrite(data, 1, size, m_file) != size || fseeko(m_file, m_size, SEEK_SET) != 0)
        m_failed = true;
    return !m_failed;
}

void AtomicFileWriter::SetStepObserver(StepObserver observer)
{
    g_stepObserver = observer;
}

bool AtomicFileWriter::Commit()
{
    if (!m_file)
        return false;
    bool ok = !m_failed && std::fflush(m_file) == 0 && !std::ferror(m_file);
    if (ok)
        Reached(Step::Flushed);
    ok = ok && fsync(fileno(m_file)) == 0;
    if (ok)
        Reached(Step::Synced);
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    if (ok)
        Reached(Step::Closed);
    if (!ok || std::rename(m_temporaryPath.c_str(), m_target.c_str()) != 0) {
        std::remove(m_temporaryPath.c_str());
        return false;
    }
    Reached(Step::Renamed);
    SyncFolderOf(m_target);
    return true;
}

void AtomicFileWriter::Discard()
{
    if (!m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
    std::remove(m_temporaryPath.c_str());
}
