#pragma once

#include "core/serialization/Serializable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/types.h>

class AtomicFileWriter;

// An open object file, read or written. Offsets are 64-bit. The stream
// reads while its read side is open and writes while its write side is
// open; with neither, every operation fails. A failed read closes the read
// side, so every later read fails too. A written file goes through
// "<path>.tmp" and replaces the target only when Close finds that every
// write succeeded; a stream destroyed without Close (an exception, an early
// return) leaves the old file as it was.
class CSerializable::IOStream {
public:
    IOStream();
    explicit IOStream(VT_HWND window);
    ~IOStream();

    IOStream(const IOStream&) = delete;
    IOStream& operator=(const IOStream&) = delete;

    // Opens an object file and checks its magic; false (and closed) when
    // the file is missing, short or carries another magic.
    bool OpenRead(const std::string& path);

    // Starts writing an object file: creates "<path>.tmp" and writes the
    // magic. False when the temporary file cannot be created.
    bool OpenWrite(const std::string& path);
    // The same for a private file, created anew with `creationMode` (see
    // AtomicFileWriter).
    bool OpenWrite(const std::string& path, mode_t creationMode);
    // Starts writing to memory only, to compare what objects write: no file
    // is touched, and Close drops the bytes.
    void OpenWriteInMemory();
    // The bytes written to memory so far, the magic first.
    const std::string& WrittenInMemory() const { return m_buffer; }

    // Ends reading or writing. A write replaces the target when every write
    // succeeded; the result says whether it did (always true for reading).
    bool Close();

    // Ends a write without touching the target.
    void Discard();

    bool IsReading() const { return m_readFile != nullptr; }
    bool IsWriting() const { return (m_writer != nullptr || m_inMemory) && !m_writeFailed; }

    // Set when a reader passed over bytes it did not understand.
    bool WasSkipped() const { return m_skipped; }
    void SetSkipped() { m_skipped = true; }

    // The window on whose behalf the file is read or written.
    VT_HWND Window() const { return m_window; }
    void SetWindow(VT_HWND window) { m_window = window; }

    // The folder of the file followed by "/", for relative paths.
    const std::string& Folder() const { return m_folder; }

    // The current offset in the file.
    std::int64_t Offset() const { return m_offset; }

    // Reading: bytes from the current offset to the end of the file.
    std::int64_t BytesLeftInFile() const { return m_readFile ? m_fileSize - m_offset : 0; }

    // Reads or writes raw bytes, by the stream's direction.
    bool TransferBytes(void* data, std::size_t size);

    bool Read(void* data, std::size_t size);
    // Reading: the next byte, left to be read; false at the end of the file.
    bool PeekByte(std::uint8_t& byte);
    bool Write(const void* data, std::size_t size);

    // Reading: moves to an offset (used to skip to a chunk's end).
    bool SeekRead(std::int64_t offset);

    // Writing: overwrites bytes already written at an offset.
    bool Patch(std::int64_t offset, const void* data, std::size_t size);

    // Marks the stream failed: closes the read side, or makes the write
    // fail so that Close keeps the old file.
    void Fail();

    // Typed records: u32 registry type id, i32 length of what follows the
    // 8-byte head, then what the object's Serialize writes. ReadObject
    // returns the new object (owned by the caller) or null, and leaves the
    // stream at the record's end either way.
    CSerializable* ReadObject();
    bool WriteObject(CSerializable& object);

private:
    bool StartWriting(const std::string& path, std::unique_ptr<AtomicFileWriter> writer);
    // Clears what a write keeps, ready for the magic.
    void ResetWrite();
    void CloseRead();
    bool FlushWriteBuffer();

    std::FILE* m_readFile = nullptr;
    bool m_skipped = false;
    std::unique_ptr<AtomicFileWriter> m_writer;
    bool m_writeFailed = false;
    // Written to m_buffer only (OpenWriteInMemory).
    bool m_inMemory = false;
    VT_HWND m_window;
    std::string m_folder;
    std::int64_t m_offset = 0;
    std::int64_t m_fileSize = 0;
    // Written bytes not yet handed to the file; they start at file offset
    // m_bufferStart, so recent chunk heads are patched in memory.
    std::string m_buffer;
    std::int64_t m_bufferStart = 0;
};
