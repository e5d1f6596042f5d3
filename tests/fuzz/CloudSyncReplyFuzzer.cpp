// Arbitrary bytes as the objects chunk of a cloud sync reply, merged into a
// small fixture of marks, routes and tracks: the merge must neither crash
// nor read outside its buffers; the mark that does not sync never changes;
// every waypoint belongs to its route; and the record at which a list
// fails leaves the object of its id as it was before the merge.

#include "FuzzFiles.h"

#include "core/clock/ProgramClock.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/serialization/SerializableChunk.h"
#include "core/serialization/SerializableStream.h"
#include "mapstore/sync/CloudSync.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "overlays/tracks/TrackSection.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace {

// The three times are ordered kBefore < kSyncTime < kClock: the fixture was last modified 900 s
// before the sync time, and the merge runs 100 s after it.
constexpr double kClock = 1'780'000'000.0;
constexpr double kSyncTime = kClock - 100.0;
constexpr double kBefore = kClock - 1000.0;

// Gives the same time at every call, so that an input behaves the same way each time it is
// replayed.
double FuzzClock()
{
    return kClock;
}

// Aborts, because a crash is what makes the fuzzer keep the input. Unlike assert, it also works in
// builds that define NDEBUG.
void Require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::abort();
}

// The bytes of values, so that NaN compares equal to itself.
template <typename... T> std::string Bits(const T&... values)
{
    // Suits plain values only: for a std::string or a pointer the bytes would hold addresses and
    // not the content. The fold appends in argument order, so pictures compare only when made by
    // the same call.
    std::string bytes;
    (bytes.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
    return bytes;
}

// The overloads of Picture turn an object into one string, so that "unchanged" becomes a string
// comparison. The separators keep neighbouring texts apart: "ab" and "c" must differ from "a" and
// "bc".
std::string Picture(const CSyncable& object)
{
    return object.name + '|' + object.comment + '|' + object.category + '|'
        + Bits(object.modified, object.created, object.visible, object.locked, object.doNotSync, object.syncId,
            object.deleted);
}

std::string Picture(const COverlayMark& mark)
{
    // The cast selects the overload for the common fields; without it the call would pick this
    // same overload and recurse without end.
    return Picture(static_cast<const CSyncable&>(mark)) + mark.link + '|' + mark.iconName + '|'
        + Bits(mark.latitude, mark.longitude, mark.colour.rgba(), mark.anchorRadius, mark.proximityRadius,
            mark.gotoActive);
}

std::string Picture(const COverlayRoute& route)
{
    std::string text = Picture(static_cast<const CSyncable&>(route))
        + Bits(route.colour.rgba(), route.lineWidth, route.linePattern, route.following);
    // Waypoints are appended in route order, so a mere reordering also counts as a change.
    for (const auto& waypoint : route.waypoints)
        text += '\n' + Picture(*waypoint);
    return text;
}

std::string Picture(const COverlayTrack& track)
{
    std::string text
        = Picture(static_cast<const CSyncable&>(track)) + Bits(track.colour.rgba(), track.width, track.pattern);
    for (const auto& section : track.Sections()) {
        for (const TrackPoint& point : section->Points())
            text += Bits(point.latitude, point.longitude, point.time, point.altitude);
    }
    return text;
}

// Rebuilds the same small world for each input: three marks, a route and a track with sync ids 1
// to 5. The managers outlive a run, so they are emptied first; otherwise the results of one input
// would leak into the next.
void MakeFixture()
{
    CMarkManager& marks = MarkManager();
    marks.DeleteAll();
    TrackManager().DiscardAll();
    for (std::uint64_t id : { 1, 2, 3 }) {
        auto mark = std::make_unique<COverlayMark>();
        mark->name = "M" + std::to_string(id);
        mark->latitude = 52.0 + static_cast<double>(id) * 0.01;
        mark->longitude = 5.0;
        mark->syncId = id;
        // Mark 1 is an ordinary one, mark 2 stays out of syncing and mark 3 is already deleted, so
        // that a reply can hit each of these states by id.
        mark->doNotSync = id == 2;
        mark->deleted = id == 3;
        mark->modified = kBefore;
        marks.AppendMark(std::move(mark));
    }
    auto route = std::make_unique<COverlayRoute>();
    route->name = "R";
    route->syncId = 4;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<COverlayMark> waypoint = marks.NewWaypoint();
        waypoint->latitude = 52.0 + i * 0.01;
        waypoint->longitude = 5.1;
        route->waypoints.push_back(std::move(waypoint));
    }
    route->AdoptWaypoints();
    // Set after the waypoints are in place, so that the route ends up with this time whatever the
    // steps above did to it.
    route->modified = kBefore;
    marks.AppendRoute(std::move(route));
    std::unique_ptr<COverlayTrack> track = TrackManager().NewTrack();
    track->name = "T";
    track->syncId = 5;
    for (int i = 0; i < 3; ++i) {
        TrackPoint point;
        point.latitude = 52.0 + i * 0.001;
        point.longitude = 5.2;
        point.time = kBefore - 100 + i;
        track->AppendPoint(point, false);
    }
    track->modified = kBefore;
    TrackManager().AddTrack(std::move(track));
}

// The lists in the reply's order.
enum List { kMarks, kRoutes, kTracks };
using Key = std::pair<List, std::uint64_t>;

// Every object by its list and sync id.
std::map<Key, std::string> Pictures()
{
    // The list is part of the key, so a mark and a route that share an id after a merge stay
    // separate entries.
    std::map<Key, std::string> pictures;
    for (const auto& mark : MarkManager().GetMarks())
        pictures[{ kMarks, mark->syncId }] = Picture(*mark);
    for (const auto& route : MarkManager().GetRoutes())
        pictures[{ kRoutes, route->syncId }] = Picture(*route);
    for (const auto& track : TrackManager().Tracks())
        pictures[{ kTracks, track->syncId }] = Picture(*track);
    return pictures;
}

// Where a list of the reply fails, read apart from the merge: the list, the
// id of the record that cannot be read whole, when the list fails there,
// and the ids read before it. Nothing when the list reads whole.
struct ListFailure {
    List list;
    // Empty when the count or an id was itself unreadable or out of range, as then no particular
    // object is concerned.
    std::optional<std::uint64_t> failingId;
    std::set<std::uint64_t> readBefore;
};

// Reads a count and then an id and an object per record, into throwaway objects from make, so the
// managers' own objects stay out of it. After a whole list the stream stands at the next one, so
// calls must follow the reply's order.
template <typename Object, typename Make>
std::optional<ListFailure> FindFailure(CSerializable::Chunk& chunk, List list, Make make)
{
    CSerializable::IOStream& stream = chunk.Stream();
    ListFailure failure { list, std::nullopt, {} };
    std::uint32_t count = 0;
    if (chunk.AtEnd() || !chunk.Transfer(count) || count > CCloudSync::kMaxRecords)
        return failure;
    // Objects read from the stream directly and not through the chunk, so the chunk's end is noted
    // here; a record that runs beyond it counts as failed even if the stream could supply the
    // bytes.
    const std::int64_t end = stream.Offset() + chunk.BytesLeft();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t id = 0;
        if (chunk.AtEnd() || !chunk.Transfer(id) || id == 0)
            return failure;
        std::unique_ptr<Object> object = make();
        if (!object->SerializeForSync(stream) || !stream.IsReading() || stream.Offset() > end) {
            failure.failingId = id;
            return failure;
        }
        // Noted only once the record has been read whole, since such a record may already have
        // changed its object.
        failure.readBefore.insert(id);
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string home = FuzzFilePath("home");
    Require(CreateDirectoryRecursive(home), "the home folder is made");
    setenv("HOME", home.c_str(), 1);
    // These take precedence over HOME where they are set, and would lead file access out of the
    // fuzz folder.
    for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
        unsetenv(variable);
    SetWallClockSource(FuzzClock);
    CHeartbeat::Tick();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MakeFixture();
    const std::map<Key, std::string> before = Pictures();
    const std::string path = WriteFuzzInputAfterMagic("reply.vtsync", data, size);

    // Where the lists fail, found apart from the merge.
    std::optional<ListFailure> failure;
    {
        // A scope of its own closes this stream before the merge opens the file again and reads it
        // from the start.
        CSerializable::IOStream stream;
        Require(stream.OpenRead(path), "the reply opens");
        CSerializable::Chunk objects(stream);
        failure = FindFailure<COverlayMark>(objects, kMarks, [] { return std::make_unique<COverlayMark>(); });
        if (!failure)
            failure = FindFailure<COverlayRoute>(objects, kRoutes, [] { return std::make_unique<COverlayRoute>(); });
        if (!failure)
            failure = FindFailure<COverlayTrack>(objects, kTracks, [] { return TrackManager().NewTrack(); });
    }

    CCloudSync& sync = CloudSync();
    sync.BeginMerge(kSyncTime);
    bool merged = false;
    {
        CSerializable::IOStream stream;
        Require(stream.OpenRead(path), "the reply opens");
        CSerializable::Chunk objects(stream);
        // The && stops at the first list that fails, just as the search above does, so both judge
        // the same lists in the same order.
        merged = stream.IsReading() && sync.MergeSyncedMarks(objects, MarkManager())
            && sync.MergeSyncedRoutes(objects, MarkManager()) && sync.MergeSyncedTracks(objects, TrackManager());
    }
    // Holds in both directions: the merge may neither accept a reply that the separate reading
    // rejects nor reject one that it reads whole.
    Require(merged == !failure.has_value(), "the merge fails where the reply does");

    const std::map<Key, std::string> after = Pictures();
    const Key unsynced { kMarks, 2 };
    Require(after.count(unsynced) && after.at(unsynced) == before.at(unsynced),
        "the mark that does not sync never changes");
    // An id already read whole is left out: if record 1 is read and a second record 1 breaks off,
    // the first may rightly have changed the mark. A failing id absent from the fixture, say 9,
    // has no earlier picture to compare with.
    if (failure && failure->failingId && !failure->readBefore.count(*failure->failingId)) {
        const Key key { failure->list, *failure->failingId };
        if (before.count(key))
            Require(after.count(key) && after.at(key) == before.at(key), "a record that fails changes nothing");
    }
    // Checked whether or not the merge succeeded, since even a merge that stops halfway must leave
    // the back pointers right.
    for (const auto& route : MarkManager().GetRoutes()) {
        for (const auto& waypoint : route->waypoints)
            Require(waypoint->route == route.get(), "every waypoint belongs to its route");
    }
    return 0;
}
