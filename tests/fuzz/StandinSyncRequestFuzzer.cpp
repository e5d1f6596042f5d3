// Arbitrary bytes as a cloud sync request to the stand-in service: reading
// must neither crash nor read outside the bytes, and a request that reads
// holds times that are times, and only records whose forms are whole
// chunks taken from the bytes, which its reply carries unchanged.

#include "standin/SyncWire.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ostrel::standin;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    SyncRequest request;
    if (!ReadSyncRequest(bytes, request))
        return 0;
    if (!IsSyncTime(request.previousSyncTime) || !IsSyncTime(request.syncTime))
        std::abort();
    std::size_t recordBytes = 0;
    for (const std::vector<SyncRecord>& records : request.lists) {
        for (const SyncRecord& record : records) {
            if (record.syncId == 0 || record.form.size() < 5 || static_cast<std::uint8_t>(record.form[0]) != 190
                || qFromLittleEndian<std::uint32_t>(record.form.constData() + 1) != record.form.size())
                std::abort();
            recordBytes += sizeof record.syncId + static_cast<std::size_t>(record.form.size());
        }
    }
    if (recordBytes + request.identity.size() + request.credential.size() > size)
        std::abort();
    // The reply: magic, header chunk of 17 bytes, objects chunk of the three
    // counts and the records.
    if (static_cast<std::size_t>(WriteSyncReply(request.lists).size()) != 4 + 17 + 5 + 12 + recordBytes)
        std::abort();
    return 0;
}
