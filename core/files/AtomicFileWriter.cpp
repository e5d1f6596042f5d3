#include "core/files/AtomicFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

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
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

bool AtomicFileWriter::Open()
{
    Discard();
    m_failed = false;
    m_file = std::fopen(m_temporaryPath.c_str(), "wbe");
    return m_file != nullptr;
}

bool AtomicFileWriter::Write(const void* data, std::size_t size)
{
    if (!m_file || m_failed)
        return false;
    if (size > 0 && std::fwrite(data, 1, size, m_file) != size)
        m_failed = true;
    return !m_failed;
}

bool AtomicFileWriter::Commit()
{
    if (!m_file)
        return false;
    bool ok = !m_failed && std::fflush(m_file) == 0 && !std::ferror(m_file);
    ok = ok && fsync(fileno(m_file)) == 0;
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    if (!ok || std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        std::remove(m_temporaryPath.c_str());
        return false;
    }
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
