// Cloud sync of 6,000 marks, 500 routes of 100 waypoints and 20 tracks of
// 50,000 points, in a home folder of its own. In one run:
// - merge_ms: the reply of all of them merged into empty lists, beside
//   load_ms, CMarkManager::Load plus CTrackManager::Load of the same
//   objects (x_load, target within 1.5);
// - request_ms: the request of all of them written, beside save_ms, the
//   marks, routes and tracks files written (x_save, target within 1.5);
// - curl_ms: `curl --data-binary` posting the request to the tests' HTTP
//   server on 127.0.0.1 (on a thread of its own), which answers with the
//   reply: the transport's floor; sync_ms, a whole sync of them (sign-in
//   held, every object sent and received) against the same server, and
//   stall_ms, the longest the event loop went without a turn of its 1 ms
//   timer meanwhile, less the time it waited for a CPU (target under
//   1,000 ms).

#include "bench/EventLoopGaps.h"
#include "bench/LoopbackServerThread.h"
#include "bench/TemporaryHome.h"
#include "bench/ToolRun.h"

#include "core/serialization/SerializableChunk.h"
#include "core/serialization/SerializableStream.h"
#include "core/web/Endpoints.h"
#include "mapstore/sync/CloudSync.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/tracks/TrackManager.h"
#include "overlays/tracks/TrackServices.h"
#include "shell/CloudSignIn.h"
#include "shell/MessageBoxes.h"
#include "shell/UserData.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using ostrel::test::LoopbackHttpServer;

// Fills the shared mark and track managers with made-up objects, has the sync write them as a
// request, and reworks that request into the reply it then merges and serves over loopback. After
// the setup, each iteration refills the lists, saves, writes the request, loads, merges, posts
// with curl and syncs. The order matters: loading reads the files just saved, the merge needs
// cleared lists, and the sync sends the objects the merge left in them. Times add up over the
// iterations and become means at the end, while the stall keeps its maximum.
constexpr int kMarks = 6'000;
constexpr int kRoutes = 500;
constexpr int kWaypoints = 100;
constexpr int kTracks = 20;
constexpr int kPoints = 50'000;
// Given to the server's handler and to curl's URL, but not to SetEndpoint, which gets host and
// port alone; so it must equal the path the sync itself posts to.
constexpr char kServicePath[] = "/cgi-bin/sync.cgi";

TemporaryHome& Home()
{
    static TemporaryHome home("cloud-sync-bench");
    return home;
}

// Uses the steady clock, so a change of the system time during the work cannot distort the result.
double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ClearLists()
{
    MarkManager().DeleteAll();
    TrackManager().DiscardAll();
}

void FillLists()
{
    // Each iteration fills the lists again, so what the one before left must go first or the
    // counts would grow.
    ClearLists();
    CMarkManager& marks = MarkManager();
    for (int i = 0; i < kMarks; ++i) {
        auto mark = std::make_unique<COverlayMark>();
        mark->name = "Mark " + std::to_string(i);
        mark->latitude = 50.0 + i * 1e-4;
        mark->longitude = 4.0 + i * 1e-4;
        mark->comment = "seen on the way out";
        marks.AppendMark(std::move(mark));
    }
    for (int r = 0; r < kRoutes; ++r) {
        auto route = std::make_unique<COverlayRoute>();
        route->name = "Route " + std::to_string(r);
        for (int w = 0; w < kWaypoints; ++w) {
            std::unique_ptr<COverlayMark> waypoint = marks.NewWaypoint();
            waypoint->name = std::to_string(w);
            waypoint->name.insert(waypoint->name.begin(), 'W');
            waypoint->latitude = 51.0 + w * 1e-3;
            waypoint->longitude = 3.0 + r * 1e-3;
            route->waypoints.push_back(std::move(waypoint));
        }
        route->AdoptWaypoints();
        marks.AppendRoute(std::move(route));
    }
    for (int t = 0; t < kTracks; ++t) {
        std::unique_ptr<COverlayTrack> track = TrackManager().NewTrack();
        track->name = "Track " + std::to_string(t);
        for (int p = 0; p < kPoints; ++p) {
            TrackPoint point;
            point.latitude = 52.0 + p * 1e-5;
            point.longitude = 5.0 + t * 1e-3;
            // Points are a second apart and tracks start 100,000 s apart, so the tracks never
            // overlap in time: track 0 ends at 1.7e9 + 49,999 and track 1 begins at 1.7e9 +
            // 100,000.
            point.time = 1.7e9 + t * 1e5 + p;
            track->AppendPoint(point, false);
        }
        TrackManager().AddTrack(std::move(track));
    }
}

// The pointers are borrowed, in the list's order; the list keeps ownership and must not drop an
// object while they are in use.
template <typename List> std::vector<CSyncable*> All(const List& list)
{
    std::vector<CSyncable*> objects;
    for (const auto& object : list)
        objects.push_back(object.get());
    return objects;
}

// Flags all three kinds as changed before saving, so that unchanged lists are written too. If the
// marks' save fails, the tracks are not saved.
bool SaveFiles()
{
    MarkManager().SetMarksDirty();
    MarkManager().SetRoutesDirty();
    TrackManager().MarkChanged();
    return MarkManager().Save() && TrackManager().Save();
}

// Hands over every object in the lists, whatever an earlier sync agreed on, and leaves the request
// in the file at CCloudSync::SyncFilePath().
bool WriteRequestOfAll()
{
    CCloudSync& sync = CloudSync();
    sync.BeginMerge(1.8e9);
    return sync.WriteRequest(
        All(MarkManager().GetMarks()), All(MarkManager().GetRoutes()), All(TrackManager().Tracks()));
}

// The reply that sends back what the request holds: the reply's header,
// then the request's objects chunk.
QByteArray ReplyFromRequest(const QByteArray& request)
{
    std::uint32_t headerLength = 0;
    // The request starts with 4 bytes, then the header chunk: one byte, then its length. The
    // length counts from offset 4, so a header of 17 bytes puts the objects chunk at offset 21.
    // The request must hold at least 9 bytes.
    std::memcpy(&headerLength, request.constData() + 5, sizeof headerLength);
    QByteArray reply = request.left(4);
    // The second value is the length of this whole array, 17 bytes with the leading byte and the
    // length itself; it must change if bytes are added or removed.
    const char header[] = { char(190), 17, 0, 0, 0, 0x29, char(0xBE), char(0x97), 0x20, 1, 0, 0, 0, 0, 0, 0, 0 };
    reply.append(header, sizeof header);
    reply.append(request.mid(4 + headerLength));
    return reply;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray ReadAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool MergeReply(const std::string& path)
{
    CCloudSync& sync = CloudSync();
    sync.BeginMerge(1.8e9);
    CSerializable::IOStream stream;
    if (!stream.OpenRead(path))
        return false;
    {
        // This chunk must end with its scope before the next one is opened on the same stream, as
        // the objects chunk follows the header.
        CSerializable::Chunk header(stream);
    }
    CSerializable::Chunk objects(stream);
    // The kinds are read from one chunk in the order WriteRequestOfAll passes them, and the first
    // failure ends the merge.
    return sync.MergeSyncedMarks(objects, MarkManager()) && sync.MergeSyncedRoutes(objects, MarkManager())
        && sync.MergeSyncedTracks(objects, TrackManager());
}

void CloudSyncOfManyObjects(benchmark::State& state)
{
    // Called for its effect: the first call makes the home folder, before anything below asks for
    // a path.
    Home();
    // Answers at once without showing a box, so that no message waits for a user.
    SetMessageBox3Handler([](VT_HWND, const std::string&, const std::string&, const std::function<void(int)>&,
                              const std::string&, const std::string&, const std::string&) { return true; });
    // Signs in within the call itself, so sync_ms holds no wait for a user.
    SetCloudSignInHandler([](VT_HWND, const std::string&, CloudSignedIn done) {
        done(true, { "skipper@example.org", "correct horse", false });
        return true;
    });
    // Saving that the sync asks for is really done, and counts in its time.
    SetSaveUserDataHandler([] { return SaveMarksAndRoutes() && SaveTracks(); });
    FillLists();
    if (!WriteRequestOfAll()) {
        state.SkipWithError("the request could not be written");
        return;
    }
    const std::string requestPath = Home().Path() + "/request.vtsync";
    const std::string replyPath = Home().Path() + "/reply.vtsync";
    const QByteArray request = ReadAll(CCloudSync::SyncFilePath());
    // QFile::copy does not overwrite, so a file left by an earlier run must go first. The copy
    // keeps curl's input apart from the sync file, which later requests write again.
    QFile(QString::fromStdString(requestPath)).remove();
    QFile::copy(QString::fromStdString(CCloudSync::SyncFilePath()), QString::fromStdString(requestPath));
    const QByteArray reply = ReplyFromRequest(request);
    {
        // The scope closes the file, so that all its bytes are written out before the merge reads
        // it.
        QFile file(QString::fromStdString(replyPath));
        if (!file.open(QIODevice::WriteOnly) || file.write(reply) != reply.size()) {
            state.SkipWithError("the reply could not be written");
            return;
        }
    }
    LoopbackServerThread server([reply](LoopbackHttpServer& loopback) {
        loopback.AddPostHandler(kServicePath, [reply](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Response { 200, reply };
        });
    });
    std::string url;
    int port = 0;
    // Both values are used right after this call, which relies on With returning only once the
    // function has run.
    server.With([&url, &port](LoopbackHttpServer& loopback) {
        url = loopback.BaseUrl() + kServicePath;
        port = loopback.Port();
    });
    SetEndpoint(WebService::CloudSync, { false, LoopbackHttpServer::Host(), port });

    double load = 0, merge = 0, save = 0, build = 0, curl = 0, whole = 0, stall = 0;
    for (auto _ : state) {
        FillLists();
        save += Seconds([] { SaveFiles(); });
        build += Seconds([] { WriteRequestOfAll(); });
        load += Seconds([] { MarkManager().Load() && TrackManager().Load(); });
        ClearLists();
        bool merged = false;
        merge += Seconds([&] { merged = MergeReply(replyPath); });
        // Also makes sure that the sync below has the full lists to send.
        if (!merged || MarkManager().GetMarks().size() != kMarks || TrackManager().Tracks().size() != kTracks) {
            state.SkipWithError("the reply did not merge whole");
            return;
        }
        // The "@" makes curl read the body from the file, and --data-binary sends its bytes
        // unchanged.
        const ToolRun posted = RunTool({ "curl", "--silent", "--fail", "--output", "/dev/null", "--data-binary",
            "@" + requestPath, "-H", "Content-Type: application/binary", url });
        if (!posted.ran) {
            state.SkipWithError("curl did not run");
            return;
        }
        curl += posted.seconds;
        // A completed sync that agreed on nothing: every object goes out.
        CSyncState nothingAgreed;
        nothingAgreed.Complete(1.0, {});
        // Written before each sync, so that all of them start from the same state whatever the
        // last one stored. The account must be the one the sign-in handler gives.
        nothingAgreed.Save(CCloudSync::StatePaths("skipper@example.org").state);
        whole += Seconds([&] {
            // The call starts the sync and the event loop then carries it on until it stops
            // running, so the time covers both.
            DoCloudSync({}, [] {});
            stall = std::max(stall, RunUntil([] { return !CloudSync().IsRunning(); }).largest);
        });
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load / iterations * 1e3;
    state.counters["merge_ms"] = merge / iterations * 1e3;
    // The ratio of the sums equals that of the means: over 3 iterations, 0.6 s of loading and 0.75
    // s of merging give 200 ms, 250 ms and 1.25. Without a measured load it is 0.
    state.counters["x_load"] = load > 0 ? merge / load : 0;
    state.counters["save_ms"] = save / iterations * 1e3;
    state.counters["request_ms"] = build / iterations * 1e3;
    state.counters["x_save"] = save > 0 ? build / save : 0;
    state.counters["curl_ms"] = curl / iterations * 1e3;
    state.counters["sync_ms"] = whole / iterations * 1e3;
    // Already in milliseconds and the worst of all iterations, so it is neither scaled nor
    // divided.
    state.counters["stall_ms"] = stall;
    state.counters["request_MB"] = static_cast<double>(request.size()) / 1e6;
    ClearLists();
}
// The benchmark's own time per iteration includes refilling the lists and the checks, so the
// counters are the figures to compare.
BENCHMARK(CloudSyncOfManyObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
