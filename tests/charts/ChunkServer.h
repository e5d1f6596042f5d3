#pragma once

// The chunk file of a chunked chart on the loopback server, as the default
// map server holds it.

#include "core/web/Endpoints.h"
#include "standin/LoopbackHttpServer.h"

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace charttest {

inline QByteArray AsBytes(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Serves the chunk file of chart "<title>.vqc", found through the default
// map server's redirect file, and makes the server the default map server.
inline void ServeChunkFile(
    ostrel::test::LoopbackHttpServer& loopback, const std::string& title, const QByteArray& chunkFile)
{
    const std::string path = "/mapchunks/" + title + ".vc3";
    loopback.AddFile(path, chunkFile);
    loopback.AddFile(path + ".redir.txt", "127.0.0.1\r\n");
    SetEndpoint(WebService::ChartChunks, { false, ostrel::test::LoopbackHttpServer::Host(), loopback.Port() });
}

} // namespace charttest
