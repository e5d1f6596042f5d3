/*
 * Calls the sync service directly, without a network, and compares its replies byte for byte with
 * ones built by the test helpers. A request carries an account's identity and credential, the
 * device's previous sync time P, its new sync time S and three lists of records; the reply holds
 * the kept records that this device has not yet seen. The service files one account per identity
 * in its account folder, and many tests rebuild the service on the same folder to see what
 * survives. Order matters within a test, since each accepted request changes what later ones are
 * answered.
 */
#include "standin/StandinSyncService.h"
#include "platform/FileSystem.h"
#include "tests/standin/SyncExchangeBytes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <sys/stat.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using ostrel::standin::LoopbackHttpServer;
using ostrel::standin::StandinSyncService;
using ostrel::test::Bytes;
using ostrel::test::ObjectForm;
using ostrel::test::SyncHeaderBytes;
using ostrel::test::SyncListsBytes;
using ostrel::test::SyncRecordBytes;
using ostrel::test::SyncReply;
using ostrel::test::SyncRequest;
using ostrel::test::TestHome;

namespace {

// The default header, which stands for one account with its right credential. Tests copy it and
// change single fields to get a refused or a second account.
const SyncHeaderBytes kSkipper;

SyncHeaderBytes Skipper(double previousSyncTime, double syncTime)
{
    SyncHeaderBytes header;
    header.previousSyncTime = previousSyncTime;
    header.syncTime = syncTime;
    return header;
}

std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// Keeps the permission bits along with the set-id and sticky bits, so 0700 means exactly that. A
// path that cannot be examined gives -1, which equals no mode.
int ModeOf(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    ListDirectory(folder, names);
    return names;
}

// A sign-in check as the program sends it.
QByteArray SignInCheck(const std::string& identity, const std::string& credential)
{
    // Unlike a sync request, the check has no chunks around it: a check value, then the identity
    // and the credential, each as text.
    return QByteArray::fromStdString(Bytes().I32(0x2097BE2C).Text(identity).Text(credential).data);
}

class StandinSync : public ::testing::Test {
protected:
    // A new service on the same folder, as after a restart of the program.
    void Restart()
    {
        // The old service is destroyed first; assigning alone would build the new one while the
        // old one still existed. What the new one knows can then come only from the folder.
        service.reset();
        service = std::make_unique<StandinSyncService>(server, folder);
    }

    LoopbackHttpServer::Response Post(const QByteArray& body) { return service->Answer(body); }

    // The reply to a request the service must accept.
    std::string Exchange(const SyncHeaderBytes& header, const SyncListsBytes& lists = {})
    {
        const LoopbackHttpServer::Response response = Post(SyncRequest(header, lists));
        // A wrong status is recorded but the body is still returned, so the caller's comparison
        // shows what came instead.
        EXPECT_EQ(response.status, 200);
        return Hex(response.body);
    }

    LoopbackHttpServer server;
    const std::string folder = TestHome() + "/store";
    // Must stay below server and folder: members are initialised in the order they are declared,
    // and this one uses both.
    std::unique_ptr<StandinSyncService> service = std::make_unique<StandinSyncService>(server, folder);
};

} // namespace

TEST_F(StandinSync, TheEmptyRequestOfTheTablesGetsTheEmptyReply)
{
    const QByteArray request = SyncRequest(kSkipper);
    // The 94 bytes are 4 for the magic, 73 (0x49) for the header chunk and 17 for the objects
    // chunk. A chunk's length counts its own 5 leading bytes, so 17 is those 5 and three counts of
    // 4 bytes, all zero.
    ASSERT_EQ(request.size(), 94);
    EXPECT_EQ(Hex(request.left(12)), "49 f2 ac 73 be 49 00 00 00 28 be 97");
    const LoopbackHttpServer::Response response = Post(request);
    EXPECT_EQ(response.status, 200);
    // Numbers are little-endian. The reply's check value is the request's plus one, 29 where the
    // request has 28, and the second chunk again holds three zero counts.
    EXPECT_EQ(Hex(response.body),
        "49 f2 ac 73 be 11 00 00 00 29 be 97 20 01 00 00 00 00 00 00 00 "
        "be 11 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(StandinSync, TheFirstCredentialRegistersAnAccountAndAnotherIsRefused)
{
    const SyncListsBytes reef { { { 11, ObjectForm("Reef") } } };
    // The account does not exist yet, so this request registers the credential and stores the reef
    // in one go.
    EXPECT_EQ(Exchange(kSkipper, reef), Hex(SyncReply()));

    SyncHeaderBytes intruder = kSkipper;
    intruder.credential = "battery staple";
    const SyncListsBytes wreck { { { 12, ObjectForm("Wreck") } } };
    // The second one differs from the right credential only by a trailing space, so trimming it
    // before the check would let it in. The last is empty.
    for (const std::string& credential :
        { std::string("battery staple"), std::string("correct horse "), std::string() }) {
        intruder.credential = credential;
        const LoopbackHttpServer::Response refused = Post(SyncRequest(intruder, wreck));
        EXPECT_EQ(refused.status, 403) << '"' << credential << '"';
        EXPECT_TRUE(refused.body.isEmpty()) << Hex(refused.body);
    }
    // The credential is the right one here; the empty identity alone must be enough for a refusal.
    SyncHeaderBytes nobody = kSkipper;
    nobody.identity.clear();
    EXPECT_EQ(Post(SyncRequest(nobody, wreck)).status, 403);

    // Nothing of the refused requests was kept; another account is apart.
    EXPECT_EQ(Exchange(Skipper(0, 1'750'000'100)), Hex(SyncReply(reef)));
    // The copy brings along the empty credential that the loop left in it, so the credential is
    // set again. It is one refused for the other account, which shows that credentials belong to
    // an identity.
    SyncHeaderBytes mate = intruder;
    mate.identity = "mate@example.org";
    mate.credential = "battery staple";
    EXPECT_EQ(Exchange(mate), Hex(SyncReply()));
    EXPECT_EQ(FilesIn(service->AccountFolder()).size(), 2u);
}

// The sign-in check registers an account it does not know, as a first
// sync does, and accepts or refuses a credential by the same rule.
TEST_F(StandinSync, TheSignInCheckAcceptsTheRegisteredCredentialAndRefusesAnother)
{
    struct Case {
        const char* what;
        QByteArray body;
        int status;
    };
    // The cases run in order on one service: the first registers the account that the others are
    // judged against. The wrong check value, 0x2097BE28, is the one a sync request carries.
    const Case cases[] = {
        { "the first credential", SignInCheck(kSkipper.identity, kSkipper.credential), 200 },
        { "the same again", SignInCheck(kSkipper.identity, kSkipper.credential), 200 },
        { "another credential", SignInCheck(kSkipper.identity, "battery staple"), 403 },
        { "no credential", SignInCheck(kSkipper.identity, ""), 403 },
        { "another check value", QByteArray::fromStdString(Bytes().I32(0x2097BE28).Text("a").Text("b").data), 400 },
        { "a byte after the check", SignInCheck(kSkipper.identity, kSkipper.credential) + '\0', 400 },
        { "cut short", SignInCheck(kSkipper.identity, kSkipper.credential).chopped(1), 400 },
    };
    for (const Case& c : cases) {
        const LoopbackHttpServer::Response response = service->AnswerSignIn(c.body);
        EXPECT_EQ(response.status, c.status) << c.what;
        // The accepted answer is only a check value, 0x2097BE2D, one more than the request's; any
        // other status has an empty body.
        EXPECT_EQ(Hex(response.body), c.status == 200 ? "2d be 97 20" : "") << c.what;
    }
    // One file after seven checks: the malformed check for the identity "a" registered nothing.
    EXPECT_EQ(FilesIn(service->AccountFolder()).size(), 1u);
    EXPECT_EQ(Exchange(kSkipper), Hex(SyncReply())) << "the account the check registered";
    SyncHeaderBytes intruder = kSkipper;
    intruder.credential = "battery staple";
    EXPECT_EQ(Post(SyncRequest(intruder)).status, 403);
}

// A check of an account that it leaves as it stands writes nothing: the
// account's file stays as it was, and the check is accepted even when no
// file could be written.
TEST_F(StandinSync, ASignInCheckOfAnUnchangedAccountWritesNothing)
{
    const QByteArray check = SignInCheck(kSkipper.identity, kSkipper.credential);
    ASSERT_EQ(service->AnswerSignIn(check).status, 200);
    const std::string path = service->AccountPath(kSkipper.identity);
    const std::string kept = ostrel::test::ReadFile(path);
    struct stat before { };
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // The first pass asks the service that has already accepted this check. The restart at the end
    // of the pass makes the second ask one that has to read the account from its file first.
    for (const char* when : { "accepted before", "after a restart" }) {
        SCOPED_TRACE(when);
        {
            // The limit stands only while the check is answered; the braces end it before the test
            // goes on.
            const ostrel::test::FileSizeLimit nothingWritten(0);
            EXPECT_EQ(service->AnswerSignIn(check).status, 200);
        }
        struct stat after { };
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        // A file written anew and renamed into place could hold the same bytes, but it would have
        // another inode.
        EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
        // Compared inside EXPECT_TRUE so that a failure does not print the binary file.
        EXPECT_TRUE(ostrel::test::ReadFile(path) == kept);
        Restart();
    }
    EXPECT_EQ(FilesIn(service->AccountFolder()).size(), 1u) << "no file left beside it";
}

TEST_F(StandinSync, AnswersTheRecordsKeptAfterPThatTheRequestDidNotBring)
{
    // Device A and device B of one account; the route's waypoints are
    // chunks inside its own, the tombstone's bytes are anything at all.
    const SyncRecordBytes buoy { 7, ObjectForm("Buoy 7") };
    const SyncRecordBytes buoyMoved { 7, ObjectForm("Buoy 7 moved") };
    // The sync id uses the top bit of its 64, so it would not survive a signed or shortened
    // reading unharmed.
    const SyncRecordBytes route { 0x8000'0000'0000'0002, ObjectForm("Harbour - Reef", 3) };
    // Has the route's sync id, so it takes the route's place in the account and is handed on like
    // any other record.
    const SyncRecordBytes routeTombstone { route.syncId,
        Bytes().Chunk(Bytes().Text("Harbour - Reef").U8(0xFF).U32(0).U8(190)).data };
    const SyncRecordBytes track { 3, ObjectForm("Sunday", 2) };

    struct Step {
        const char* what;
        double previousSyncTime;
        double syncTime;
        SyncListsBytes sent;
        SyncListsBytes answered;
    };
    // Each row builds on the ones before. A stores two records at S 100; B, with P 0, gets both
    // but not the track it brings itself. A then comes with P 100 and gets only the track. In the
    // fourth row A announces P 0 again and gets everything except the mark it has just sent, and
    // B, whose P is 150, receives that moved mark in the fifth.
    const Step steps[] = {
        { "A sends a mark and a route", 0, 100, { { buoy }, { route }, {} }, {} },
        { "B sends a track and gets the rest", 0, 150, { {}, {}, { track } }, { { buoy }, { route }, {} } },
        { "A gets only what came after its P", 100, 200, {}, { {}, {}, { track } } },
        { "A sends the mark again and gets all but it", 0, 250, { { buoyMoved } }, { {}, { route }, { track } } },
        { "B deletes the route and gets the moved mark", 150, 300, { {}, { routeTombstone }, {} }, { { buoyMoved } } },
        { "A gets the tombstone as it came", 250, 350, {}, { {}, { routeTombstone }, {} } },
        { "B has nothing new", 300, 400, {}, {} },
    };
    for (const Step& step : steps)
        EXPECT_EQ(Exchange(Skipper(step.previousSyncTime, step.syncTime), step.sent), Hex(SyncReply(step.answered)))
            << step.what;

    // A full sync from the cloud announces P 0 and gets everything.
    SyncHeaderBytes full = Skipper(0, 500);
    // Nothing is sent this time, so nothing is held back. The route arrives as its tombstone:
    // deleted records stay part of a full answer.
    full.mode = 2;
    EXPECT_EQ(Exchange(full), Hex(SyncReply({ { buoyMoved }, { routeTombstone }, { track } })));
}

// Each device sends its own clock's times; the service never compares one
// device's with the other's.
TEST(StandinSyncClocks, DevicesWhoseClocksDifferGetEachOthersChanges)
{
    const SyncRecordBytes fromA { 21, ObjectForm("Buoy of A") };
    const SyncRecordBytes fromB { 22, ObjectForm("Buoy of B") };
    // Offsets in both directions, large, small and none. Each has a folder of its own, so no
    // account carries over from one to the next.
    for (const double aheadOfB : { 900.0, -900.0, 3.0, -3.0, 0.0 }) {
        SCOPED_TRACE("A ahead of B by " + std::to_string(aheadOfB) + " s");
        LoopbackHttpServer server;
        StandinSyncService service(server, TestHome() + "/clocks" + std::to_string(aheadOfB));
        const double a = 1'750'000'000 + aheadOfB;
        const double b = 1'750'000'000;
        struct Step {
            double previousSyncTime;
            double syncTime;
            SyncListsBytes sent;
            SyncListsBytes answered;
        };
        // Comparing times between devices would fail here. With A 900 s behind, its mark comes at
        // b - 898, before B's P of b + 1, and would look old to B. With A 900 s ahead, its P is b
        // + 902, later than B's mark at b + 4, and that mark would be missed. Each P must instead
        // be matched to the answer given for it.
        const Step steps[] = {
            { 0, b + 1, {}, {} }, // B's first sync
            { 0, a + 2, { { fromA } }, {} }, // A's first, with its mark
            { b + 1, b + 3, {}, { { fromA } } }, // B gets A's mark
            { b + 3, b + 4, { { fromB } }, {} }, // B sends its own
            { a + 2, a + 5, {}, { { fromB } } }, // A gets B's mark
            { a + 5, a + 6, {}, {} },
            { b + 4, b + 7, {}, {} },
        };
        for (const Step& step : steps) {
            const LoopbackHttpServer::Response response
                = service.Answer(SyncRequest(Skipper(step.previousSyncTime, step.syncTime), step.sent));
            EXPECT_EQ(response.status, 200);
            // The message gives times relative to B's clock, which are easier to read than the
            // full seconds.
            EXPECT_EQ(Hex(response.body), Hex(SyncReply(step.answered)))
                << "P " << step.previousSyncTime - b << ", S " << step.syncTime - b;
        }
    }
}

TEST_F(StandinSync, ARestartKeepsWhereEachDeviceWasAnswered)
{
    const SyncRecordBytes reef { 11, ObjectForm("Reef") };
    const SyncRecordBytes wreck { 12, ObjectForm("Wreck") };
    // The second device's clock is far behind: it syncs after this one, yet its S is 100 against
    // 500 here. The wreck is stored after both.
    EXPECT_EQ(Exchange(Skipper(0, 500), { { reef } }), Hex(SyncReply()));
    EXPECT_EQ(Exchange(Skipper(0, 100)), Hex(SyncReply({ { reef } })));
    EXPECT_EQ(Exchange(Skipper(500, 510), { { wreck } }), Hex(SyncReply()));
    Restart();
    // The P of 100 stands for the second answer, which already held the reef, so only the wreck is
    // new. Comparing times would return the reef again, as it was sent at 500.
    EXPECT_EQ(Exchange(Skipper(100, 110)), Hex(SyncReply({ { wreck } })));
    // The wreck came in the very request that was answered at 510, so this device has nothing to
    // get.
    EXPECT_EQ(Exchange(Skipper(510, 520)), Hex(SyncReply()));
    EXPECT_EQ(Exchange(Skipper(777, 780)), Hex(SyncReply({ { reef, wreck } }))) << "an unknown P gets everything";
}

TEST_F(StandinSync, AccountsAreKeptPrivateWithASaltedSlowHash)
{
    SyncHeaderBytes mate = kSkipper;
    mate.identity = "mate@example.org";
    // Both accounts have the same credential, so only a salt can make their stored hashes differ.
    Exchange(kSkipper);
    Exchange(mate);
    EXPECT_EQ(ModeOf(service->AccountFolder()), 0700);
    std::vector<std::string> hashes;
    for (const std::string& identity : { kSkipper.identity, mate.identity }) {
        const std::string path = service->AccountPath(identity);
        EXPECT_EQ(ModeOf(path), 0600) << path;
        const std::string bytes = ostrel::test::ReadFile(path);
        // The bare hash of the credential, which must not appear in the file any more than the
        // credential itself.
        const QByteArray plainHash
            = QCryptographicHash::hash(QByteArray::fromStdString(kSkipper.credential), QCryptographicHash::Sha256);
        EXPECT_EQ(bytes.find(kSkipper.credential), std::string::npos);
        EXPECT_EQ(bytes.find(plainHash.toHex().toStdString()), std::string::npos);
        const std::size_t scheme = bytes.find("pbkdf2-sha256$100000$");
        ASSERT_NE(scheme, std::string::npos) << path;
        // The stored text ends at the first zero byte after it; the slice runs from the scheme's
        // name up to there.
        hashes.push_back(bytes.substr(scheme, bytes.find('\0', scheme) - scheme));
    }
    EXPECT_NE(hashes[0].substr(22), hashes[1].substr(22)) << "one credential, two salts";

    // A folder that had been opened to all is narrowed again.
    ASSERT_EQ(chmod(service->AccountFolder().c_str(), 0755), 0);
    Restart();
    // The mode is looked at after both a restart and a request, so the test leaves open which of
    // the two narrows the folder.
    Exchange(Skipper(0, 1'750'000'100));
    EXPECT_EQ(ModeOf(service->AccountFolder()), 0700);
}

TEST_F(StandinSync, AnAccountOfTheOldFormSignsInAndIsKeptAgainSalted)
{
    // The old file: the bare SHA-256 of the credential, one record, no
    // answered points.
    const SyncRecordBytes reef { 11, ObjectForm("Reef") };
    const std::string oldHash
        = QCryptographicHash::hash(QByteArray::fromStdString(kSkipper.credential), QCryptographicHash::Sha256)
              .toHex()
              .toStdString();
    Bytes record;
    // The chain ends in the string it has built, and the form's bytes are added to that directly
    // after their length.
    record.Put(reef.syncId).U32(0).F64(1'700'000'000).U32(static_cast<std::uint32_t>(reef.form.size())).data
        += reef.form;
    // Ends after its one record. The file built by hand in the sync time test below goes on with a
    // count of answered points, which this older form lacks.
    const Bytes account = Bytes().Text(kSkipper.identity).Text(oldHash).U32(1).Chunk(record);
    // No request has reached the service yet, so the folder is made here before the file can be
    // put into it.
    ASSERT_TRUE(CreateDirectoryRecursive(service->AccountFolder()));
    const std::string path = service->AccountPath(kSkipper.identity);
    ostrel::test::WriteFile(path, ostrel::test::ObjectFileBytes(0x5C1D5E75, account));

    SyncHeaderBytes intruder = kSkipper;
    intruder.credential = "battery staple";
    EXPECT_EQ(Post(SyncRequest(intruder)).status, 403);
    EXPECT_NE(ostrel::test::ReadFile(path).find(oldHash), std::string::npos) << "refused: nothing changed";

    // P equals the time stored with the reef, yet the reef is returned: the old file names no
    // answered points, so this P is unknown and gets everything. The accepted credential also
    // causes the file to be written anew.
    EXPECT_EQ(Exchange(Skipper(1'700'000'000, 1'750'000'000)), Hex(SyncReply({ { reef } })));
    const std::string converted = ostrel::test::ReadFile(path);
    EXPECT_EQ(converted.find(oldHash), std::string::npos);
    EXPECT_NE(converted.find("pbkdf2-sha256$"), std::string::npos);
    EXPECT_EQ(ModeOf(path), 0600);
    Restart();
    EXPECT_EQ(Post(SyncRequest(intruder)).status, 403);
    // The answer given at 1'750'000'000 is now on record, even after the restart, so the same
    // device gets nothing more.
    EXPECT_EQ(Exchange(Skipper(1'750'000'000, 1'750'000'100)), Hex(SyncReply()));
}

TEST_F(StandinSync, ARestartKeepsTheAccountsRecordsAndCredential)
{
    // Puts records in all three lists, two of them in the first, so that a mix-up of lists or of
    // the order within one would show.
    const SyncListsBytes sent { { { 1, ObjectForm("Buoy 7") }, { 2, ObjectForm("Reef") } },
        { { 3, ObjectForm("Out", 2) } }, { { 4, ObjectForm("Sunday", 1) } } };
    EXPECT_EQ(Exchange(kSkipper, sent), Hex(SyncReply()));
    Restart();
    EXPECT_EQ(Exchange(Skipper(0, 1'750'000'100)), Hex(SyncReply(sent)));
    SyncHeaderBytes intruder = kSkipper;
    intruder.credential = "battery staple";
    EXPECT_EQ(Post(SyncRequest(intruder)).status, 403);

    const std::vector<std::string> files = FilesIn(service->AccountFolder());
    ASSERT_EQ(files.size(), 1u);
    // The file found in the folder must be the one AccountPath names, as other tests read and
    // write accounts through that path.
    EXPECT_EQ(service->AccountFolder() + "/" + files[0], service->AccountPath(kSkipper.identity));
}

TEST_F(StandinSync, AMalformedRequestGets400AndChangesNothing)
{
    // Each garbled request that still reads checks the credential: hashed
    // quickly, so that the case stays short on a busy machine.
    service = std::make_unique<StandinSyncService>(server, folder, StandinSyncService::kQuickHashIterations);
    const QByteArray whole = SyncRequest(kSkipper,
        { { { 1, ObjectForm("Buoy 7") } }, { { 2, ObjectForm("Out", 2) } }, { { 3, ObjectForm("Sunday", 1) } } });
    // Tries each shorter length from the empty body up to one byte less than the whole. None of
    // these prefixes may pass as a smaller valid request.
    for (qsizetype size = 0; size < whole.size(); ++size)
        EXPECT_EQ(Post(whole.left(size)).status, 400) << "cut at " << size;

    const auto request = [](const Bytes& header, const Bytes& objects) {
        return QByteArray::fromStdString(Bytes().U32(0x73ACF249).Chunk(header).Chunk(objects).data);
    };
    const Bytes header = ostrel::test::SyncRequestHeader(kSkipper);
    const Bytes noObjects = Bytes().U32(0).U32(0).U32(0);
    // The identity's length is written separately from its bytes: 7 is followed by "skipper",
    // while any other length has no bytes of its own behind it, so 0xFFFFFFFF reaches far past the
    // end.
    const auto headerWith
        = [](std::uint32_t check, std::uint32_t fixed, std::uint32_t identityLength, std::uint32_t mode) {
              return Bytes()
                  .U32(check)
                  .U32(fixed)
                  .U32(identityLength)
                  .Raw("skipper", identityLength == 7 ? 7 : 0)
                  .Text("correct horse")
                  .F64(0)
                  .F64(1)
                  .U32(mode);
          };
    // One record in the first list and two empty lists. The form goes in as it is, so a case can
    // pass a broken chunk.
    const auto oneMark = [](std::uint64_t syncId, const std::string& form) {
        return Bytes().U32(1).Put(syncId).Raw(form.data(), form.size()).U32(0).U32(0);
    };
    struct Case {
        const char* what;
        QByteArray body;
    };
    // Each case departs from a valid request in one place. A chunk starts with 0xBE and a 4-byte
    // length that includes these 5 bytes, so a length of 4 is impossible, and \x40 claims 64 bytes
    // where only 5 belong to the form. Cutting 4 bytes off the header removes just its mode.
    const Case cases[] = {
        { "another magic", QByteArray(whole).replace(0, 1, "\x48") },
        { "the reply's check", request(headerWith(0x2097BE29, 1, 7, 0), noObjects) },
        { "fixed value 2", request(headerWith(0x2097BE28, 2, 7, 0), noObjects) },
        { "mode 1", request(headerWith(0x2097BE28, 1, 7, 1), noObjects) },
        { "an identity longer than the bytes", request(headerWith(0x2097BE28, 1, 0xFFFFFFFF, 0), noObjects) },
        { "a header without its mode", request(Bytes().Raw(header.data.data(), header.data.size() - 4), noObjects) },
        { "no objects chunk", QByteArray::fromStdString(Bytes().U32(0x73ACF249).Chunk(header).data) },
        { "a byte after the objects chunk", request(header, noObjects) + '\0' },
        { "a chunk of length 4", QByteArray::fromStdString(Bytes().U32(0x73ACF249).U8(190).U32(4).data) },
        { "sync id 0", request(header, oneMark(0, ObjectForm("Buoy 7"))) },
        { "a form that is no chunk", request(header, oneMark(1, std::string("\xbd\x09\0\0\0Buoy", 9))) },
        { "a form of length 4", request(header, oneMark(1, std::string("\xbe\x04\0\0\0", 5))) },
        { "a form longer than the objects chunk", request(header, oneMark(1, std::string("\xbe\x40\0\0\0", 5))) },
        { "a count of 4,294,967,295", request(header, Bytes().U32(0xFFFFFFFF).U32(0).U32(0)) },
        { "two lists", request(header, Bytes().U32(0).U32(0)) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Post(c.body).status, 400) << c.what << ": " << Hex(c.body);

    // Several of these requests had a sound header with a new credential; an account must not be
    // registered before the whole request has been read.
    EXPECT_TRUE(FilesIn(service->AccountFolder()).empty());

    // Bytes a chunk holds after the fields are passed over, as the chunk
    // reader does.
    EXPECT_EQ(Post(request(Bytes().Raw(header).U32(77), Bytes().Raw(noObjects).U32(77))).status, 200);

    // Garbled bytes are answered somehow, never read past their end.
    for (qsizetype at = 0; at < whole.size(); ++at) {
        QByteArray garbled = whole;
        // The exclusive or with a value other than 0 changes each byte for certain; 0x49, for
        // example, becomes 0x13. A hit in a form's text or in the identity can still give a valid
        // request, and one in the credential gives 403, so three statuses are allowed.
        garbled[at] = static_cast<char>(garbled[at] ^ 0x5A);
        const int status = Post(garbled).status;
        EXPECT_TRUE(status == 200 || status == 400 || status == 403) << "byte " << at << ": " << status;
    }
}

// A sync time or previous sync time that is no time gets 400 and changes
// nothing of the account: a new device still gets every record. An account
// file that holds such a time is one that cannot be read.
TEST_F(StandinSync, ASyncTimeThatIsNoTimeGets400AndChangesNothing)
{
    const SyncRecordBytes reef { 11, ObjectForm("Reef") };
    EXPECT_EQ(Exchange(Skipper(0, 100), { { reef } }), Hex(SyncReply()));
    const std::string path = service->AccountPath(kSkipper.identity);
    const std::string kept = ostrel::test::ReadFile(path);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double previousSyncTime;
        double syncTime;
    };
    // The rows for S use the P of 100 that was answered above, and the rows for P have an ordinary
    // S, so just one time is at fault in each.
    const Case cases[] = {
        { "S not a number", 100, nan },
        { "S infinite", 100, infinity },
        { "S minus infinity", 100, -infinity },
        { "S negative", 100, -1 },
        { "P not a number", nan, 200 },
        { "P infinite", infinity, 200 },
        { "P negative", -100, 200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The request also brings a wreck, so a record stored before the times were checked would
        // change the file.
        EXPECT_EQ(
            Post(SyncRequest(Skipper(c.previousSyncTime, c.syncTime), { { { 12, ObjectForm("Wreck") } } })).status,
            400);
        EXPECT_TRUE(ostrel::test::ReadFile(path) == kept);
    }
    Restart();
    // Only the reef comes back, which shows that the refused wrecks are not on disk either after
    // seven tries.
    EXPECT_EQ(Exchange(Skipper(0, 300)), Hex(SyncReply({ { reef } }))) << "a new device";

    // The file of one answered point at a time that is no time.
    Bytes record;
    record.Put(reef.syncId).U32(0).F64(100).U32(static_cast<std::uint32_t>(reef.form.size())).data += reef.form;
    // After the record comes a count of one answered point, made of a time and a 64-bit number.
    // The time is the only thing wrong with this file.
    const Bytes account = Bytes()
                              .Text(kSkipper.identity)
                              .Text("pbkdf2-sha256$1$00$00")
                              .U32(1)
                              .Chunk(record)
                              .U32(1)
                              .F64(nan)
                              .Put(std::uint64_t { 1 });
    const std::string unreadable = ostrel::test::ObjectFileBytes(0x5C1D5E75, account);
    ostrel::test::WriteFile(path, unreadable);
    Restart();
    // The answer is 500 and not 403: a file that cannot be read is told apart from a credential
    // that does not match, and it is not replaced by a new account.
    EXPECT_EQ(Post(SyncRequest(Skipper(0, 400))).status, 500);
    EXPECT_TRUE(ostrel::test::ReadFile(path) == unreadable);
}

TEST_F(StandinSync, AnAccountFileThatCannotBeReadOrWrittenGets500AndKeepsWhatWasThere)
{
    const SyncListsBytes reef { { { 11, ObjectForm("Reef") } } };
    const std::string path = service->AccountPath(kSkipper.identity);
    ASSERT_TRUE(CreateDirectoryRecursive(service->AccountFolder()));
    ostrel::test::WriteFile(path, "not an account");
    // With no readable account the service could take the identity for a new one; it must not, or
    // the request would overwrite what the file holds.
    EXPECT_EQ(Post(SyncRequest(kSkipper, reef)).status, 500);
    EXPECT_EQ(ostrel::test::ReadFile(path), "not an account");

    // A file where the folder belongs: the request is not kept, nor the
    // credential it would have registered.
    ASSERT_TRUE(DeleteRecursive(service->AccountFolder()));
    // An ordinary file now has the folder's name, so neither the folder nor an account in it can
    // be created.
    ostrel::test::WriteFile(service->AccountFolder(), "");
    EXPECT_EQ(Post(SyncRequest(kSkipper, reef)).status, 500);
    ASSERT_TRUE(DeleteRecursive(service->AccountFolder()));
    SyncHeaderBytes other = Skipper(0, 1'750'000'100);
    other.credential = "battery staple";
    // A different credential is accepted with an empty reply. Had the failed request left its
    // credential in memory, this would be 403; had it left the reef, the reply would contain it.
    EXPECT_EQ(Exchange(other), Hex(SyncReply()));
}
