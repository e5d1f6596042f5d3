#pragma once

#include "core/serialization/SerializableStream.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class QColor;

// A group of fields framed as: u8 tag 190, u32 length counted from the tag
// byte, then the fields. Begun on construction, ended on destruction (also
// when the group is left early).
//
// Reading: a wrong tag or a length of 0 or above kMaxLength fails the
// stream. A field is read only when it starts before the chunk's end, so a
// field missing at the end of an older file keeps its value and its coder
// succeeds; bytes left unread at the end are skipped and the stream's
// skipped flag is set. Untrusted lengths and counts are checked against the
// bytes left before anything is allocated.
//
// Writing: a chunk longer than kMaxLength fails the stream, so that no file
// is saved that could not be read back.
class CSerializable::Chunk {
public:
    static constexpr std::uint8_t kTag = 190;
    static constexpr std::uint32_t kMaxLength = 1'000'000'000;
    static constexpr std::uint32_t kMaxStringLength = 1'000'000;
    // The smallest chunk: its tag and length.
    static constexpr std::uint64_t kMinimumBytes = sizeof(kTag) + sizeof(std::uint32_t);

    explicit Chunk(IOStream& stream);
    ~Chunk();

    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    IOStream& Stream() const { return m_stream; }
    bool IsReading() const { return m_stream.IsReading(); }
    bool IsWriting() const { return m_stream.IsWriting(); }

    // Reading: true when the position is at or after the chunk's end (the
    // rest of the fields are not in the file).
    bool AtEnd() const;

    // Reading: the stored length, from the tag byte to the chunk's end.
    std::int64_t Length() const { return m_end - m_start; }

    // Reading: bytes between the position and the chunk's end that the
    // file really holds.
    std::int64_t BytesLeft() const;

    // Reading: true when `count` items of at least `bytesEach` bytes can be
    // in the rest of the chunk; callers check counts with it before they
    // allocate.
    bool CanHold(std::uint64_t count, std::uint64_t bytesEach) const;

    // n raw bytes; numbers little-endian as in memory.
    bool TransferBytes(void* data, std::size_t size);

    // A trivially copyable value as its raw bytes.
    template <typename T> bool Transfer(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return TransferBytes(&value, sizeof(T));
    }

    // A flag as one byte, 0 or 1; any other byte reads as set.
    bool TransferFlag(bool& flag);

    // u32 byte length, then the bytes; a stored length above
    // kMaxStringLength or above the bytes left fails, and so does writing a
    // longer text.
    bool TransferString(std::string& text);

    // A text taken from elsewhere (a file, a template) cut to what
    // TransferString stores, at a character boundary, so that no object
    // holds a text that would make its file unsavable.
    static std::string FitString(std::string text);

    // Four 32-bit floats: red, green, blue, alpha, each 0 to 1.
    bool TransferColor(QColor& colour);

    // u32 element size, then `count` elements back to back; the count is not
    // stored (the caller transfers it first). Reading takes min(own, stored)
    // bytes of each element (ReadElement).
    bool TransferArray(void* data, std::uint32_t elementSize, std::uint32_t count);

    // Reads one element stored with `storedSize` bytes into one of
    // `ownSize`: extra stored bytes are skipped (and the skipped flag set),
    // missing ones leave the element's remaining bytes as they were.
    bool ReadElement(void* element, std::uint32_t ownSize, std::uint32_t storedSize);

    // A u32 count followed by TransferArray. Reading checks the count
    // against the bytes left before the vector is resized.
    template <typename T> bool TransferVector(std::vector<T>& values)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (IsReading()) {
            if (AtEnd())
                return true;
            std::uint32_t count = 0;
            std::uint32_t storedSize = 0;
            if (!Transfer(count) || !ReadArrayHead(count, storedSize))
                return false;
            values.resize(count);
            return ReadElements(values.data(), sizeof(T), storedSize, count);
        }
        auto count = static_cast<std::uint32_t>(values.size());
        if (count != values.size()) {
            m_stream.Fail();
            return false;
        }
        return Transfer(count) && TransferArray(values.data(), sizeof(T), count);
    }

    // A path string stored relative to the file's folder when it lies in
    // it, and made absolute again when read.
    bool TransferRelativePath(std::string& path);

    // Writes the value, or reads a u32 and succeeds only when it equals the
    // value. Past the chunk's end it succeeds.
    bool TransferCheckU32(std::uint32_t value);

private:
    // Reads the stored element size and checks that `count` elements fit.
    bool ReadArrayHead(std::uint32_t count, std::uint32_t& storedSize);
    bool ReadElements(void* data, std::uint32_t ownSize, std::uint32_t storedSize, std::uint32_t count);
    bool Failed();

    IOStream& m_stream;
    std::int64_t m_start = 0;
    std::int64_t m_end = 0;
};
