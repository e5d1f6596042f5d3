/*
 * Turns the bodies of sync and sign-in requests into plain structures, and lists of records back
 * into reply bytes. The reader keeps one offset and one end over the body, and its reads are
 * checked against that end, which is narrowed while the fields of a chunk are read. A failed read
 * can leave the offset partway, so callers chain the steps and stop at the first false. The writer
 * appends to one buffer and fills in a chunk's length once its fields are there.
 */
#include "standin/SyncWire.h"

#include "core/serialization/SerializableChunk.h"

#include <QtEndian>

#include <cmath>

namespace ostrel::standin {

namespace {

using Chunk = CSerializable::Chunk;

constexpr qsizetype kChunkHeadBytes = 5; // tag and length
// A sync id and an empty chunk, 13 bytes, so 30 bytes left can hold at most 2 records.
constexpr qsizetype kSmallestRecordBytes = 8 + kChunkHeadBytes;

// Reads little-endian fields up to an end, which a chunk moves in while its
// fields are read.
class SyncReader {
public:
    explicit SyncReader(const QByteArray& bytes)
        : m_bytes(bytes)
        , m_end(bytes.size())
    { }

    template <typename T> bool Take(T& value)
    {
        if (m_end - m_offset < static_cast<qsizetype>(sizeof value))
            return false;
        value = qFromLittleEndian<T>(m_bytes.constData() + m_offset);
        m_offset += sizeof value;
        return true;
    }

    bool String(std::string& text)
    {
        std::uint32_t length = 0;
        if (!Take(length) || length > Chunk::kMaxStringLength || length > Left())
            return false;
        text.assign(m_bytes.constData() + m_offset, length);
        m_offset += length;
        return true;
    }

    // A chunk's head: true when it is one that ends within the current end;
    // its end is then the position just past it.
    bool ChunkHead(qsizetype& chunkEnd)
    {
        // The length counts from the tag, so the end is measured from here and not from after the
        // head: a chunk at offset 4 with length 20 ends at 24. A length below 5 would put the end
        // inside the head.
        const qsizetype start = m_offset;
        std::uint8_t tag = 0;
        std::uint32_t length = 0;
        if (!Take(tag) || !Take(length) || tag != Chunk::kTag || length < kChunkHeadBytes || length > Chunk::kMaxLength
            || length > m_end - start)
            return false;
        chunkEnd = start + length;
        return true;
    }

    // A whole chunk as its bytes.
    bool ChunkBytes(QByteArray& bytes)
    {
        const qsizetype start = m_offset;
        qsizetype chunkEnd = 0;
        if (!ChunkHead(chunkEnd))
            return false;
        // Cut from the tag on, head included, so that the form can later be written back as it is.
        bytes = m_bytes.mid(start, chunkEnd - start);
        m_offset = chunkEnd;
        return true;
    }

    // Reads up to the chunk's end, then passes over what is left of it.
    template <typename Fields> bool InChunk(Fields fields)
    {
        qsizetype chunkEnd = 0;
        if (!ChunkHead(chunkEnd))
            return false;
        // Offset and end are set even when the fields fail. ChunkHead has checked that the chunk
        // ends within the outer end, so the next read starts just past it.
        const qsizetype outerEnd = m_end;
        m_end = chunkEnd;
        const bool read = fields();
        m_offset = chunkEnd;
        m_end = outerEnd;
        return read;
    }

    qsizetype Left() const { return m_end - m_offset; }
    bool AtEnd() const { return m_offset == m_end; }

private:
    // Held by reference: the bytes must outlive the reader.
    const QByteArray& m_bytes;
    qsizetype m_offset = 0;
    qsizetype m_end;
};

class SyncWriter {
public:
    // Writes as many bytes as the type of the argument has, so callers fix the type where the
    // width matters.
    template <typename T> void Put(T value)
    {
        char raw[sizeof value];
        qToLittleEndian(value, raw);
        m_bytes.append(raw, sizeof raw);
    }
    void Raw(const QByteArray& bytes) { m_bytes += bytes; }

    // Writes the chunk's head, then the fields, then its length.
    template <typename Fields> void InChunk(Fields fields)
    {
        const qsizetype start = m_bytes.size();
        Put(Chunk::kTag);
        Put(std::uint32_t { 0 });
        fields();
        // The length sits one byte after the start, behind the tag. The buffer is addressed only
        // now, since appending the fields may have moved it. Three fields of 4 bytes give 5 + 12 =
        // 17.
        qToLittleEndian(static_cast<std::uint32_t>(m_bytes.size() - start), m_bytes.data() + start + 1);
    }

    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

bool ReadHeader(SyncReader& reader, SyncRequest& request)
{
    std::uint32_t check = 0;
    std::uint32_t fixedValue = 0;
    return reader.Take(check) && check == kSyncRequestCheck && reader.Take(fixedValue) && fixedValue == kSyncFixedValue
        && reader.String(request.identity) && reader.String(request.credential) && reader.Take(request.previousSyncTime)
        && reader.Take(request.syncTime) && reader.Take(request.mode)
        && (request.mode == kOrdinarySync || request.mode == kFullSyncFromCloud) && IsSyncTime(request.previousSyncTime)
        && IsSyncTime(request.syncTime);
}

bool ReadList(SyncReader& reader, std::vector<SyncRecord>& records)
{
    std::uint32_t count = 0;
    // Checked before the resize, so a huge count in a short body allocates nothing.
    if (!reader.Take(count) || count > reader.Left() / kSmallestRecordBytes)
        return false;
    records.resize(count);
    for (SyncRecord& record : records) {
        if (!reader.Take(record.syncId) || record.syncId == 0 || !reader.ChunkBytes(record.form))
            return false;
    }
    return true;
}

} // namespace

bool IsSyncTime(double seconds)
{
    // Refuses NaN too, which would break the order of the account's map keyed by sync times.
    return std::isfinite(seconds) && seconds >= 0;
}

bool ReadSyncRequest(const QByteArray& bytes, SyncRequest& request)
{
    request = {};
    SyncReader reader(bytes);
    std::uint32_t magic = 0;
    if (!reader.Take(magic) || magic != CSerializable::kFileMagic)
        return false;
    const bool read = reader.InChunk([&] { return ReadHeader(reader, request); }) && reader.InChunk([&] {
        for (std::vector<SyncRecord>& records : request.lists) {
            if (!ReadList(reader, records))
                return false;
        }
        return true;
    });
    return read && reader.AtEnd();
}

bool ReadSignInCheck(const QByteArray& bytes, std::string& identity, std::string& credential)
{
    SyncReader reader(bytes);
    std::int32_t check = 0;
    // No chunk surrounds these fields, so any byte left over fails the check. Empty strings pass
    // here and are refused in SignIn.
    return reader.Take(check) && check == kSignInCheckRequest && reader.String(identity) && reader.String(credential)
        && reader.AtEnd();
}

QByteArray WriteSignInAccepted()
{
    SyncWriter writer;
    writer.Put(kSignInCheckAccepted);
    return writer.Bytes();
}

QByteArray WriteSyncReply(const SyncLists& lists)
{
    SyncWriter writer;
    writer.Put(CSerializable::kFileMagic);
    writer.InChunk([&] {
        writer.Put(kSyncReplyCheck);
        writer.Put(kSyncFixedValue);
        writer.Put(std::int32_t { 0 });
    });
    writer.InChunk([&] {
        for (const std::vector<SyncRecord>& records : lists) {
            writer.Put(static_cast<std::uint32_t>(records.size()));
            for (const SyncRecord& record : records) {
                writer.Put(record.syncId);
                // The form already carries its own head, so it goes in raw: a form of 20 bytes
                // makes a record of 28.
                writer.Raw(record.form);
            }
        }
    });
    return writer.Bytes();
}

} // namespace ostrel::standin
