#include "mapstore/sync/CloudSync.h"

#include "core/clock/ProgramClock.h"
#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/serialization/SerializableChunk.h"
#include "core/serialization/SerializableStream.h"
#include "core/sync/SyncData.h"
#include "core/web/Endpoints.h"
#include "mapstore/account/CloudAccount.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/tracks/TrackServices.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/CloudSignIn.h"
#include "shell/UserData.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/mapstore/CloudSyncFixtures.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/ObjectFileBytes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace {

using namespace ostrel::test;

constexpr char kServicePath[] = "/cgi-bin/sync.cgi";

// ---- Objects and records ------------------------------------------------------

COverlayMark& AddMark(const std::string& name, std::uint64_t syncId = 0)
{
    auto made = std::make_unique<COverlayMark>();
    made->name = name;
    made->latitude = 52.5;
    made->longitude = 5.1;
    made->syncId = syncId;
    return MarkManager().AppendMark(std::move(made));
}

std::unique_ptr<COverlayRoute> MakeRoute(const std::string& name, int waypoints, std::uint64_t syncId = 0)
{
    auto route = std::make_unique<COverlayRoute>();
    route->name = name;
    route->syncId = syncId;
    for (int i = 0; i < waypoints; ++i) {
        std::unique_ptr<COverlayMark> waypoint = MarkManager().NewWaypoint();
        waypoint->name = name + "-" + std::to_string(i + 1);
        waypoint->latitude = 52.0 + 0.01 * i;
        waypoint->longitude = 5.0;
        route->waypoints.push_back(std::move(waypoint));
    }
    route->AdoptWaypoints();
    return route;
}

COverlayRoute& AddRoute(const std::string& name, int waypoints, std::uint64_t syncId = 0)
{
    return MarkManager().AppendRoute(MakeRoute(name, waypoints, syncId));
}

std::unique_ptr<COverlayTrack> MakeTrack(const std::string& name, std::uint64_t syncId)
{
    std::unique_ptr<COverlayTrack> track = TrackManager().NewTrack();
    track->name = name;
    track->syncId = syncId;
    const std::vector<TrackPoint> points = EastwardPoints(
        MakePoint(52.0, 5.0), { 100.0, 100.0, 100.0 }, { kStart - 400, kStart - 300, kStart - 200, kStart - 100 });
    for (const TrackPoint& point : points)
        track->AppendPoint(point, false);
    track->modified = kStart - 50;
    return track;
}

// An object's sync record as the program writes it.
std::string RecordOf(CSyncable& object)
{
    const std::string path = TestHome() + "/record.bytes";
    CSerializable::IOStream stream;
    EXPECT_TRUE(stream.OpenWrite(path));
    EXPECT_TRUE(object.SerializeForSync(stream));
    EXPECT_TRUE(stream.Close());
    return ReadFile(path).substr(sizeof kObjectFileMagic);
}

// A mark record as another device would send it; `navigating` when that
// device steers for it.
std::string MarkRecord(
    const std::string& name, std::uint64_t syncId, double modified, bool deleted = false, bool navigating = false)
{
    COverlayMark mark(COverlayMark::NoTemplate {});
    mark.name = name;
    mark.latitude = 53.0;
    mark.longitude = 4.5;
    mark.syncId = syncId;
    mark.created = modified;
    mark.modified = modified;
    mark.deleted = deleted;
    mark.gotoActive = navigating;
    return RecordOf(mark);
}

struct Record {
    std::uint64_t id;
    std::string bytes;
};

struct ReplyLists {
    std::vector<Record> marks;
    std::vector<Record> routes;
    std::vector<Record> tracks;
};

Bytes ListBytes(const std::vector<Record>& records)
{
    Bytes list;
    list.U32(static_cast<std::uint32_t>(records.size()));
    for (const Record& record : records)
        list.Put(record.id).Raw(record.bytes.data(), record.bytes.size());
    return list;
}

QByteArray ReplyBytes(const ReplyLists& lists, std::uint32_t check = CCloudSync::kReplyCheck)
{
    Bytes objects;
    objects.Raw(ListBytes(lists.marks)).Raw(ListBytes(lists.routes)).Raw(ListBytes(lists.tracks));
    const std::string bytes = Bytes().U32(kObjectFileMagic).Chunk(Bytes().U32(check).U32(1).I32(0)).Chunk(objects).data;
    return QByteArray::fromStdString(bytes);
}

// ---- The request as the service reads it --------------------------------------

struct SentRequest {
    std::string identity;
    std::string credential;
    double previous = -1.0;
    double syncTime = -1.0;
    std::uint32_t mode = 99;
    std::vector<std::string> markNames;
    std::uint32_t routes = 0;
    std::uint32_t tracks = 0;
};

SentRequest ReadRequest(const QByteArray& body)
{
    const std::string path = TestHome() + "/request.bytes";
    WriteFile(path, body.toStdString());
    SentRequest sent;
    CSerializable::IOStream stream;
    EXPECT_TRUE(stream.OpenRead(path));
    {
        CSerializable::Chunk header(stream);
        std::uint32_t check = 0;
        std::uint32_t fixed = 0;
        EXPECT_TRUE(header.Transfer(check) && header.Transfer(fixed) && header.TransferString(sent.identity)
            && header.TransferString(sent.credential) && header.Transfer(sent.previous)
            && header.Transfer(sent.syncTime) && header.Transfer(sent.mode));
        EXPECT_EQ(check, CCloudSync::kRequestCheck);
    }
    CSerializable::Chunk objects(stream);
    std::uint32_t marks = 0;
    EXPECT_TRUE(objects.Transfer(marks));
    for (std::uint32_t i = 0; i < marks; ++i) {
        std::uint64_t id = 0;
        COverlayMark mark(COverlayMark::NoTemplate {});
        EXPECT_TRUE(objects.Transfer(id) && mark.SerializeForSync(stream));
        sent.markNames.push_back(mark.name);
    }
    objects.Transfer(sent.routes);
    return sent;
}

// Every file under the folder whose bytes hold the text.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && ReadFile(entry.path().string()).find(text) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

int ModeOf(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// ---- The sync state ---------------------------------------------------------------

CSyncState ReadState(const std::string& identity = kIdentity)
{
    CSyncState::Outcome outcome = CSyncState::Outcome::Missing;
    return CSyncState::Read(CCloudSync::StatePaths(identity), HeartbeatNow(), outcome);
}

// A sync completed at `time` that sent or received every object as it is
// now (sync ids made): nothing counts as changed since.
void AgreeOnEverything(double time)
{
    CSyncBaseline agreed;
    for (const auto& mark : MarkManager().GetMarks()) {
        mark->GetSyncId();
        agreed.Record(CSyncBaseline::List::Marks, *mark);
    }
    for (const auto& route : MarkManager().GetRoutes()) {
        route->GetSyncId();
        agreed.Record(CSyncBaseline::List::Routes, *route);
    }
    for (const auto& track : TrackManager().Tracks()) {
        track->GetSyncId();
        agreed.Record(CSyncBaseline::List::Tracks, *track);
    }
    CSyncState state;
    state.Complete(time, std::move(agreed));
    ASSERT_TRUE(CreatePrivateFolder(SyncDataPath()));
    ASSERT_TRUE(state.Save(CCloudSync::StatePaths(kIdentity).state));
}

// The time stamp a program of before kept.
void WriteOldTimeStamp(double time)
{
    CreateDirectoryRecursive(SyncDataPath());
    WriteFile(CCloudSync::StatePaths(kIdentity).oldTimeStamp, Bytes().F64(time).data);
}

// ---- The fixture ------------------------------------------------------------------

// A sync service on the loopback server answering `reply` with `status`,
// an account that signs in as the skipper, message boxes recorded, and the
// user data saved as the program saves the marks, routes and tracks.
class CloudSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.KeepRequestBodies();
        SetWallClockSource(TestClock);
        SetClock(kStart);
        DeleteSyncData();
        CloudAccount().ForgetCredential();
        SetEndpoint(WebService::CloudSync, { false, LoopbackHttpServer::Host(), server.Port() });
        server.AddPostHandler(kServicePath, [this](const LoopbackHttpServer::Request& request) {
            syncFolderMode = ModeOf(SyncDataPath());
            syncFileMode = ModeOf(CCloudSync::SyncFilePath());
            if (whilePosted)
                whilePosted();
            if (sendingStatus && !ReadRequest(request.body).markNames.empty())
                return LoopbackHttpServer::Response { *sendingStatus, {} };
            // The service answers a change once: the request that follows
            // a fetch finds nothing new.
            return LoopbackHttpServer::Response { status, std::exchange(reply, ReplyBytes({})) };
        });
        SetCloudSignInHandler([](VT_HWND, const std::string&, CloudSignedIn done) {
            done(true, { kIdentity, kPassword, false });
            return true;
        });
        SetSaveUserDataHandler([] { return SaveMarksAndRoutes() && SaveTracks(); });
    }

    void TearDown() override
    {
        SetCloudSignInHandler(nullptr);
        SetSaveUserDataHandler(nullptr);
        SetWallClockSource(nullptr);
    }

    // Runs a sync to its end; the boxes it showed are recorded.
    void Sync(std::uint32_t mode = CCloudSync::kOrdinarySync)
    {
        const auto done = [this] { ++doneCalls; };
        if (mode == CCloudSync::kFullSyncFromCloud)
            SyncAllFromCloud({}, done);
        else
            DoCloudSync({}, done);
        ASSERT_TRUE(WaitUntil([] { return !CloudSync().IsRunning(); }));
    }

    std::string LastBox() const
    {
        return boxes.boxes.empty() ? "" : boxes.boxes.back().title + ": " + boxes.boxes.back().text;
    }

    SentRequest LastRequest() const { return ReadRequest(server.RequestsFor(kServicePath).back().body); }
    SentRequest RequestAt(std::size_t index) const
    {
        return ReadRequest(server.RequestsFor(kServicePath).at(index).body);
    }

    CleanManagers managers;
    LoopbackHttpServer server;
    RecordedMessageBoxes boxes;
    QByteArray reply = ReplyBytes({});
    int status = 200;
    // The status of the requests that send marks, when not `status`.
    std::optional<int> sendingStatus;
    std::function<void()> whilePosted;
    int syncFolderMode = -1;
    int syncFileMode = -1;
    int doneCalls = 0;
};

// ---- The exchange on the wire ---------------------------------------------------

// The first sync takes the cloud's changes before it sends anything: here
// there is nothing to send after.
TEST_F(CloudSyncTest, ANothingChangedSyncSendsTheRequestByteForByteAndStampsTheSyncTime)
{
    Sync();

    const std::vector<LoopbackHttpServer::Request> requests = server.RequestsFor(kServicePath);
    ASSERT_EQ(requests.size(), 1u);
    const QByteArray& body = requests[0].body;
    const std::string expected
        = Bytes()
              .U32(kObjectFileMagic)
              .Chunk(Bytes().U32(0x2097BE28).U32(1).Text(kIdentity).Text(kPassword).F64(0.0).F64(kStart).U32(0))
              .Chunk(Bytes().U32(0).U32(0).U32(0))
              .data;
    ASSERT_EQ(body.size(), 94);
    EXPECT_EQ(body.left(12).toHex(' ').toStdString(), "49 f2 ac 73 be 49 00 00 00 28 be 97");
    EXPECT_EQ(body.toStdString(), expected);
    EXPECT_EQ(requests[0].contentType, "application/binary");

    EXPECT_EQ(reply.size(), 38);
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\nNo Changes");
    const CSyncState state = ReadState();
    EXPECT_TRUE(state.IsProven());
    EXPECT_EQ(state.lastSyncTime, kStart);
    EXPECT_EQ(ModeOf(CCloudSync::StatePaths(kIdentity).state), 0600);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(syncFolderMode, 0700);
    EXPECT_EQ(syncFileMode, 0600);
    EXPECT_FALSE(FileExists(CCloudSync::SyncFilePath())) << "the sync file goes after the merge";
    EXPECT_TRUE(FilesHolding(GetAppDataPath(), kPassword).empty());
}

// The message box after a successful sync counts what went each way.
TEST_F(CloudSyncTest, TheBoxCountsWhatWasSentReceivedAndDeleted)
{
    struct Case {
        const char* name;
        std::function<void(ReplyLists&)> prepare;
        std::uint32_t mode;
        const char* box;
    };
    const Case cases[] = {
        { "one sent, two received",
            [](ReplyLists& lists) {
                AddMark("Local");
                lists.marks = { { 0xA1, MarkRecord("Cloud A", 0xA1, kStart - 100) },
                    { 0xA2, MarkRecord("Cloud B", 0xA2, kStart - 100) } };
            },
            CCloudSync::kOrdinarySync, "Sync successful\n1 object sent\n2 objects received" },
        { "a tombstone sent",
            [](ReplyLists&) {
                COverlayMark& mark = AddMark("Gone", 0xB1);
                MarkManager().DeleteMark(&mark);
            },
            CCloudSync::kOrdinarySync, "Sync successful\n1 cloud object marked for deletion" },
        { "two deleted in the cloud",
            [](ReplyLists& lists) {
                AddMark("First", 0xC1).modified = kStart - 500;
                AddMark("Second", 0xC2).modified = kStart - 500;
                AgreeOnEverything(kStart - 400);
                lists.marks = { { 0xC1, MarkRecord("First", 0xC1, kStart - 10, true) },
                    { 0xC2, MarkRecord("Second", 0xC2, kStart - 10, true) } };
            },
            CCloudSync::kOrdinarySync, "Sync successful\n2 local objects deleted" },
        { "a full sync sending three",
            [](ReplyLists&) {
                AddMark("One");
                AddMark("Two");
                AddRoute("Three", 2);
            },
            CCloudSync::kFullSyncFromCloud, "Sync successful\n3 objects sent" },
    };
    std::size_t first = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkManager().DeleteAll();
        DeleteSyncData();
        ReplyLists lists;
        c.prepare(lists);
        reply = ReplyBytes(lists);
        first = server.RequestsFor(kServicePath).size();
        Sync(c.mode);
        EXPECT_EQ(LastBox(), std::string("Cloud Sync: ") + c.box);
        EXPECT_EQ(RequestAt(first).mode, c.mode);
    }
    EXPECT_EQ(RequestAt(first).previous, 0.0) << "a full sync announces no previous sync";
    EXPECT_EQ(doneCalls, 4);
}

// ---- Failures --------------------------------------------------------------------

// Whatever fails, the last sync time stays, `done` is not called, the sync
// file goes and no file keeps the password.
TEST_F(CloudSyncTest, AFailedSyncLeavesTheStampAndDoesNotCallDone)
{
    struct Case {
        const char* name;
        int status;
        std::function<QByteArray()> reply;
        std::string box;
    };
    const auto routeIdZero = [] {
        ReplyLists lists;
        lists.marks = { { 0xD1, MarkRecord("Merged", 0xD1, kStart - 100) } };
        lists.routes = { { 0, RecordOf(*MakeRoute("Nameless", 2)) } };
        lists.tracks = { { 0xD3, RecordOf(*MakeTrack("Not merged", 0xD3)) } };
        return ReplyBytes(lists);
    };
    const auto tooMany = [] {
        Bytes objects;
        objects.U32(1'000'001);
        return QByteArray::fromStdString(Bytes()
                                             .U32(kObjectFileMagic)
                                             .Chunk(Bytes().U32(CCloudSync::kReplyCheck).U32(1).I32(0))
                                             .Chunk(objects)
                                             .data);
    };
    const Case cases[] = {
        { "server error", 500, [] { return QByteArray("trouble"); },
            "Sync Error: Sync failed\nError transferring " + server.BaseUrl() + kServicePath
                + " - server replied: Internal Server Error" },
        { "request check in the reply", 200, [] { return ReplyBytes({}, CCloudSync::kRequestCheck); },
            "Sync Failed: Invalid response from server" },
        { "no object file", 200, [] { return QByteArray("<html>busy</html>"); },
            "Sync Failed: Invalid response from server" },
        { "route id 0", 200, routeIdZero, "Sync Failed: Data error: please try again" },
        { "1,000,001 marks", 200, tooMany, "Sync Failed: Data error: please try again" },
    };
    AgreeOnEverything(kStart - 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status = c.status;
        reply = c.reply();
        Sync();
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(ReadState().lastSyncTime, kStart - 1000);
        EXPECT_FALSE(FileExists(CCloudSync::SyncFilePath()));
        EXPECT_TRUE(FilesHolding(GetAppDataPath(), kPassword).empty());
    }
    EXPECT_EQ(doneCalls, 0);
    EXPECT_TRUE(CloudAccount().IsSignedIn()) << "only a refusal forgets the credential";

    // The route list's error came after the marks and before the tracks.
    ASSERT_NE(MarkManager().FindMarkByName("Merged"), nullptr);
    for (const auto& track : TrackManager().Tracks())
        EXPECT_NE(track->name, "Not merged");
}

// A fetch that replaced a local copy went through before the send failed:
// the failure names the copy, which is not sent again.
TEST_F(CloudSyncTest, ASendThatFailsAfterTheFetchNamesWhatTheFetchReplaced)
{
    COverlayMark& mine = AddMark("Mine", 0x1A1);
    mine.modified = kStart - 500;
    AgreeOnEverything(kStart - 400);
    mine.name = "Mine edited";
    mine.Touch();
    AddMark("New").Touch();
    ReplyLists lists;
    lists.marks = { { 0x1A1, MarkRecord("Theirs", 0x1A1, kStart - 50) } };
    reply = ReplyBytes(lists);
    sendingStatus = 503;
    Sync();
    const std::string box = LastBox();
    EXPECT_EQ(box.rfind("Sync Error: Sync failed\n", 0), 0u) << box;
    const std::string named = "\nReplaced by the cloud's copy: Mine edited";
    EXPECT_EQ(box.substr(box.size() - std::min(box.size(), named.size())), named) << box;
    EXPECT_EQ(mine.name, "Theirs");
    EXPECT_EQ(LastRequest().markNames, std::vector<std::string> { "New" });
    EXPECT_EQ(doneCalls, 0);
}

// A sync service that redirects elsewhere gets the request, password and
// marks, posted nowhere else, and the sync fails saying so; within the
// service the request goes again.
TEST_F(CloudSyncTest, ARedirectToAnotherServerPostsNothingThere)
{
    LoopbackHttpServer other;
    other.KeepRequestBodies();
    ReplyLists lists;
    lists.marks = { { 0xA7, MarkRecord("Planted", 0xA7, kStart - 10) } };
    const QByteArray planted = ReplyBytes(lists);
    other.AddPostHandler(kServicePath, [planted](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 200, planted };
    });
    server.AddPostHandler("/moved.cgi", [this](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 200, reply };
    });
    AddMark("Buoy 7");
    struct Case {
        int status;
        std::string location;
        std::string box;
    };
    const std::string elsewhere = other.BaseUrl() + kServicePath;
    const Case cases[] = {
        { 307, elsewhere,
            "Sync Error: Sync failed\nThe server redirected the request to another server: " + elsewhere },
        { 308, elsewhere,
            "Sync Error: Sync failed\nThe server redirected the request to another server: " + elsewhere },
        { 302, elsewhere,
            "Sync Error: Sync failed\nThe server redirected the request to another server: " + elsewhere },
        { 307, "/moved.cgi", "Cloud Sync: Sync successful\n1 object sent" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.location);
        server.AddRedirect(kServicePath, c.location, c.status);
        Sync();
        EXPECT_EQ(LastBox(), c.box);
    }
    EXPECT_TRUE(other.Requests().empty());
    EXPECT_EQ(MarkManager().FindMarkByName("Planted"), nullptr);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(
        ReadRequest(server.RequestsFor("/moved.cgi").back().body).markNames, std::vector<std::string> { "Buoy 7" });
}

TEST_F(CloudSyncTest, ARefusedAccountForgetsTheCredential)
{
    for (const int refusal : { 401, 403 }) {
        status = refusal;
        Sync();
        EXPECT_EQ(LastBox(), "Sync Error: The cloud account did not accept the account name or password.");
        EXPECT_FALSE(CloudAccount().IsSignedIn()) << refusal;
        EXPECT_EQ(CloudAccount().Identity(), kIdentity);
    }
    EXPECT_EQ(doneCalls, 0);
}

TEST_F(CloudSyncTest, ASyncFolderThatCannotBeMadeSendsNothing)
{
    WriteFile(SyncDataPath(), "a file where the folder belongs");
    Sync();
    EXPECT_EQ(LastBox(), "Sync Error: Unable to write to local file");
    EXPECT_TRUE(server.RequestsFor(kServicePath).empty());
    EXPECT_EQ(doneCalls, 0);
    std::remove(SyncDataPath().c_str());
}

TEST_F(CloudSyncTest, ARequestThatCannotBeWrittenWholeSendsNothing)
{
    AgreeOnEverything(kStart - 100);
    AddMark("Long comment").comment = std::string(4096, 'x');
    {
        const FileSizeLimit limit(1024);
        Sync();
    }
    EXPECT_EQ(LastBox(), "Sync Error: Unable to write to local file");
    ASSERT_EQ(server.RequestsFor(kServicePath).size(), 1u) << "only the cloud's changes were asked for";
    EXPECT_TRUE(LastRequest().markNames.empty());
    EXPECT_FALSE(FileExists(CCloudSync::SyncFilePath() + ".tmp"));
}

// A record cut short changes nothing of the route it names.
TEST_F(CloudSyncTest, ARouteRecordCutHalfwayLeavesItsRouteAsItWas)
{
    COverlayRoute& route = AddRoute("Coast", 4, 0xE1);
    route.modified = kStart - 500;
    AgreeOnEverything(kStart - 400);
    const std::string whole = RecordOf(*MakeRoute("Coast (cloud)", 2, 0xE1));
    const std::string before = RecordOf(route);
    ReplyLists lists;
    lists.routes = { { 0xE1, whole.substr(0, whole.size() / 2) } };
    reply = ReplyBytes(lists);
    Sync();
    EXPECT_EQ(LastBox(), "Sync Failed: Data error: please try again");
    EXPECT_EQ(RecordOf(route), before);
    EXPECT_EQ(route.waypoints.size(), 4u);
}

// ---- The merge --------------------------------------------------------------------

TEST_F(CloudSyncTest, ARecordReplacesTheWaypointsOfItsRoute)
{
    COverlayRoute& route = AddRoute("Coast", 5, 0xE2);
    route.modified = kStart - 500;
    AgreeOnEverything(kStart - 400);
    std::unique_ptr<COverlayRoute> cloud = MakeRoute("Coast", 3, 0xE2);
    cloud->modified = kStart - 100;
    ReplyLists lists;
    lists.routes = { { 0xE2, RecordOf(*cloud) } };
    reply = ReplyBytes(lists);
    Sync();
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\n1 object received");
    ASSERT_EQ(route.waypoints.size(), 3u);
    for (const auto& waypoint : route.waypoints)
        EXPECT_EQ(waypoint->route, &route);
}

TEST_F(CloudSyncTest, AMarkNotToSyncIsNeitherSentNorOverwritten)
{
    COverlayMark& mark = AddMark("Secret spot", 0xF1);
    mark.SetDoNotSync(true);
    ReplyLists lists;
    lists.marks = { { 0xF1, MarkRecord("Public spot", 0xF1, kStart - 10) } };
    reply = ReplyBytes(lists);
    Sync();
    EXPECT_TRUE(LastRequest().markNames.empty());
    EXPECT_EQ(mark.name, "Secret spot");
    EXPECT_FALSE(mark.deleted);
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\nNo Changes");
}

// Navigation is each device's own: a record neither starts nor ends it.
TEST_F(CloudSyncTest, ARecordLeavesTheNavigationAsItWas)
{
    COverlayMark& target = AddMark("Buoy 7", 0x141);
    MarkManager().GotoMark(&target);
    target.modified = kStart - 500;
    AgreeOnEverything(kStart - 400);
    ReplyLists lists;
    lists.marks = { { 0x141, MarkRecord("Buoy 7 (moved)", 0x141, kStart - 10) },
        { 0x142, MarkRecord("Their target", 0x142, kStart - 10, false, true) } };
    reply = ReplyBytes(lists);
    Sync();
    EXPECT_EQ(target.name, "Buoy 7 (moved)");
    EXPECT_TRUE(target.gotoActive);
    EXPECT_EQ(MarkManager().Navigation().target, &target);
    const COverlayMark* theirs = MarkManager().FindMarkByName("Their target");
    ASSERT_NE(theirs, nullptr);
    EXPECT_FALSE(theirs->gotoActive);
    MarkManager().CancelNavigation();
}

// A tombstone goes once the reply holds marks, unless the reply dated it
// after the sync time.
TEST_F(CloudSyncTest, TheCleanUpRemovesTombstonesNotChangedAfterTheSync)
{
    for (const bool datedAfter : { false, true }) {
        SCOPED_TRACE(datedAfter ? "dated after the sync" : "dated before");
        MarkManager().DeleteAll();
        COverlayMark& gone = AddMark("Gone", 0x101);
        AgreeOnEverything(kStart - 400);
        MarkManager().DeleteMark(&gone);
        ReplyLists lists;
        lists.marks = { { 0x102, MarkRecord("Other", 0x102, kStart - 10) } };
        if (datedAfter)
            lists.marks.push_back({ 0x101, MarkRecord("Gone", 0x101, kStart + 60, true) });
        reply = ReplyBytes(lists);
        Sync();
        std::size_t tombstones = 0;
        for (const auto& mark : MarkManager().GetMarks())
            tombstones += mark->deleted;
        EXPECT_EQ(tombstones, datedAfter ? 1u : 0u);
    }
}

// The user's copy goes over the cloud's, which the report names.
TEST_F(CloudSyncTest, AMarkRenamedWhileTheSyncRunsKeepsItsNameAndGoesOut)
{
    COverlayMark& reef = AddMark("Reef", 0x111);
    reef.modified = kStart - 500;
    AgreeOnEverything(kStart - 400);
    ReplyLists lists;
    lists.marks = { { 0x111, MarkRecord("Reef (cloud)", 0x111, kStart - 10) } };
    reply = ReplyBytes(lists);
    whilePosted = [&reef] {
        SetClock(kStart + 0.1);
        reef.name = "Reef North";
        reef.Touch();
    };
    Sync();
    EXPECT_EQ(reef.name, "Reef North");
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\n1 object sent\nReplaced in the cloud: Reef (cloud)");
    EXPECT_EQ(LastRequest().markNames, std::vector<std::string> { "Reef North" });

    whilePosted = nullptr;
    SetClock(kStart + 10);
    Sync();
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\nNo Changes");
    EXPECT_TRUE(LastRequest().markNames.empty());
}

// A request whose reply never came back may have been kept by the service:
// the next sync takes the cloud's changes first, and the record of that
// request that comes back is this device's own. It changes nothing the
// user edited since and counts nowhere; the later edit goes out.
TEST_F(CloudSyncTest, ARecordOfARequestWhoseReplyWasLostIsTheDevicesOwn)
{
    for (const bool editedAgain : { false, true }) {
        SCOPED_TRACE(editedAgain ? "edited again" : "left as sent");
        MarkManager().DeleteAll();
        DeleteSyncData();
        COverlayMark& reef = AddMark("Reef", 0x171);
        reef.modified = kStart - 500;
        AgreeOnEverything(kStart - 400);
        SetClock(kStart);
        reef.name = "Reef North";
        reef.Touch();
        sendingStatus = 504;
        Sync();
        EXPECT_EQ(LastBox().rfind("Sync Error: Sync failed", 0), 0u) << LastBox();
        const SentRequest lost = LastRequest();
        ASSERT_EQ(lost.markNames, std::vector<std::string> { "Reef North" });

        SetClock(kStart + 10);
        if (editedAgain) {
            reef.name = "Reef South";
            reef.Touch();
        }
        sendingStatus.reset();
        ReplyLists kept;
        kept.marks = { { 0x171, MarkRecord("Reef North", 0x171, lost.syncTime - 0.1) } };
        reply = ReplyBytes(kept);
        const std::size_t first = server.RequestsFor(kServicePath).size();
        Sync();
        const SentRequest fetch = RequestAt(first);
        EXPECT_TRUE(fetch.markNames.empty());
        EXPECT_EQ(fetch.previous, kStart) << "the fetch of the cut sync completed";
        EXPECT_EQ(reef.name, editedAgain ? "Reef South" : "Reef North");
        if (editedAgain) {
            EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\n1 object sent");
            EXPECT_EQ(LastRequest().markNames, std::vector<std::string> { "Reef South" });
        } else {
            EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\nNo Changes");
            EXPECT_EQ(server.RequestsFor(kServicePath).size(), first + 1);
        }
        EXPECT_TRUE(ReadState().IsProven());
    }
}

// A state that cannot take the request in flight is removed before the
// request goes: a program ended while it is out cannot take a proven state
// for the truth, and fetches first.
TEST_F(CloudSyncTest, AStateThatCannotBeMarkedInFlightIsNotLeftProven)
{
    for (int i = 0; i < 200; ++i)
        AddMark("Mark " + std::to_string(i)).modified = kStart - 500;
    AgreeOnEverything(kStart - 400);
    ASSERT_GT(ReadFile(CCloudSync::StatePaths(kIdentity).state).size(), 2000u);
    AddMark("Buoy 7", 0x181).Touch();
    std::optional<FileSizeLimit> limit(std::in_place, 2000);
    bool provenWhilePosted = true;
    whilePosted = [&provenWhilePosted, &limit] {
        provenWhilePosted = ReadState().IsProven();
        limit.reset();
    };
    Sync();
    EXPECT_FALSE(provenWhilePosted);
    EXPECT_EQ(LastRequest().markNames, std::vector<std::string> { "Buoy 7" });
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\n1 object sent");
    EXPECT_TRUE(ReadState().IsProven());
}

// A record from a device whose clock runs a day ahead is no change of this
// device: it is not sent back, and the next version of it is merged. A
// change the user makes to it here goes out, whatever its time.
TEST_F(CloudSyncTest, ARecordDatedByAClockADayAheadIsNeitherSentBackNorSkipped)
{
    constexpr double kDay = 86400.0;
    ReplyLists lists;
    lists.marks = { { 0x151, MarkRecord("Buoy 7", 0x151, kStart + kDay) } };
    reply = ReplyBytes(lists);
    Sync();
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\n1 object received");

    SetClock(kStart + 10);
    lists.marks = { { 0x151, MarkRecord("Buoy 8", 0x151, kStart + kDay + 100) } };
    reply = ReplyBytes(lists);
    Sync();
    EXPECT_TRUE(LastRequest().markNames.empty());
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\n1 object received");
    COverlayMark* buoy = MarkManager().FindMarkByName("Buoy 8");
    ASSERT_NE(buoy, nullptr);

    SetClock(kStart + 20);
    reply = ReplyBytes({});
    Sync();
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\nNo Changes");

    SetClock(kStart + 30);
    buoy->name = "Buoy 9";
    buoy->Touch();
    Sync();
    EXPECT_EQ(LastRequest().markNames, std::vector<std::string> { "Buoy 9" });
}

// Last changed longer ago than a leftover is kept.
constexpr double kLongAgo = kStart - CCloudSync::kKeepLeftoverSeconds - 500;

// Routes of one waypoint, last changed long ago, go once the reply holds
// routes, except the one being drawn and the one followed.
TEST_F(CloudSyncTest, TheCleanUpSparesTheRouteBeingDrawnAndTheRouteFollowed)
{
    CMarkManager& manager = MarkManager();
    COverlayRoute& stray = AddRoute("Stray", 1);
    const std::uint64_t straySerial = stray.Serial();
    COverlayRoute* drawn = manager.StartRouteDrawing({});
    COverlayRoute& followed = AddRoute("Followed", 1);
    manager.FollowRoute(&followed);
    for (COverlayRoute* route : { &stray, drawn, &followed })
        route->modified = kLongAgo;
    AgreeOnEverything(kStart - 400);
    ReplyLists lists;
    lists.routes = { { 0x121, RecordOf(*MakeRoute("Cloud route", 3, 0x121)) } };
    reply = ReplyBytes(lists);
    Sync();
    EXPECT_EQ(manager.FindRoute(straySerial), nullptr);
    std::vector<std::string> names;
    for (const auto& route : manager.GetRoutes())
        names.push_back(route->name);
    EXPECT_EQ(names, (std::vector<std::string> { drawn->name, "Followed", "Cloud route" }));
    EXPECT_EQ(manager.RouteBeingDrawn(), drawn);
    EXPECT_EQ(manager.Navigation().route, &followed);
    manager.CancelNavigation();
    manager.EndRouteDrawing();
}

// Empty, one-point and deleted tracks, last changed long ago, go once the
// reply holds tracks; the track being recorded stays, and so does a track
// the reply holds. The report names the tracks that went though they were
// not deleted.
TEST_F(CloudSyncTest, TheCleanUpRemovesEmptyAndDeletedTracksButTheOneRecording)
{
    CTrackManager& manager = TrackManager();
    COverlayTrack& empty = manager.AddTrack(manager.NewTrack());
    empty.name = "Empty";
    // Left behind when recording went on in a new track after a pause.
    COverlayTrack& onePoint = manager.AddTrack(manager.NewTrack());
    onePoint.name = "T1";
    onePoint.AppendPoint(MakePoint(52.0, 5.0, kStart - 600), false);
    COverlayTrack& buried = manager.AddTrack(MakeTrack("Buried", 0x131));
    manager.DeleteTrack(buried);
    COverlayTrack& recording = manager.StartNewTrack();
    for (COverlayTrack* track : { &empty, &onePoint, &buried, &recording })
        track->modified = kLongAgo;
    AgreeOnEverything(kStart - 400);
    ReplyLists lists;
    lists.tracks = { { 0x132, RecordOf(*MakeTrack("From the cloud", 0x132)) } };
    reply = ReplyBytes(lists);
    Sync();
    std::vector<std::string> names;
    for (const auto& track : manager.Tracks())
        names.push_back(track->name);
    EXPECT_EQ(names, (std::vector<std::string> { "From the cloud", recording.name }));
    EXPECT_EQ(manager.RecordingTrack(), &recording);
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\n1 object received\nRemoved as incomplete: Empty, T1");
}

TEST_F(CloudSyncTest, ASecondSyncWhileOneRunsSendsNothingAndKeepsTheFirstDone)
{
    server.SetFault(kServicePath, LoopbackHttpServer::Fault::Hold);
    int firstDone = 0;
    int secondDone = 0;
    DoCloudSync({}, [&firstDone] { ++firstDone; });
    ASSERT_TRUE(WaitUntil([this] { return server.HeldCount() == 1; }));
    DoCloudSync({}, [&secondDone] { ++secondDone; });
    EXPECT_EQ(LastBox(), "Cloud Sync: Cloud sync is already running");
    server.SetFault(kServicePath, LoopbackHttpServer::Fault::None);
    server.ReleaseHeld();
    ASSERT_TRUE(WaitUntil([] { return !CloudSync().IsRunning(); }));
    EXPECT_EQ(server.RequestsFor(kServicePath).size(), 1u);
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(secondDone, 0);
}

TEST_F(CloudSyncTest, AFailedSignInEndsSilently)
{
    SetCloudSignInHandler(nullptr);
    Sync();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(doneCalls, 0);
}

// A password the service refuses at its sign-in check sends nothing.
TEST_F(CloudSyncTest, APasswordRefusedAtTheSignInSendsNothing)
{
    server.AddPostHandler("/cgi-bin/signin.cgi", [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 403, {} };
    });
    AddMark("Buoy 7");
    Sync();
    EXPECT_EQ(LastBox(), "Cloud Account: The cloud account did not accept the account name or password.");
    EXPECT_TRUE(server.RequestsFor(kServicePath).empty());
    EXPECT_FALSE(CloudAccount().IsSignedIn());
    EXPECT_EQ(doneCalls, 0);
}

TEST_F(CloudSyncTest, AFailedSaveWritesNoStamp)
{
    SetSaveUserDataHandler([] { return false; });
    Sync();
    EXPECT_EQ(LastBox(), "Sync Error: Unable to write to local file");
    EXPECT_FALSE(FileExists(CCloudSync::StatePaths(kIdentity).state));
    EXPECT_EQ(doneCalls, 0);
}

TEST_F(CloudSyncTest, SyncIdsMadeForTheRequestAreOnDiskBeforeItGoes)
{
    COverlayMark& mark = AddMark("Buoy 7");
    mark.Touch();
    std::string marksFileWhilePosted;
    whilePosted = [&marksFileWhilePosted] { marksFileWhilePosted = ReadFile(CMarkManager::MarksFilePath()); };
    Sync();
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\n1 object sent");
    ASSERT_NE(mark.syncId, 0u);
    const std::string id = Bytes().Put(mark.syncId).data;
    EXPECT_NE(marksFileWhilePosted.find(id), std::string::npos)
        << "a program ended now would send the mark again under a new id";

    // A save that fails ends the sync before anything goes.
    SetClock(kStart + 10);
    AddMark("Reef").Touch();
    SetSaveUserDataHandler([] { return false; });
    const std::size_t requests = server.RequestsFor(kServicePath).size();
    Sync();
    EXPECT_EQ(LastBox(), "Sync Error: Unable to write to local file");
    ASSERT_EQ(server.RequestsFor(kServicePath).size(), requests + 1) << "only the cloud's changes were asked for";
    EXPECT_TRUE(LastRequest().markNames.empty());
    EXPECT_EQ(doneCalls, 1);
}

// The first sync after the program of before, which kept a time stamp and
// a baseline beside it: the cloud's changes come first (since the stamp;
// since 0 for a stamp later than now or no time), then what changed since
// the stamp, or since the baseline when it is of the stamp's time. The
// files of before then go.
TEST_F(CloudSyncTest, TheFirstSyncAfterTheProgramOfBeforeFetchesFirst)
{
    struct Case {
        const char* name;
        double stamp;
        double baselineTime; // of a baseline listing the mark as it is; 0 for none
        double previous; // as the fetch announces it
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        { "a stamp later than now", kStart + 900, 0, 0, { "Buoy 7" } },
        { "a stamp later in this second", kStart + 0.5, 0, 0, { "Buoy 7" } },
        { "changed after the stamp", kStart - 100, 0, kStart - 100, { "Buoy 7" } },
        { "changed before the stamp", kStart - 0.5, 0, kStart - 0.5, {} },
        { "no time", -1.0, 0, 0, { "Buoy 7" } },
        { "a baseline of the stamp's time", kStart - 100, kStart - 100, kStart - 100, {} },
        { "a baseline of another time", kStart - 100, kStart - 300, kStart - 100, { "Buoy 7" } },
    };
    constexpr std::uint64_t kMarkId = 0x161;
    COverlayMark& mark = AddMark("Buoy 7", kMarkId);
    const CSyncState::Paths paths = CCloudSync::StatePaths(kIdentity);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSyncData();
        SetClock(kStart - 1);
        mark.Touch();
        SetClock(kStart);
        WriteOldTimeStamp(c.stamp);
        if (c.baselineTime != 0) {
            WriteFile(paths.oldBaseline,
                Bytes()
                    .U32(kObjectFileMagic)
                    .Chunk(Bytes().U32(0x5B1CBA5E))
                    .Chunk(Bytes().F64(c.baselineTime).U32(1).U8(0).Put(kMarkId).F64(mark.modified))
                    .data);
        }
        const std::size_t first = server.RequestsFor(kServicePath).size();
        Sync();
        const SentRequest fetch = RequestAt(first);
        EXPECT_EQ(fetch.previous, c.previous);
        EXPECT_TRUE(fetch.markNames.empty());
        const std::size_t requests = server.RequestsFor(kServicePath).size() - first;
        ASSERT_EQ(requests, c.sent.empty() ? 1u : 2u);
        EXPECT_EQ(LastRequest().markNames, c.sent);
        EXPECT_TRUE(ReadState().IsProven());
        EXPECT_FALSE(FileExists(paths.oldTimeStamp));
        EXPECT_FALSE(FileExists(paths.oldBaseline));
    }
}

// Without a sync of its own known (no state, or one that cannot be read),
// the device cannot tell a local copy the user edited from an old one: the
// cloud's copy wins, a copy that differs is named, and a copy the same as
// the cloud's counts for nothing received.
TEST_F(CloudSyncTest, AFetchWithNoSyncKnownNamesTheLocalCopiesItReplaced)
{
    struct Case {
        const char* name;
        std::optional<std::string> stateBytes; // none: no state file
        const char* note;
    };
    const Case cases[] = {
        { "no state", std::nullopt, "" },
        { "a state of garbage", std::string(64, '\x5a'),
            "\nThis device's record of the last sync could not be read: the cloud's copies were fetched first" },
    };
    constexpr std::uint64_t kSameId = 0x171;
    constexpr std::uint64_t kEditedId = 0x172;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkManager().DeleteAll();
        DeleteSyncData();
        COverlayMark& same = AddMark("Buoy 7", kSameId);
        same.modified = kStart - 500;
        COverlayMark& edited = AddMark("Mine", kEditedId);
        edited.modified = kStart - 100;
        if (c.stateBytes) {
            ASSERT_TRUE(CreatePrivateFolder(SyncDataPath()));
            WriteFile(CCloudSync::StatePaths(kIdentity).state, *c.stateBytes);
        }
        ReplyLists lists;
        lists.marks = { { kSameId, RecordOf(same) }, { kEditedId, MarkRecord("Buoy 8", kEditedId, kStart - 400) } };
        reply = ReplyBytes(lists);
        Sync();
        EXPECT_EQ(LastBox(),
            std::string("Cloud Sync: Sync successful\n1 object received\nReplaced by the cloud's copy: Mine") + c.note);
        EXPECT_EQ(same.name, "Buoy 7");
        EXPECT_EQ(edited.name, "Buoy 8");
        EXPECT_TRUE(ReadState().IsProven());
    }
}

// A state as the program of before wrote it, which kept no times of the
// cloud's records: it agreed on the mark "Own" as it was when this device
// sent it, dated the sync's time less 0.1 s. The user moves the mark and
// syncs all from the cloud: the changes since the last sync come first;
// when they do not hold the mark, the cloud's record of it is still the
// one this device sent, and the move goes out over it; when they do,
// another device changed it, and the cloud's copy wins, named.
TEST_F(CloudSyncTest, AFullSyncAfterAStateWithoutCloudTimesTakesTheChangesSinceFirst)
{
    constexpr std::uint64_t kOwnId = 0x191;
    constexpr double kLast = kStart - 400;
    for (const bool changedElsewhere : { false, true }) {
        SCOPED_TRACE(changedElsewhere ? "changed elsewhere" : "as this device sent it");
        MarkManager().DeleteAll();
        DeleteSyncData();
        COverlayMark& own = AddMark("Own", kOwnId);
        own.modified = kStart - 500;
        ASSERT_TRUE(CreatePrivateFolder(SyncDataPath()));
        WriteFile(CCloudSync::StatePaths(kIdentity).state,
            Bytes()
                .U32(kObjectFileMagic)
                .Chunk(Bytes().U32(CSyncState::kFileTypeId))
                .Chunk(Bytes().F64(kLast).U32(1).U8(0).Put(kOwnId).F64(own.modified).U8(0).F64(0).U32(0))
                .data);
        own.name = "Own moved";
        own.Touch();
        ReplyLists sent;
        sent.marks = { { kOwnId, MarkRecord("Own", kOwnId, kLast - 0.1) } };
        ReplyLists elsewhere;
        elsewhere.marks = { { kOwnId, MarkRecord("Theirs", kOwnId, kStart - 50) } };
        reply = ReplyBytes(changedElsewhere ? elsewhere : ReplyLists {});
        // The fetch of everything, after the changes since.
        int posted = 0;
        whilePosted = [this, &posted, &sent, &elsewhere, changedElsewhere] {
            if (++posted == 2)
                reply = ReplyBytes(changedElsewhere ? elsewhere : sent);
        };
        const std::size_t first = server.RequestsFor(kServicePath).size();
        Sync(CCloudSync::kFullSyncFromCloud);
        const SentRequest changes = RequestAt(first);
        EXPECT_EQ(changes.mode, CCloudSync::kOrdinarySync);
        EXPECT_EQ(changes.previous, kLast);
        const SentRequest everything = RequestAt(first + 1);
        EXPECT_EQ(everything.mode, CCloudSync::kFullSyncFromCloud);
        EXPECT_EQ(everything.previous, 0.0);
        if (changedElsewhere) {
            EXPECT_EQ(server.RequestsFor(kServicePath).size(), first + 2);
            EXPECT_EQ(own.name, "Theirs");
            EXPECT_EQ(
                LastBox(), "Cloud Sync: Sync successful\n1 object received\nReplaced by the cloud's copy: Own moved");
        } else {
            EXPECT_EQ(LastRequest().markNames, std::vector<std::string> { "Own moved" });
            EXPECT_EQ(own.name, "Own moved");
            EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\n1 object sent");
        }
        whilePosted = nullptr;
    }
}

// A state that cannot be saved serves the next syncs of the program, until
// the sync data goes: then the next sync knows no last sync.
TEST_F(CloudSyncTest, AStateKeptInMemoryGoesWithTheSyncData)
{
    AddMark("Buoy 7").Touch();
    Sync();
    ASSERT_TRUE(std::filesystem::create_directory(CCloudSync::StatePaths(kIdentity).state + ".tmp"));
    SetClock(kStart + 10);
    AddMark("Reef").Touch();
    Sync();
    EXPECT_EQ(LastBox(),
        "Cloud Sync: Sync successful\n1 object sent\nThis device's record of this sync could not be saved: it is kept "
        "until the program ends");
    const double kept = LastRequest().syncTime;

    SetClock(kStart + 20);
    std::size_t first = server.RequestsFor(kServicePath).size();
    Sync();
    EXPECT_EQ(RequestAt(first).previous, kept) << "the state kept in memory";
    EXPECT_EQ(LastBox(), "Cloud Sync: Sync successful\nNo Changes") << "said once";

    DeleteSyncData();
    SetClock(kStart + 30);
    first = server.RequestsFor(kServicePath).size();
    Sync();
    EXPECT_EQ(RequestAt(first).previous, 0.0);
    EXPECT_TRUE(ReadState().IsProven());
}

// ---- Files ------------------------------------------------------------------------

TEST(CloudSyncFiles, AccountsWhoseSafeNamesMeetKeepStatesApart)
{
    const std::string north = "harbourmaster.north@marina-one.example";
    const std::string south = "harbourmaster.north@marina-two.example";
    const std::string northPath = CCloudSync::StatePaths(north).state;
    EXPECT_NE(northPath, CCloudSync::StatePaths(south).state);
    EXPECT_EQ(GetFileName(northPath).rfind("state.harbourmaster.northmarina.", 0), 0u);
    ASSERT_TRUE(CreatePrivateFolder(SyncDataPath()));
    for (const auto& [identity, time] : { std::pair { north, 100.0 }, std::pair { south, 200.0 } }) {
        CSyncState state;
        state.Complete(time, {});
        ASSERT_TRUE(state.Save(CCloudSync::StatePaths(identity).state));
    }
    EXPECT_EQ(ReadState(north).lastSyncTime, 100.0);
    EXPECT_EQ(ReadState(south).lastSyncTime, 200.0);
    EXPECT_EQ(ModeOf(SyncDataPath()), 0700);
    EXPECT_EQ(ModeOf(northPath), 0600);
    DeleteSyncData();
}

TEST(CloudSyncFiles, AtStartUpASyncFileLeftByACrashGoes)
{
    CreateDirectoryRecursive(SyncDataPath());
    WriteFile(CCloudSync::SyncFilePath(), "request with a password");
    WriteFile(CCloudSync::SyncFilePath() + ".tmp", "half a request");
    DeleteLeftoverSyncFile();
    EXPECT_FALSE(FileExists(CCloudSync::SyncFilePath()));
    EXPECT_FALSE(FileExists(CCloudSync::SyncFilePath() + ".tmp"));
    DeleteSyncData();
}

} // namespace
