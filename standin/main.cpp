// ostrel-standin: the stand-in map store and cloud sync service on 127.0.0.1.
//
//   ostrel-standin FOLDER [--port 8080] [--terrain TILES]
//       serves the charts of the folder (port 0: any free one) and cloud
//       sync, its accounts kept in FOLDER/sync; with --terrain, the terrain
//       tiles of the folder TILES as "/terrarium/<zoom>/<column>/<row>.png"
//   ostrel-standin --settings [--port 8080]   prints the settings lines only
//
// It prints the settings lines that point the program's remote services at
// it (for veltrope.ini), then one line for every request it answers.

#include "core/files/PathUtils.h"
#include "core/settings/KeyValueFile.h"
#include "core/web/Endpoints.h"
#include "standin/ServedFile.h"
#include "standin/StandinMapStore.h"
#include "standin/StandinSyncService.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <string>

using ostrel::standin::LoopbackHttpServer;
using ostrel::standin::ServedFile;
using ostrel::standin::StandinMapStore;
using ostrel::standin::StandinSyncService;

namespace {

constexpr int kDefaultPort = 8080;

// Prints the problem and both ways to call the program to stderr, and returns 2 so that main can
// end with "return Usage(...)". Main returns 1 instead when a folder does not exist or the port
// cannot be opened.
int Usage(const char* problem)
{
    std::fprintf(stderr, "ostrel-standin: %s\n", problem);
    std::fprintf(stderr,
        "usage: ostrel-standin FOLDER [--port PORT] [--terrain TILES]\n"
        "       ostrel-standin --settings [--port PORT]\n");
    return 2;
}

// Gives every endpoint key the same URL, since this one server stands in for all those services.
// The URL is escaped as a value of the settings file, so a printed line can be pasted there as it
// is.
void PrintSettings(int port)
{
    const std::string url = EndpointText({ false, LoopbackHttpServer::Host(), port });
    for (const std::string& key : EndpointKeys())
        std::printf("CWebEndpoints:%s=%s\n", key.c_str(), KeyValueFile::EscapeValue(url).c_str());
    // Output to a pipe or file is held back in a buffer, and main goes on into an event loop
    // without ending. Without the flush a script that waits for these lines could wait for good.
    std::fflush(stdout);
}

// Writes one request as one line: GET of /a.vtc with the range "bytes=0-99" and status 206 gives
// "GET /a.vtc (bytes=0-99) -> 206". A status of 0 or less stands for a request that got no answer.
void PrintRequest(const LoopbackHttpServer::Request& request, int status)
{
    // A refusal of what was no request names none.
    std::string line = request.method.empty() ? std::string("(no request)") : request.method + " " + request.path;
    if (!request.range.empty())
        line += " (" + request.range + ")";
    if (!request.body.isEmpty())
        line += " [" + std::to_string(request.body.size()) + " bytes]";
    line += status > 0 ? " -> " + std::to_string(status) : " -> no answer";
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool IsFolder(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).isDir();
}

void ServeTerrainTiles(LoopbackHttpServer& server, const std::string& folder)
{
    const std::string prefix = "/terrarium/";
    // The handler runs long after this function has returned, so it holds its own copies of folder
    // and prefix.
    server.ServeFiles(prefix, [folder, prefix](const LoopbackHttpServer::Request& request) {
        // Cuts off the 11 characters of the prefix: "/terrarium/3/4/2.png" becomes "3/4/2.png",
        // which is then looked up below the folder. substr throws on a path shorter than the
        // prefix.
        const std::string relative = request.path.substr(prefix.size());
        return IsPlainRelativePath(relative) ? ServedFile::Open(folder, relative) : ServedFile();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::string folder;
    std::string terrain;
    bool settingsOnly = false;
    int port = kDefaultPort;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port") {
            char* end = nullptr;
            port = i + 1 < argc ? static_cast<int>(std::strtol(argv[++i], &end, 10)) : -1;
            // The end pointer stays null when no value follows "--port", and points at the "x"
            // after "80x". Values such as -5 and 70000 fail the range instead.
            if (!end || *end != '\0' || port < 0 || port > 65535)
                return Usage("--port takes a number from 0 (any free port) to 65535");
        } else if (arg == "--terrain") {
            if (i + 1 >= argc)
                return Usage("--terrain takes a folder of terrain tiles");
            terrain = argv[++i];
        } else if (arg == "--settings") {
            settingsOnly = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // The joined text is a temporary that lives until the call has returned, which is long
            // enough as Usage prints it at once.
            return Usage(("unknown option " + arg).c_str());
        } else if (folder.empty()) {
            folder = arg;
        } else {
            return Usage("one folder only");
        }
    }
    // Tested after the whole loop, so "--settings --port 9000" works in either order, and before
    // the folder check, as this mode needs no folder and opens no port.
    if (settingsOnly) {
        PrintSettings(port);
        return 0;
    }
    if (folder.empty())
        return Usage("a folder of charts is needed");
    // An empty terrain means that the option was not given, so it passes. Both folders are checked
    // before the port is opened.
    for (const std::string& path : { folder, terrain }) {
        if (!path.empty() && !IsFolder(path)) {
            std::fprintf(stderr, "ostrel-standin: %s is no folder\n", path.c_str());
            return 1;
        }
    }

    LoopbackHttpServer server(static_cast<quint16>(port));
    if (!server.IsListening()) {
        std::fprintf(stderr, "ostrel-standin: %s\n", server.ListenError().c_str());
        return 1;
    }
    server.SetRequestLog(PrintRequest);
    // The store and the sync service below are declared after the server they are given, so they
    // are destroyed before it.
    const StandinMapStore store(server, folder);
    std::printf("Serving %zu maps of %s at %s\n", store.Charts().size(), folder.c_str(), server.BaseUrl().c_str());
    for (const StandinMapStore::Chart& chart : store.Charts())
        std::printf("  %s  %s\n", chart.entry.file.c_str(), chart.entry.name.c_str());
    for (const std::string& redirect : store.AssocRedirects())
        std::printf("  associated file: %s\n", redirect.c_str());
    if (terrain.empty()) {
        std::printf("No terrain tiles (--terrain names a folder of them)\n");
    } else {
        ServeTerrainTiles(server, terrain);
        std::printf("Terrain tiles of %s at %s/terrarium/\n", terrain.c_str(), server.BaseUrl().c_str());
    }
    StandinSyncService sync(server, folder);
    std::printf("Cloud sync at %s%s, accounts kept in %s\n", server.BaseUrl().c_str(), StandinSyncService::kSyncPath,
        sync.AccountFolder().c_str());
    std::printf("Settings that point the program at it (veltrope.ini):\n");
    // Asks the server for its port instead of using the option, because with "--port 0" the number
    // is known only once the server listens.
    PrintSettings(server.Port());
    return application.exec();
}
