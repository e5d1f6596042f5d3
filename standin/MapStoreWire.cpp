/*
 * Decodes a little-endian binary request into a MapStoreRequest and encodes a MapStoreReply in the
 * same byte order. The fields carry no tags, so the order of the reads and writes is itself the
 * format. Reader moves a cursor forward through the bytes, and a read that fails makes
 * ReadMapStoreRequest return false; Writer appends to a buffer that WriteMapStoreReply returns.
 */
#include "standin/MapStoreWire.h"

#include <QtEndian>

#include <cstring>

namespace ostrel::standin {

namespace {

constexpr std::int32_t kRequestVersion = 5;
constexpr std::int32_t kLongestString = 100000;

class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes)
    { }

    bool Int32(std::int32_t& value) { return Take(value); }
    bool Double(double& value) { return Take(value); }

    bool String(std::string& text)
    {
        std::int32_t count = 0;
        // The count is in 16-bit units, not bytes, and is checked before the text is touched.
        if (!Int32(count) || count < 0 || count > kLongestString)
            return false;
        text.clear();
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint16_t unit = 0;
            if (!Take(unit))
                return false;
            // Only the low byte is kept, which undoes the sign extension of Writer::String: byte
            // 0xE9 is written as 0xFFE9 and read back as 0xE9.
            text.push_back(static_cast<char>(unit & 0xFF));
        }
        return true;
    }

    bool AtEnd() const { return m_offset == m_bytes.size(); }

private:
    template <typename T> bool Take(T& value)
    {
        // The offset never passes the size, so the difference cannot be negative. A read that
        // fails moves nothing and leaves the value as it was.
        if (m_bytes.size() - m_offset < static_cast<qsizetype>(sizeof value))
            return false;
        value = qFromLittleEndian<T>(m_bytes.constData() + m_offset);
        m_offset += sizeof value;
        return true;
    }

    // A reference, so the array must outlive the reader.
    const QByteArray& m_bytes;
    qsizetype m_offset = 0;
};

class Writer {
public:
    void Int32(std::int32_t value) { Put(value); }

    void Float(float value)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Put(bits);
    }

    // Each byte as a 16-bit unit, sign-extended.
    void String(const std::string& text)
    {
        Int32(static_cast<std::int32_t>(text.size()));
        for (const char c : text)
            Put(static_cast<std::int16_t>(static_cast<signed char>(c)));
    }

    const QByteArray& Bytes() const { return m_bytes; }

private:
    // The type of the argument sets the width on the wire: an int16_t takes two bytes, an int32_t
    // four.
    template <typename T> void Put(T value)
    {
        char bytes[sizeof value];
        qToLittleEndian(value, bytes);
        m_bytes.append(bytes, sizeof bytes);
    }

    QByteArray m_bytes;
};

bool ReadCatalogueFields(Reader& reader, MapStoreRequest& request)
{
    std::int32_t count = 0;
    if (!reader.Int32(count))
        return false;
    // A positive count announces positions; zero or less means that a second count and its product
    // ids follow instead. A count larger than the data ends at the first read that runs short.
    if (count > 0) {
        for (std::int32_t i = 0; i < count; ++i) {
            MapStorePosition position;
            if (!reader.Double(position.latitude) || !reader.Double(position.longitude))
                return false;
            request.positions.push_back(position);
        }
    } else {
        std::int32_t ids = 0;
        if (!reader.Int32(ids) || ids < 0)
            return false;
        for (std::int32_t i = 0; i < ids; ++i) {
            std::int32_t id = 0;
            if (!reader.Int32(id))
                return false;
            request.productIds.push_back(id);
        }
    }
    return reader.String(request.text);
}

bool ReadSearchFields(Reader& reader, MapStoreRequest& request)
{
    // Read only to move the cursor past them; otherwise AtEnd would refuse the request.
    double first = 0;
    double second = 0;
    return reader.String(request.text) && reader.Double(first) && reader.Double(second);
}

} // namespace

bool ReadMapStoreRequest(const QByteArray& bytes, MapStoreRequest& request)
{
    Reader reader(bytes);
    // Clears what an earlier call left. After a false return the request may be partly filled.
    request = {};
    std::int32_t version = 0;
    if (!reader.Int32(request.code) || !reader.Int32(version) || version != kRequestVersion)
        return false;
    bool ok = false;
    if (request.code == kCatalogueRequest)
        ok = ReadCatalogueFields(reader, request);
    else if (request.code == kSearchRequest)
        ok = ReadSearchFields(reader, request);
    // An unknown code leaves ok false, and bytes left over after the last field also fail the
    // request.
    return ok && reader.AtEnd();
}

QByteArray WriteMapStoreReply(std::int32_t code, const MapStoreReply& reply)
{
    Writer writer;
    writer.Int32(0);
    // Only a catalogue reply carries the id list; with no ids it still writes a count of 0.
    if (code == kCatalogueRequest) {
        writer.Int32(static_cast<std::int32_t>(reply.productIds.size()));
        for (const std::int32_t id : reply.productIds)
            writer.Int32(id);
    }
    writer.Int32(static_cast<std::int32_t>(reply.entries.size()));
    for (const MapStoreEntry& entry : reply.entries) {
        writer.String(entry.name);
        writer.Float(entry.scale);
        writer.String(entry.category);
        writer.String(entry.file);
        writer.Int32(entry.productId);
    }
    writer.Int32(0);
    return writer.Bytes();
}

} // namespace ostrel::standin
