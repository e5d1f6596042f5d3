/*
 * Reads object files through stdio, and writes them through a buffer to an atomic writer or keeps
 * them in memory. Opening checks or writes the magic; after that each read and write advances
 * m_offset, the position from which chunks and patches are measured. A failed read closes the
 * file, which makes later reads fail too, while a failed write is remembered in m_writeFailed
 * until Close, the one place that commits. Typed objects are stored with their type id and length,
 * so a reader can pass over those it cannot make.
 */
#include "core/serialization/SerializableStream.h"

#include "core/files/AtomicFileWriter.h"
#include "core/files/PathUtils.h"

#include <sys/stat.h>

#include <cstring>
#include <limits>

namespace {

// Written bytes are handed to the file in blocks of about this size.
constexpr std::size_t kWriteBufferBytes = 1 << 20;
// Room beyond it, so that the buffer is not grown for the write that fills it.
constexpr std::size_t kWriteBufferSlack = 1 << 12;
constexpr std::size_t kReadBufferBytes = 1 << 16;

} // namespace

CSerializable::IOStream::IOStream() = default;

CSerializable::IOStream::IOStream(VT_HWND window)
    : m_window(window)
{ }

CSerializable::IOStream::~IOStream()
{
    // Without an explicit Close nothing is committed, so a stream abandoned halfway does not
    // replace the old file.
    Discard();
}

bool CSerializable::IOStream::OpenRead(const std::string& path)
{
    // Close rather than Discard: a write still in progress on this stream is committed first.
    Close();
    m_skipped = false;
    m_folder = GetFolder(path) + "/";
    m_readFile = std::fopen(path.c_str(), "rbe");
    if (!m_readFile)
        return false;
    // Has to come before the first read, as setvbuf requires.
    std::setvbuf(m_readFile, nullptr, _IOFBF, kReadBufferBytes);
    struct stat info { };
    m_offset = 0;
    // Anything but a regular file gets size 0, so the read of the magic fails and with it the
    // open.
    m_fileSize = fstat(fileno(m_readFile), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
    std::uint32_t magic = 0;
    if (!Read(&magic, sizeof magic) || magic != kFileMagic) {
        CloseRead();
        return false;
    }
    return true;
}

bool CSerializable::IOStream::OpenWrite(const std::string& path)
{
    return StartWriting(path, std::make_unique<AtomicFileWriter>(path));
}

bool CSerializable::IOStream::OpenWrite(const std::string& path, mode_t creationMode)
{
    return StartWriting(path, std::make_unique<AtomicFileWriter>(path, creationMode));
}

bool CSerializable::IOStream::StartWriting(const std::string& path, std::unique_ptr<AtomicFileWriter> writer)
{
    Close();
    m_folder = GetFolder(path) + "/";
    ResetWrite();
    m_buffer.reserve(kWriteBufferBytes + kWriteBufferSlack);
    m_writer = std::move(writer);
    // A writer that did not open is dropped at once, so that Close has nothing to commit.
    if (!m_writer->Open()) {
        m_writer.reset();
        return false;
    }
    const std::uint32_t magic = kFileMagic;
    return Write(&magic, sizeof magic);
}

void CSerializable::IOStream::OpenWriteInMemory()
{
    Close();
    m_folder.clear();
    ResetWrite();
    m_inMemory = true;
    const std::uint32_t magic = kFileMagic;
    Write(&magic, sizeof magic);
}

void CSerializable::IOStream::ResetWrite()
{
    m_inMemory = false;
    m_writeFailed = false;
    m_offset = 0;
    m_bufferStart = 0;
    m_buffer.clear();
}

bool CSerializable::IOStream::Close()
{
    CloseRead();
    if (m_inMemory) {
        // Taken before ResetWrite clears the flag. The buffer is emptied as well, so its bytes
        // must be fetched before Close.
        const bool written = !m_writeFailed;
        ResetWrite();
        return written;
    }
    if (!m_writer)
        return true;
    // An earlier failure skips both the flush and the commit, even if later writes succeeded.
    const bool written = !m_writeFailed && FlushWriteBuffer() && m_writer->Commit();
    m_writer.reset();
    m_buffer.clear();
    return written;
}

void CSerializable::IOStream::Discard()
{
    CloseRead();
    m_writer.reset();
    ResetWrite();
}

void CSerializable::IOStream::CloseRead()
{
    if (m_readFile) {
        std::fclose(m_readFile);
        m_readFile = nullptr;
    }
}

bool CSerializable::IOStream::TransferBytes(void* data, std::size_t size)
{
    if (IsReading())
        return Read(data, size);
    return Write(data, size);
}

bool CSerializable::IOStream::Read(void* data, std::size_t size)
{
    if (!m_readFile)
        return false;
    // A seek can go beyond the end of the file; the lower limit of 0 keeps a negative remainder
    // from becoming a huge unsigned number.
    if (static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(std::max<std::int64_t>(BytesLeftInFile(), 0))
        || fread_unlocked(data, 1, size, m_readFile) != size) {
        CloseRead();
        return false;
    }
    m_offset += static_cast<std::int64_t>(size);
    return true;
}

bool CSerializable::IOStream::PeekByte(std::uint8_t& byte)
{
    if (!m_readFile || BytesLeftInFile() < 1)
        return false;
    const int c = getc_unlocked(m_readFile);
    // The byte is pushed back and m_offset stays put, so the next Read returns it again.
    if (c == EOF || ungetc(c, m_readFile) == EOF) {
        CloseRead();
        return false;
    }
    byte = static_cast<std::uint8_t>(c);
    return true;
}

bool CSerializable::IOStream::Write(const void* data, std::size_t size)
{
    if (!IsWriting())
        return false;
    m_buffer.append(static_cast<const char*>(data), size);
    // Advanced before the flush, which takes m_offset as the file position of the emptied buffer.
    m_offset += static_cast<std::int64_t>(size);
    return m_inMemory || m_buffer.size() < kWriteBufferBytes || FlushWriteBuffer();
}

bool CSerializable::IOStream::FlushWriteBuffer()
{
    if (!m_writer->Write(m_buffer.data(), m_buffer.size())) {
        m_writeFailed = true;
        return false;
    }
    m_buffer.clear();
    m_bufferStart = m_offset;
    return true;
}

bool CSerializable::IOStream::SeekRead(std::int64_t offset)
{
    if (!m_readFile)
        return false;
    if (offset < 0 || fseeko(m_readFile, offset, SEEK_SET) != 0) {
        CloseRead();
        return false;
    }
    m_offset = offset;
    return true;
}

bool CSerializable::IOStream::Patch(std::int64_t offset, const void* data, std::size_t size)
{
    if (!IsWriting() || offset < 0 || offset + static_cast<std::int64_t>(size) > m_offset)
        return false;
    // Bytes from m_bufferStart on are still in memory: with a buffer starting at 1000, offset 1005
    // is patched at index 5.
    if (offset >= m_bufferStart) {
        std::memcpy(m_buffer.data() + (offset - m_bufferStart), data, size);
        return true;
    }
    // The range starts in bytes already handed to the writer but could reach into the buffer, so
    // the buffer is flushed first and the patch then lies wholly in the file.
    if (!FlushWriteBuffer() || !m_writer->WriteAt(offset, data, size)) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

void CSerializable::IOStream::Fail()
{
    CloseRead();
    if (m_writer || m_inMemory)
        m_writeFailed = true;
}

CSerializable* CSerializable::IOStream::ReadObject()
{
    std::uint32_t typeId = 0;
    std::int32_t length = 0;
    if (!IsReading() || !Read(&typeId, sizeof typeId) || !Read(&length, sizeof length) || length <= 0)
        return nullptr;
    // A length beyond the file's end leaves no next record to find, so reading ends here.
    if (length > BytesLeftInFile()) {
        Fail();
        return nullptr;
    }
    const std::int64_t end = m_offset + length;
    // An unknown id gives null; the record is then skipped by its length and the stream stays
    // readable.
    std::unique_ptr<CSerializable> object(Type::Create(typeId));
    if (object && !object->Serialize(*this))
        object.reset();
    // Also reached after a failed Serialize that left the file open: the position is set to the
    // record's end, forwards or back, so the next record can still be read.
    if (IsReading() && m_offset != end) {
        SeekRead(end);
        SetSkipped();
    }
    return object.release();
}

bool CSerializable::IOStream::WriteObject(CSerializable& object)
{
    if (!IsWriting())
        return false;
    const std::int64_t head = m_offset;
    std::uint32_t typeId = object.GetTypeId();
    std::int32_t length = 0;
    if (!Write(&typeId, sizeof typeId) || !Write(&length, sizeof length))
        return false;
    const bool serialized = object.Serialize(*this);
    // The 8 bytes are the type id and the length, which the stored length leaves out.
    const std::int64_t written = m_offset - head - 8;
    if (written > std::numeric_limits<std::int32_t>::max()) {
        Fail();
        return false;
    }
    length = static_cast<std::int32_t>(written);
    // The length is patched even when Serialize failed, but the result is still false.
    return Patch(head + sizeof typeId, &length, sizeof length) && serialized;
}
