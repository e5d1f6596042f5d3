/*
 * Codes one framed group of fields, taking its direction from the stream. Construction reads the
 * frame's tag and length, or writes them with a length of 0; destruction skips what was left
 * unread, or patches the real length in. In between, the field coders run in the caller's order,
 * so that order is the file format. On reading, a coder that starts at or past the chunk's end
 * succeeds without touching its value.
 */
#include "core/serialization/SerializableChunk.h"

#include "core/text/StringUtils.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace {

float UnitValue(float value)
{
    // Infinities and NaN become 0; std::clamp alone would let NaN through.
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

bool IsAbsolutePath(const std::string& path)
{
    // Drive forms such as "C:\maps" count too. A path of one character is taken as relative.
    return path.size() >= 2 && (path[0] == '/' || path[0] == '\\' || path[1] == ':');
}

} // namespace

CSerializable::Chunk::Chunk(IOStream& stream)
    : m_stream(stream)
    , m_start(stream.Offset())
    , m_end(stream.Offset())
{
    std::uint8_t tag = 0;
    std::uint32_t length = 0;
    if (m_stream.IsReading()) {
        // Failing closes the file, so every field coder called on this chunk afterwards fails as
        // well.
        if (!m_stream.Read(&tag, sizeof tag) || tag != kTag || !m_stream.Read(&length, sizeof length) || length == 0
            || length > kMaxLength) {
            m_stream.Fail();
            return;
        }
        // The length includes the frame: a chunk with a single u32 has length 9 and ends 9 bytes
        // after its tag.
        m_end = m_start + length;
    } else if (m_stream.IsWriting()) {
        // The length is patched in when the chunk ends.
        m_stream.Write(&kTag, sizeof kTag);
        m_stream.Write(&length, sizeof length);
    }
}

CSerializable::Chunk::~Chunk()
{
    if (m_stream.IsReading()) {
        // Moves to the end the frame states, so that the next chunk is found even when this one
        // holds fields the caller did not read.
        if (m_stream.Offset() < m_end) {
            m_stream.SeekRead(m_end);
            m_stream.SetSkipped();
        }
    } else if (m_stream.IsWriting()) {
        const std::int64_t length = m_stream.Offset() - m_start;
        if (length > kMaxLength) {
            m_stream.Fail();
            return;
        }
        const auto length32 = static_cast<std::uint32_t>(length);
        m_stream.Patch(m_start + sizeof kTag, &length32, sizeof length32);
    }
}

bool CSerializable::Chunk::AtEnd() const
{
    return m_stream.Offset() >= m_end;
}

std::int64_t CSerializable::Chunk::BytesLeft() const
{
    // The stored length may promise more than the file has: with 1000 bytes left in the chunk but
    // 40 in the file, the answer is 40.
    const std::int64_t left = std::min(m_end - m_stream.Offset(), m_stream.BytesLeftInFile());
    return std::max<std::int64_t>(left, 0);
}

bool CSerializable::Chunk::CanHold(std::uint64_t count, std::uint64_t bytesEach) const
{
    // Dividing avoids the overflow that count * bytesEach could have. With 100 bytes left and 8
    // bytes each, 12 items pass and 13 do not.
    return bytesEach == 0 || count <= static_cast<std::uint64_t>(BytesLeft()) / bytesEach;
}

bool CSerializable::Chunk::Failed()
{
    m_stream.Fail();
    return false;
}

bool CSerializable::Chunk::TransferBytes(void* data, std::size_t size)
{
    if (IsReading())
        return AtEnd() || m_stream.Read(data, size);
    return m_stream.Write(data, size);
}

bool CSerializable::Chunk::TransferFlag(bool& flag)
{
    // Starts from the current flag, so that a field missing at the chunk's end leaves it
    // unchanged.
    std::uint8_t byte = flag ? 1 : 0;
    if (!Transfer(byte))
        return false;
    flag = byte != 0;
    return true;
}

bool CSerializable::Chunk::TransferString(std::string& text)
{
    if (IsReading()) {
        if (AtEnd())
            return true;
        std::uint32_t length = 0;
        if (!m_stream.Read(&length, sizeof length))
            return false;
        // Checked before the string is allocated, so a damaged length cannot ask for a huge
        // buffer.
        if (length > kMaxStringLength || !CanHold(length, 1))
            return Failed();
        std::string value(length, '\0');
        if (!m_stream.Read(value.data(), length))
            return false;
        // Assigned only after the whole read succeeded; a failed read leaves the caller's text as
        // it was.
        text = std::move(value);
        return true;
    }
    if (!IsWriting())
        return false;
    if (text.size() > kMaxStringLength)
        return Failed();
    const auto length = static_cast<std::uint32_t>(text.size());
    return m_stream.Write(&length, sizeof length) && m_stream.Write(text.data(), text.size());
}

std::string CSerializable::Chunk::FitString(std::string text)
{
    CutUtf8(text, kMaxStringLength);
    return text;
}

bool CSerializable::Chunk::TransferColor(QColor& colour)
{
    float values[4] = {};
    if (IsReading()) {
        if (AtEnd())
            return true;
        if (!m_stream.Read(values, sizeof values))
            return false;
        colour.setRgbF(UnitValue(values[0]), UnitValue(values[1]), UnitValue(values[2]), UnitValue(values[3]));
        return true;
    }
    colour.getRgbF(&values[0], &values[1], &values[2], &values[3]);
    return m_stream.Write(values, sizeof values);
}

bool CSerializable::Chunk::TransferArray(void* data, std::uint32_t elementSize, std::uint32_t count)
{
    if (IsReading()) {
        if (AtEnd())
            return true;
        std::uint32_t storedSize = 0;
        return ReadArrayHead(count, storedSize) && ReadElements(data, elementSize, storedSize, count);
    }
    if (!IsWriting())
        return false;
    // In 32 bits, 65536 elements of 65536 bytes would wrap to 0 and pass the limit.
    const std::uint64_t bytes = std::uint64_t { elementSize } * count;
    if (bytes > kMaxLength)
        return Failed();
    return m_stream.Write(&elementSize, sizeof elementSize) && m_stream.Write(data, static_cast<std::size_t>(bytes));
}

bool CSerializable::Chunk::ReadArrayHead(std::uint32_t count, std::uint32_t& storedSize)
{
    if (!m_stream.Read(&storedSize, sizeof storedSize))
        return false;
    // CanHold accepts any count of zero-sized items, so a stored size of 0 has to be refused
    // separately.
    if (count > 0 && (storedSize == 0 || !CanHold(count, storedSize)))
        return Failed();
    return true;
}

bool CSerializable::Chunk::ReadElements(
    void* data, std::uint32_t ownSize, std::uint32_t storedSize, std::uint32_t count)
{
    auto* bytes = static_cast<char*>(data);
    // Equal sizes allow one block read. Otherwise elements go one by one: own 12 and stored 16
    // reads 12 and skips 4; own 16 and stored 12 reads 12 and keeps the last 4 bytes.
    if (ownSize == storedSize)
        return m_stream.Read(bytes, std::size_t { ownSize } * count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!ReadElement(bytes + std::size_t { ownSize } * i, ownSize, storedSize))
            return false;
    }
    return true;
}

bool CSerializable::Chunk::ReadElement(void* element, std::uint32_t ownSize, std::uint32_t storedSize)
{
    if (!IsReading())
        return false;
    if (AtEnd())
        return true;
    if (!m_stream.Read(element, std::min(ownSize, storedSize)))
        return false;
    if (storedSize > ownSize) {
        m_stream.SetSkipped();
        return m_stream.SeekRead(m_stream.Offset() + (storedSize - ownSize));
    }
    return true;
}

bool CSerializable::Chunk::TransferRelativePath(std::string& path)
{
    const std::string& folder = m_stream.Folder();
    if (IsReading()) {
        if (AtEnd())
            return true;
        std::string stored;
        if (!TransferString(stored))
            return false;
        // An empty stored path stays empty instead of turning into the folder itself.
        path = !stored.empty() && !IsAbsolutePath(stored) ? folder + stored : stored;
        return true;
    }
    // The folder ends in a slash, so "/data/" matches "/data/maps/a" (stored as "maps/a") but not
    // "/database/a". Streams in memory have no folder and store the path whole.
    std::string stored = !folder.empty() && path.starts_with(folder) ? path.substr(folder.size()) : path;
    return TransferString(stored);
}

bool CSerializable::Chunk::TransferCheckU32(std::uint32_t value)
{
    if (IsReading()) {
        if (AtEnd())
            return true;
        std::uint32_t stored = 0;
        // A mismatch only returns false; the stream itself is not failed and can be read on.
        return m_stream.Read(&stored, sizeof stored) && stored == value;
    }
    return m_stream.Write(&value, sizeof value);
}
