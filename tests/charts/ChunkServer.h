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

// The path of chart "<title>.vqc"'s chunk file on the server, found through
// the default map server's redirect file there; makes the server the
// default map server.
inline std::string ServeChunkFileRedirect(ostrel::test::LoopbackHttpServer& loopback, const std::string& title)
{
    const std::string path = "/mapchunks/" + title + ".vc3";
    loopback.AddFile(path + ".redir.txt", "127.0.0.1\r\n");
    SetEndpoint(WebService::ChartChunks, { false, ostrel::test::LoopbackHttpServer::Host(), loopback.Port() });
    return path;
}

// Serves the chunk file of chart "<title>.vqc" as the default map server
// holds it.
inline void ServeChunkFile(
    ostrel::test::LoopbackHttpServer& loopback, const std::string& title, const QByteArray& chunkFile)
{
    loopback.AddFile(ServeChunkFileRedirect(loopback, title), chunkFile);
}

// The same with the chunk file followed by zeros up to `size` bytes, as a
// server holding a larger map answers its size.
inline void ServeChunkFile(ostrel::test::LoopbackHttpServer& loopback, const std::string& title,
    const QByteArray& chunkFile, std::int64_t size)
{
    loopback.AddVirtualFile(ServeChunkFileRedirect(loopback, title), size, [chunkFile](std::int64_t offset) {
        return offset < chunkFile.size() ? chunkFile.at(static_cast<qsizetype>(offset)) : '\0';
    });
}

} // namespace charttest
