/*
 * Checks that processes started with the same key agree on one primary, and that the others reach
 * it over a local socket. The first tests work on block names and on the raw bytes of the shared
 * block; the later ones start guards in this process, in child processes or in both. A child
 * reports its role on standard output, its success in its exit code and its diagnostics on
 * standard error, and the tests compare these. Where the primary lives in this process, it answers
 * only while the event loop runs, so waits for children go through WaitUntil. Tests that need a
 * damaged or outdated block write to the shared memory directly, and one speaks the socket
 * protocol byte by byte.
 */
#include "app/SingleApplication.h"
#include "tests/support/TestEnvironment.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSharedMemory>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using ostrel::test::WaitUntil;

// The child program starts from the same two flags. This process and the child are different
// executables, so without kIgnoreProgramPath they would compute different block names and never
// meet.
constexpr std::uint32_t kOptions = SingleInstance::kPerUser | SingleInstance::kIgnoreProgramPath;

// A key no other test process uses, so that every test has blocks of its own.
QString UniqueKey(const char* name)
{
    // The process id separates test processes running side by side, the counter separates calls
    // within one. The third call in process 812 with "killed" gives "killed-812-3".
    static int counter = 0;
    return QStringLiteral("%1-%2-%3").arg(QLatin1String(name)).arg(getpid()).arg(++counter);
}

// Holds what a finished child left behind. The output is trimmed, so the child's "secondary 1\n"
// compares equal to "secondary 1"; the errors are kept as written.
struct ChildResult {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Takes the process from the caller, so that a slot running during the wait can ask for the
// child's process id. The result is read after the child has ended, when both output channels are
// complete.
ChildResult RunChild(QProcess& child, const QStringList& arguments)
{
    child.start(QStringLiteral(OSTREL_SINGLE_INSTANCE_CHILD), arguments);
    // The event loop runs meanwhile, so that this process answers as primary.
    EXPECT_TRUE(WaitUntil([&] { return child.state() == QProcess::NotRunning; }));
    return { child.exitCode(), QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
        QString::fromUtf8(child.readAllStandardError()) };
}

ChildResult RunChild(const QStringList& arguments)
{
    QProcess child;
    return RunChild(child, arguments);
}

// Waits without running the event loop, as a primary busy with a message
// does, until the child process has ended (collected or not).
bool EndsWhileBusy(qint64 processId)
{
    // Sleeps in 5 ms steps instead of spinning the event loop; running the loop here would let the
    // primary answer and defeat the purpose.
    QElapsedTimer waited;
    waited.start();
    for (const int limit = ostrel::test::WaitLimitMs(); waited.elapsed() < limit; QThread::msleep(5)) {
        // Zeroed on each round: with WNOHANG, waitid also returns 0 when the child is still
        // running, and only si_pid tells the two apart.
        siginfo_t info {};
        // WNOWAIT leaves the ended child for QProcess to collect, so its exit code is not lost.
        // ECHILD means that it has already been collected, which counts as ended too; other errors
        // count as failure.
        if (waitid(P_PID, static_cast<id_t>(processId), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return errno == ECHILD;
        if (info.si_pid == processId)
            return true;
    }
    return false;
}

struct Received {
    quint32 instanceId;
    QByteArray message;
};

// Collects the guard's messages in the order they arrive. The returned vector belongs to the
// guard's lifetime: it is deleted on the guard's destroyed signal, so callers must neither delete
// it nor read it after the guard is gone.
std::vector<Received>* RecordMessages(SingleApplicationPrivate& guard)
{
    auto* received = new std::vector<Received>;
    QObject::connect(
        &guard, &SingleApplicationPrivate::receivedMessage, &guard, [received](quint32 id, const QByteArray& message) {
            received->push_back({ id, message });
        });
    QObject::connect(&guard, &QObject::destroyed, [received] { delete received; });
    return received;
}

// The starting point for the block name cases, each of which changes a single field of it.
SingleInstance::Identity SomeIdentity()
{
    SingleInstance::Identity identity;
    identity.applicationName = QStringLiteral("ostrel");
    identity.version = QStringLiteral("1.2.1");
    identity.programPath = QStringLiteral("/usr/bin/ostrel");
    identity.userName = QStringLiteral("skipper");
    identity.applicationData = QStringList { QStringLiteral("default") };
    return identity;
}

TEST(SingleInstanceBlockName, NamesOneBlockPerUserProfileVersionAndProgramAsTheOptionsSay)
{
    const SingleInstance::Identity base = SomeIdentity();
    const QString baseName = SingleInstance::BlockName(base, SingleInstance::kPerUser);
    // The name doubles as the name of a socket file in the temporary directory, as SocketFile
    // shows, where a slash would turn it into a path through other directories.
    EXPECT_EQ(baseName.size(), 44);
    EXPECT_FALSE(baseName.contains(QLatin1Char('/')));

    // The flag sameBlock says whether the changed identity must still lead to the same name. The
    // lambdas capture nothing, which is what lets them convert to the plain function pointer.
    struct Case {
        const char* change;
        void (*apply)(SingleInstance::Identity&);
        std::uint32_t options;
        bool sameBlock;
    };
    // A field left out by the options must not affect the name, while a field that counts must.
    // The last row has the path count and still expects the same name, since upper and lower case
    // are not told apart there.
    const Case cases[] = {
        { "another user", [](auto& i) { i.userName = QStringLiteral("crew"); }, SingleInstance::kPerUser, false },
        { "another user, not per user", [](auto& i) { i.userName = QStringLiteral("crew"); }, 0, true },
        { "another profile", [](auto& i) { i.applicationData = QStringList { QStringLiteral("hike") }; },
            SingleInstance::kPerUser, false },
        { "another version", [](auto& i) { i.version = QStringLiteral("1.3.0"); }, SingleInstance::kPerUser, false },
        { "another version, ignored", [](auto& i) { i.version = QStringLiteral("1.3.0"); },
            SingleInstance::kPerUser | SingleInstance::kIgnoreVersion, true },
        { "another path", [](auto& i) { i.programPath = QStringLiteral("/opt/ostrel"); }, SingleInstance::kPerUser,
            false },
        { "another path, ignored", [](auto& i) { i.programPath = QStringLiteral("/opt/ostrel"); },
            SingleInstance::kPerUser | SingleInstance::kIgnoreProgramPath, true },
        { "the path in capitals", [](auto& i) { i.programPath = QStringLiteral("/USR/BIN/OSTREL"); },
            SingleInstance::kPerUser, true },
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the changes from adding up. Both names below are built
        // with the same options, so a difference can only come from the changed field.
        SingleInstance::Identity changed = base;
        c.apply(changed);
        EXPECT_EQ(
            SingleInstance::BlockName(changed, c.options) == SingleInstance::BlockName(base, c.options), c.sameBlock)
            << c.change;
    }
}

TEST(SingleInstanceBlock, KeepsItsChecksumAndCutsLongUserNames)
{
    unsigned char bytes[SingleInstanceBlock::kSize];
    // Filler that was never initialised as a block has to fail the checksum, or a guard would take
    // garbage for a primary.
    std::memset(bytes, 0xA5, sizeof bytes);
    SingleInstanceBlock block(bytes);
    EXPECT_FALSE(block.IsValid());
    block.Initialise();
    EXPECT_TRUE(block.IsValid());
    EXPECT_FALSE(block.HasPrimary());
    EXPECT_EQ(block.PrimaryProcessId(), -1);

    // The 200-byte name exceeds the field and is cut to 119 bytes. The checksum must follow the
    // change, as the next check shows.
    block.SetPrimary(4321, 98765, QByteArray(200, 'u'));
    EXPECT_TRUE(block.IsValid());
    EXPECT_EQ(block.PrimaryUserName(), QByteArray(119, 'u'));
    EXPECT_EQ(block.PrimaryStartTime(), 98765u);
    // AddSecondary returns the count after adding, which serves as the new secondary's number, so
    // numbering starts at 1 and 0 is left to the primary.
    EXPECT_EQ(block.AddSecondary(), 1u);
    EXPECT_EQ(block.AddSecondary(), 2u);
    // Clearing removes the primary's data but keeps the count at 2, so numbers already given to
    // secondaries are not handed out again by this block.
    block.ClearPrimary();
    EXPECT_TRUE(block.IsValid());
    EXPECT_EQ(block.PrimaryStartTime(), 0u);
    EXPECT_EQ(block.SecondaryCount(), 2u) << "the count only grows";

    // Byte 100 lies within the 144 bytes the checksum covers, so flipping a single bit there is
    // enough to make the block invalid.
    bytes[100] ^= 1;
    EXPECT_FALSE(block.IsValid());
}

TEST(SingleInstanceBlock, ReadsABlockOfAnOlderBuildAsOneWithoutStartTime)
{
    // Older builds wrote the user name into bytes 16 to 143, cut to 127.
    for (const QByteArray& userName : { QByteArray("skipper"), QByteArray(127, 'u') }) {
        // Builds the block by hand, since SetPrimary would write the current layout. Byte 0 marks
        // that there is a primary and the process id takes bytes 8 to 15.
        unsigned char bytes[SingleInstanceBlock::kSize] = {};
        bytes[0] = 1;
        const std::int64_t processId = 4321;
        std::memcpy(bytes + 8, &processId, sizeof processId);
        // The 127-byte name fills bytes 16 to 142 and leaves byte 143 zero. Letters that far into
        // the field must not be mistaken for a start time.
        std::memcpy(bytes + 16, userName.constData(), static_cast<std::size_t>(userName.size()));
        // The checksum is taken over bytes 0 to 143 after they are all set, then stored directly
        // behind them in bytes 144 and 145.
        const std::uint16_t checksum = qChecksum(QByteArrayView(reinterpret_cast<const char*>(bytes), 144));
        std::memcpy(bytes + 144, &checksum, sizeof checksum);

        const SingleInstanceBlock block(bytes);
        EXPECT_TRUE(block.IsValid());
        EXPECT_TRUE(block.HasPrimary());
        EXPECT_EQ(block.PrimaryProcessId(), 4321);
        EXPECT_EQ(block.PrimaryStartTime(), 0u) << userName.size() << "-byte user name";
    }
}

TEST(SingleInstanceGuard, SecondariesHandTheirWordsOverWholeAndAreNumberedInTurn)
{
    const QString key = UniqueKey("handover");
    // The key is new, so this guard is the first to claim the block and becomes the primary; the
    // children started below with the same key find it there.
    SingleApplicationPrivate primary(true, kOptions, 1000, key);
    ASSERT_TRUE(primary.IsPrimary());
    EXPECT_EQ(primary.InstanceId(), 0u);
    EXPECT_FALSE(primary.SendToPrimary("nothing", 100)) << "the primary sends nothing";
    const auto* received = RecordMessages(primary);
    int started = 0;
    QObject::connect(&primary, &SingleApplicationPrivate::instanceStarted, [&] { ++started; });

    // A space and letters outside ASCII check that words survive unchanged. The child joins them
    // with a null character, which no command-line argument can contain, so splitting on it below
    // restores the list exactly.
    const QStringList words { QStringLiteral("a.gpx"), QStringLiteral("b c.gpx"), QStringLiteral("Ålesund ø.gpx") };
    const ChildResult first = RunChild(QStringList { key, QStringLiteral("--send") } + words);
    EXPECT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_EQ(first.output, "secondary 1");
    const ChildResult second = RunChild({ key, QStringLiteral("--send"), QStringLiteral("c.gpx") });
    EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_EQ(second.output, "secondary 2");

    ASSERT_EQ(received->size(), 2u);
    EXPECT_EQ((*received)[0].instanceId, 1u);
    EXPECT_EQ(QString::fromUtf8((*received)[0].message).split(QChar(u'\0')), words);
    EXPECT_EQ((*received)[1].instanceId, 2u);
    EXPECT_EQ((*received)[1].message, "c.gpx");
    EXPECT_EQ(started, 0) << "secondaries announce themselves only when asked to";
}

// The slot blocks the primary's event loop until the child has exited. If the acknowledgement were
// sent only after the slot returned, the child would still be waiting for it, EndsWhileBusy would
// reach its limit and the test would fail.
TEST(SingleInstanceGuard, ASecondaryIsToldItsMessageArrivedWhileThePrimaryIsStillHandlingIt)
{
    const QString key = UniqueKey("slow");
    SingleApplicationPrivate primary(true, kOptions, 1000, key);
    ASSERT_TRUE(primary.IsPrimary());
    int handled = 0;
    // Declared here rather than inside RunChild because the slot needs the process id while the
    // child is running.
    QProcess child;
    // Until the child has ended, told that its message arrived.
    QObject::connect(&primary, &SingleApplicationPrivate::receivedMessage, [&] {
        EXPECT_TRUE(EndsWhileBusy(child.processId()));
        ++handled;
    });

    const ChildResult sent = RunChild(child, { key, QStringLiteral("--send"), QStringLiteral("large.gpx") });
    EXPECT_EQ(sent.exitCode, 0) << "the message was taken: " << sent.errors.toStdString();
    EXPECT_EQ(handled, 1);
}

TEST(SingleInstanceGuard, AnnouncesNewInstancesWhenAskedAndEndsThoseNotAllowedAsSecondaries)
{
    const QString key = UniqueKey("announce");
    SingleApplicationPrivate primary(true, kOptions | SingleInstance::kNotifySecondaryStart, 1000, key);
    ASSERT_TRUE(primary.IsPrimary());
    int started = 0;
    QObject::connect(&primary, &SingleApplicationPrivate::instanceStarted, [&] { ++started; });

    EXPECT_EQ(RunChild({ key, QStringLiteral("--notify") }).output, "secondary 1");
    // The announcement may be handled after the child has ended, so the count is awaited rather
    // than read at once.
    EXPECT_TRUE(WaitUntil([&] { return started == 1; }));
    // The guard's constructor ends this child itself, with exit code 0 and before the line that
    // prints its role. The primary is still told about the attempt, which brings the count to 2.
    const ChildResult refused = RunChild({ key, QStringLiteral("--notify"), QStringLiteral("--no-secondary") });
    EXPECT_EQ(refused.exitCode, 0);
    EXPECT_EQ(refused.output, "") << "it ends before it reports";
    EXPECT_TRUE(WaitUntil([&] { return started == 2; }));
}

TEST(SingleInstanceGuard, TheNextStartAfterAKilledPrimaryBecomesThePrimary)
{
    const QString key = UniqueKey("killed");
    QProcess primary;
    primary.start(QStringLiteral(OSTREL_SINGLE_INSTANCE_CHILD), { key, QStringLiteral("--serve") });
    // The child prints its role once its guard is set up, so this line also proves that it holds
    // the block before the next child starts.
    ASSERT_TRUE(WaitUntil([&] { return primary.canReadLine(); }));
    ASSERT_EQ(primary.readLine().trimmed(), "primary");
    EXPECT_EQ(RunChild({ key }).output, "secondary 1");

    // SIGKILL runs no destructor, so the block goes on naming a process that no longer exists.
    // Waiting for the end afterwards also collects the process, unlike in the next test.
    kill(static_cast<pid_t>(primary.processId()), SIGKILL);
    ASSERT_TRUE(primary.waitForFinished(ostrel::test::WaitLimitMs()));

    const ChildResult next = RunChild({ key });
    EXPECT_EQ(next.output, "primary");
    EXPECT_TRUE(next.errors.contains(QLatin1String("has gone")))
        << "the block outlived the killed primary: " << next.errors.toStdString();
    EXPECT_EQ(RunChild({ key }).output, "primary") << "a primary that ended cleanly leaves no primary behind";
}

// A primary killed whose parent has not collected it yet (as a parent busy
// elsewhere leaves it) has gone as well: the next start is the primary at
// once instead of handing its words to no one.
TEST(SingleInstanceGuard, APrimaryKilledButNotYetCollectedByItsParentHasGone)
{
    const QString key = UniqueKey("uncollected");
    // Prepared before the fork, because the child may only make simple system calls until execl:
    // an allocation there could hang on a lock that another thread held at the fork.
    const QByteArray program = QByteArrayLiteral(OSTREL_SINGLE_INSTANCE_CHILD);
    const QByteArray keyBytes = key.toUtf8();
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    // Started outside QProcess, which would collect it as soon as it ends.
    const pid_t primary = fork();
    ASSERT_GE(primary, 0);
    if (primary == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        execl(program.constData(), program.constData(), keyBytes.constData(), "--serve", static_cast<char*>(nullptr));
        // Reached only when execl fails. Unlike exit, _exit does not run this process's exit
        // handlers or flush its copied output buffers a second time.
        _exit(127);
    }
    // With the parent's write end closed, the read below sees the end of the pipe if the child
    // dies early, instead of blocking forever.
    close(output[1]);
    char line[16] = {};
    // "primary\n" is exactly 8 bytes, and the zeroed 16-byte buffer keeps it terminated. A child
    // reporting "secondary 1" would yield "secondar" and fail the comparison.
    ASSERT_EQ(read(output[0], line, 8), 8);
    close(output[0]);
    ASSERT_STREQ(line, "primary\n");

    ASSERT_EQ(kill(primary, SIGKILL), 0);
    siginfo_t info {};
    // Waits for the death but leaves the process uncollected. Its id therefore still exists, and a
    // mere check for the id would take the primary to be alive.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(primary), &info, WEXITED | WNOWAIT), 0);
    const ChildResult next = RunChild({ key });
    EXPECT_EQ(next.output, "primary") << next.errors.toStdString();
    EXPECT_TRUE(next.errors.contains(QLatin1String("has gone"))) << next.errors.toStdString();
    // Collected only after the next start was checked, so the process stayed uncollected
    // throughout.
    EXPECT_EQ(waitpid(primary, nullptr, 0), primary);
}

// Changes the block of that name under its lock, as another instance would.
void EditBlock(const QString& blockName, const std::function<void(SingleInstanceBlock&)>& edit)
{
    // Attaches to a block that must already exist, so some guard has to be holding it. The edit
    // should go through the block's own methods, which keep the checksum right. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    QSharedMemory memory;
    memory.setKey(blockName);
    ASSERT_TRUE(memory.attach());
    ASSERT_TRUE(memory.lock());
    SingleInstanceBlock block(memory.data());
    edit(block);
    ASSERT_TRUE(memory.unlock());
}

// On Unix, QLocalServer places a socket with a plain name in the temporary directory, and the
// guard listens under its block name.
QString SocketFile(const SingleApplicationPrivate& guard)
{
    return QDir::temp().filePath(guard.BlockName());
}

TEST(SingleInstanceGuard, APrimaryWhoseSocketFileWasRemovedListensAgainAndKeepsItsPlace)
{
    const QString key = UniqueKey("cleaned");
    SingleApplicationPrivate primary(true, kOptions, 1000, key);
    ASSERT_TRUE(primary.IsPrimary());
    const auto* received = RecordMessages(primary);
    const QString socketFile = SocketFile(primary);
    ASSERT_TRUE(QFile::exists(socketFile));

    // As a cleaner of old temporary files does on a long run.
    ASSERT_TRUE(QFile::remove(socketFile));
    // WaitUntil runs the event loop, in which the primary notices the loss and creates the file
    // anew.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(socketFile); })) << "the primary listens again";

    const ChildResult sent = RunChild({ key, QStringLiteral("--send"), QStringLiteral("a.gpx") });
    EXPECT_EQ(sent.output, "secondary 1");
    EXPECT_EQ(sent.exitCode, 0);
    // Without a socket to reach, the child could have taken the primary for dead and replaced it;
    // this shows that it did not.
    EXPECT_FALSE(sent.errors.contains(QLatin1String("has gone"))) << sent.errors.toStdString();
    ASSERT_EQ(received->size(), 1u);
    EXPECT_EQ((*received)[0].message, "a.gpx");
}

// The primary is this very process and stays alive throughout, so only the start time in the block
// can decide. A differing time means that the id now belongs to someone else; 0 means unknown, and
// the running process keeps its place.
TEST(SingleInstanceGuard, ARunningPrimaryIsReplacedOnlyWhenItsProcessIdNowNamesAnotherProcess)
{
    struct Case {
        const char* what;
        std::uint64_t (*startTime)(std::uint64_t own);
        bool replaced;
    };
    const Case cases[] = {
        { "its own start time", [](std::uint64_t own) { return own; }, false },
        { "another start time: the process id was reused", [](std::uint64_t own) { return own + 1; }, true },
        { "no start time, as an older build writes", [](std::uint64_t) { return std::uint64_t { 0 }; }, false },
    };
    for (const Case& c : cases) {
        // A key of its own for each case, so that an edited block does not carry over into the
        // next one.
        const QString key = UniqueKey("reused");
        SingleApplicationPrivate primary(true, kOptions, 1000, key);
        ASSERT_TRUE(primary.IsPrimary());
        EditBlock(primary.BlockName(), [&](SingleInstanceBlock& block) {
            EXPECT_GT(block.PrimaryStartTime(), 0u);
            // Writes back the same process id and user name, so the start time is the only
            // difference.
            block.SetPrimary(block.PrimaryProcessId(), c.startTime(block.PrimaryStartTime()), block.PrimaryUserName());
        });

        const ChildResult next = RunChild({ key });
        EXPECT_EQ(next.output, c.replaced ? "primary" : "secondary 1") << c.what;
        EXPECT_EQ(next.errors.contains(QLatin1String("has gone")), c.replaced) << c.what;
    }
}

TEST(SingleInstanceGuard, APrimaryReplacedMeanwhileEndsWithoutTouchingItsSuccessor)
{
    const QString key = UniqueKey("successor");
    // Held by pointer so that it can be destroyed in the middle of the test, while its successor
    // is running.
    auto earlier = std::make_unique<SingleApplicationPrivate>(true, kOptions, 1000, key);
    ASSERT_TRUE(earlier->IsPrimary());
    // As a start does that finds the block damaged for 5 s.
    EditBlock(earlier->BlockName(), [](SingleInstanceBlock& block) { block.Initialise(); });
    QProcess successor;
    successor.start(QStringLiteral(OSTREL_SINGLE_INSTANCE_CHILD), { key, QStringLiteral("--serve") });
    ASSERT_TRUE(WaitUntil([&] { return successor.canReadLine(); }));
    ASSERT_EQ(successor.readLine().trimmed(), "primary");

    // The destructor must see that the block now names another process. Had it cleared the block,
    // the next child would report "primary"; had it removed the successor's socket file, the
    // sending would fail.
    earlier.reset();
    const ChildResult next = RunChild({ key, QStringLiteral("--send"), QStringLiteral("b.gpx") });
    EXPECT_EQ(next.output, "secondary 1") << "the successor is still the primary";
    EXPECT_EQ(next.exitCode, 0) << "and still listens: " << next.errors.toStdString();

    successor.kill();
    ASSERT_TRUE(successor.waitForFinished(ostrel::test::WaitLimitMs()));
    EXPECT_EQ(RunChild({ key }).output, "primary") << "which ends cleanly, leaving no socket file behind";
}

TEST(SingleInstanceGuard, ABlockWithABadChecksumIsInitialisedAfterFiveSeconds)
{
    const QString key = UniqueKey("checksum");
    // Declared outside the inner scope and attached there, since the system drops a shared memory
    // segment once its last user detaches. This keeps the block alive after the earlier guard is
    // gone.
    QSharedMemory memory;
    {
        SingleApplicationPrivate earlier(true, kOptions, 1000, key);
        memory.setKey(earlier.BlockName());
        ASSERT_TRUE(memory.attach());
    }
    ASSERT_TRUE(memory.lock());
    std::memset(memory.data(), 0x5A, SingleInstanceBlock::kSize);
    ASSERT_TRUE(memory.unlock());

    // Capturing starts before the guard is created because the message is logged during
    // construction, which waits out the five seconds.
    ostrel::test::LogCapture log;
    SingleApplicationPrivate guard(true, kOptions, 1000, key);
    EXPECT_TRUE(guard.IsPrimary());
    EXPECT_TRUE(log.Contains("inconsistent state from more than 5s"));
    EXPECT_TRUE(SingleInstanceBlock(memory.data()).IsValid());
}

// The bytes of a frame header.
QByteArray Header(qint64 length)
{
    // QDataStream writes the length as 8 bytes, highest first: Header(5) is seven zero bytes and a
    // 5. Setting the stream version keeps the encoding the same under newer Qt releases.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << length;
    return bytes;
}

// Builds a complete announcement frame for instance 7. A 44-byte block name gives a body of 4 + 44
// + 1 + 4 + 2 = 55 bytes: name length, name, type, instance id and checksum. A checksumChange of 0
// makes it valid, 1 spoils it.
QByteArray AnnouncementFrames(const QByteArray& blockName, qint16 checksumChange)
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << blockName << qint8(3) << qint32(7);
    // The checksum is computed from the body as written so far, before its own two bytes are
    // appended.
    stream << static_cast<qint16>(qChecksum(body) + checksumChange);
    return Header(body.size()) + body;
}

TEST(SingleInstanceGuard, ThePrimaryClosesConnectionsWithForgedOrOversizeFrames)
{
    const QString key = UniqueKey("forged");
    SingleApplicationPrivate primary(true, kOptions | SingleInstance::kNotifySecondaryStart, 1000, key);
    ASSERT_TRUE(primary.IsPrimary());
    const QByteArray name = primary.BlockName().toLatin1();
    const auto* received = RecordMessages(primary);
    int started = 0;
    QObject::connect(&primary, &SingleApplicationPrivate::instanceStarted, [&] { ++started; });

    struct Case {
        const char* what;
        QByteArray bytes;
        bool closed;
    };
    // The size cases go one byte past the limits, 4097 for 4096 and 1048577 for 1048576, and send
    // no body: the header alone must close the connection. The oversize message follows a valid
    // announcement, since the smaller limit applies until then.
    const Case cases[] = {
        { "an announcement header over 4 KiB", Header(4097), true },
        { "a negative announcement length", Header(-1), true },
        { "an announcement of another block", AnnouncementFrames("another block", 0), true },
        { "an announcement failing its checksum", AnnouncementFrames(name, 1), true },
        { "a message header over 1 MiB", AnnouncementFrames(name, 0) + Header(1024 * 1024 + 1), true },
        { "a message sent in pieces", AnnouncementFrames(name, 0) + Header(5) + "hello", false },
    };
    for (const Case& c : cases) {
        QLocalSocket client;
        client.connectToServer(primary.BlockName());
        ASSERT_TRUE(client.waitForConnected(ostrel::test::WaitLimitMs())) << c.what;
        const std::size_t before = received->size();
        // Sending single bytes makes the primary cope with headers and bodies that arrive in
        // parts; it must keep what it has and wait for the rest.
        for (const char byte : c.bytes) {
            client.write(&byte, 1);
            client.flush();
        }
        // Closed, or its message taken.
        const auto closed = [&] { return client.state() == QLocalSocket::UnconnectedState; };
        // Either outcome ends the wait, so a wrong one is reported by the next line instead of by
        // running into the time limit.
        ASSERT_TRUE(WaitUntil([&] { return closed() || received->size() > before; })) << c.what;
        EXPECT_EQ(closed(), c.closed) << c.what;
        EXPECT_EQ(started, 0) << c.what << ": message senders are not new instances";
    }
    ASSERT_EQ(received->size(), 1u) << "only the well-formed message arrives";
    EXPECT_EQ((*received)[0].instanceId, 7u);
    EXPECT_EQ((*received)[0].message, "hello");
}

} // namespace
