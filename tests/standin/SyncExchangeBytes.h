#pragma once

// Cloud sync requests and replies built byte by byte from the tables of the
// exchange, so that the tests of the sync service send and expect exactly
// the bytes they mean.

#include "tests/support/ObjectFileBytes.h"

#include <QByteArray>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

struct SyncRecordBytes {
    std::uint64_t syncId = 0;
    std::string form; // the object's chunk
};

struct SyncListsBytes {
    SyncListsBytes(std::vector<SyncRecordBytes> marksIn = {}, std::vector<SyncRecordBytes> routesIn = {},
        std::vector<SyncRecordBytes> tracksIn = {})
        : marks(std::move(marksIn))
        , routes(std::move(routesIn))
        , tracks(std::move(tracksIn))
    { }

    std::vector<SyncRecordBytes> marks;
    std::vector<SyncRecordBytes> routes;
    std::vector<SyncRecordBytes> tracks;
};

// The form of an object for the service, which never looks inside: a chunk
// holding the name and, as a route holds its waypoints, chunks of its own.
inline std::string ObjectForm(const std::string& name, int innerChunks = 0)
{
    Bytes content;
    content.Text(name);
    for (int i = 0; i < innerChunks; ++i)
        content.Chunk(Bytes().Text(name + " " + std::to_string(i)).F64(52.85 + i));
    return Bytes().Chunk(content).data;
}

// The objects chunk's content: the three lists, each a count and records.
inline Bytes SyncListsContent(const SyncListsBytes& lists)
{
    Bytes content;
    for (const auto* records : { &lists.marks, &lists.routes, &lists.tracks }) {
        content.U32(static_cast<std::uint32_t>(records->size()));
        for (const SyncRecordBytes& record : *records)
            content.Put(record.syncId).data += record.form;
    }
    return content;
}

struct SyncHeaderBytes {
    std::string identity = "skipper@example.org";
    std::string credential = "correct horse";
    double previousSyncTime = 0; // P
    double syncTime = 1'750'000'000; // S
    std::uint32_t mode = 0;
};

inline Bytes SyncRequestHeader(const SyncHeaderBytes& header)
{
    return Bytes()
        .U32(0x2097BE28)
        .U32(1)
        .Text(header.identity)
        .Text(header.credential)
        .F64(header.previousSyncTime)
        .F64(header.syncTime)
        .U32(header.mode);
}

inline QByteArray SyncRequest(const SyncHeaderBytes& header, const SyncListsBytes& lists = {})
{
    return QByteArray::fromStdString(
        Bytes().U32(kObjectFileMagic).Chunk(SyncRequestHeader(header)).Chunk(SyncListsContent(lists)).data);
}

// The service's successful reply carrying the lists.
inline QByteArray SyncReply(const SyncListsBytes& lists = {})
{
    return QByteArray::fromStdString(
        Bytes().U32(kObjectFileMagic).Chunk(Bytes().U32(0x2097BE29).U32(1).I32(0)).Chunk(SyncListsContent(lists)).data);
}

} // namespace ostrel::test
