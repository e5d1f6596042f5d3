/*
 * Binds the typed binary encoding to files: one class reads through a C FILE, the other writes
 * through an AtomicFileWriter. Both keep failure in the base class's ok flag, so after a first
 * error later reads fail and later writes are dropped.
 */
#include "core/serialization/TypeFile.h"

#include "core/files/AtomicFileWriter.h"

CTypeFileIn::CTypeFileIn(const std::string& path)
    : CTypeSerializer(kRead, false)
    , m_file(std::fopen(path.c_str(), "rbe"))
{
    SetOk(m_file != nullptr);
}

CTypeFileIn::~CTypeFileIn()
{
    if (m_file)
        std::fclose(m_file);
}

void CTypeFileIn::write(const void*, std::size_t)
{
    SetOk(false);
}

bool CTypeFileIn::read(void* data, std::size_t size)
{
    return IsOk() && m_file && std::fread(data, 1, size, m_file) == size;
}

CTypeFileOut::CTypeFileOut(const std::string& path)
    : CTypeSerializer(kWrite, false)
    , m_writer(std::make_unique<AtomicFileWriter>(path))
{
    SetOk(m_writer->Open());
}

CTypeFileOut::~CTypeFileOut() = default;

bool CTypeFileOut::Close()
{
    if (!m_writer)
        return false;
    const bool written = IsOk() && m_writer->Commit();
    // Releasing the writer and clearing ok ends the object's use: a second Close returns false and
    // further writes are ignored.
    m_writer.reset();
    SetOk(false);
    return written;
}

void CTypeFileOut::write(const void* data, std::size_t size)
{
    if (IsOk())
        SetOk(m_writer && m_writer->Write(data, size));
}

bool CTypeFileOut::read(void*, std::size_t)
{
    SetOk(false);
    return false;
}
