#include "core/files/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Makes a rename durable by syncing the folder that holds the file.
void SyncFolderOf(const std::string& path)
{
    const auto separator = path.find_last_of('/');
    const std::string folder = separator == std::string::npos ? "." : separator == 0 ? "/" : path.substr(0, separator);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string path)
    : m_path(std::move(path))
    , m_temporaryPath(m_path + ".tmp")
{ }

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

bool AtomicFileWriter::Open()
{
    return OpenTemporary(m_path + ".tmp");
}

bool AtomicFileWriter::OpenApartFrom(const std::string& source)
{
    for (const char* suffix : { ".tmp", ".copy.tmp" }) {
        if (!IsSameFile(m_path + suffix, source))
            return OpenTemporary(m_path + suffix);
    }
    return false;
}

bool AtomicFileWriter::OpenTemporary(std::string temporaryPath)
{
    Discard();
    m_temporaryPath = std::move(temporaryPath);
    m_failed = false;
    m_size = 0;
    m_file = std::fopen(m_temporaryPath.c_str(), "wbe");
    if (!m_file)
        return false;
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
    if (!ok || std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        std::remove(m_temporaryPath.c_str());
        return false;
    }
    Reached(Step::Renamed);
    SyncFolderOf(m_path);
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
