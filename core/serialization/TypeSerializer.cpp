/*
 * Encodes and decodes plain values and length-prefixed strings, choosing the direction from the
 * mode at each transfer. The byte access itself is left to the virtual read and write, reached
 * through ReadBytes and WriteBytes, which keep the byte count.
 */
#include "core/serialization/TypeSerializer.h"

#include <vector>

CTypeSerializer::CTypeSerializer(std::uint32_t mode, bool ok)
    : m_mode(mode)
    , m_ok(ok)
{ }

bool CTypeSerializer::ReadBytes(void* data, std::size_t size)
{
    // After a failure the source is not asked again, but the size is still added, so the count
    // then covers bytes requested rather than received.
    m_ok = m_ok && read(data, size);
    m_byteCount += size;
    return m_ok;
}

void CTypeSerializer::WriteBytes(const void* data, std::size_t size)
{
    write(data, size);
    m_byteCount += size;
}

bool CTypeSerializer::TransferBytes(void* data, std::size_t size)
{
    if (m_mode == kWrite) {
        WriteBytes(data, size);
        return true;
    }
    if (m_mode == kRead)
        return ReadBytes(data, size);
    return true;
}

bool CTypeSerializer::TransferCheckInt32(std::int32_t expected)
{
    if (m_mode == kWrite) {
        WriteBytes(&expected, sizeof expected);
        return true;
    }
    if (m_mode == kRead) {
        std::int32_t value = 0;
        return ReadBytes(&value, sizeof value) && value == expected;
    }
    return true;
}

bool CTypeSerializer::TransferString(std::string& text)
{
    if (m_mode == kWrite) {
        WriteString(text);
        return true;
    }
    if (m_mode == kRead)
        return ReadString(text);
    return true;
}

void CTypeSerializer::WriteString(const std::string& text)
{
    const auto count = static_cast<std::uint32_t>(text.size());
    WriteBytes(&count, sizeof count);
    if (!m_wide) {
        WriteBytes(text.data(), text.size());
        return;
    }
    std::vector<std::int16_t> units(text.size());
    // The cast through signed char extends the sign whatever the platform's char is: byte 0xE9
    // becomes 0xFFE9.
    for (std::size_t i = 0; i < text.size(); ++i)
        units[i] = static_cast<std::int16_t>(static_cast<signed char>(text[i]));
    WriteBytes(units.data(), units.size() * sizeof(std::int16_t));
}

bool CTypeSerializer::ReadString(std::string& text)
{
    text.clear();
    std::uint32_t count = 0;
    // The limit is tested before the buffer is allocated, so a damaged count cannot request
    // gigabytes.
    if (!ReadBytes(&count, sizeof count) || count > kMaxStringLength)
        return false;
    const std::size_t unitSize = m_wide ? 2 : 1;
    std::vector<unsigned char> bytes(count * unitSize);
    if (!ReadBytes(bytes.data(), bytes.size()))
        return false;
    text.resize(count);
    // The low byte comes first in a wide unit, so taking it undoes the sign extension.
    for (std::size_t i = 0; i < count; ++i)
        text[i] = static_cast<char>(bytes[i * unitSize]);
    return true;
}
