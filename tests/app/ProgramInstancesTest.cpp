// The program itself, started twice: the second start hands its command
// line to the first and ends. Each program runs offscreen with a home and a
// temporary folder (where the instances meet), short enough for local
// socket paths; both are one folder unless a test gives another home.

#include "platform/FileSystem.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using ostrel::test::WaitUntil;

// Runs one child process for as long as the object lives: the constructor starts it and the
// destructor kills it if it is still running, so a test that stops at a failed assertion leaves
// nothing behind. Output moves into m_log only inside WaitForLog and WaitForExit, so Log() shows
// what had arrived by the last of those calls.
class Program {
public:
    Program(const std::string& home, const std::string& temp, const QStringList& arguments,
        const std::string& folder = {}, const QString& program = QStringLiteral(OSTREL_PROGRAM))
    {
        // Relative file arguments are resolved against this folder. Without one the program starts
        // in the working folder of the test itself.
        if (!folder.empty())
            m_process.setWorkingDirectory(QString::fromStdString(folder));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home));
        // Both variables name the same folder, so two programs given the same `temp` meet there
        // whichever of the two is consulted.
        for (const char* name : { "TMPDIR", "XDG_RUNTIME_DIR" })
            environment.insert(QLatin1String(name), QString::fromStdString(temp));
        // Where it is set, XDG_DATA_HOME takes precedence over the default below HOME. Inherited
        // from the tester's session, it would give programs with different homes one shared data
        // folder.
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        // With standard error merged into standard output, one readAll() gets the log whichever
        // stream a line was written to.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
    }
    ~Program()
    {
        // A process that has already ended is left alone. kill() also ends a process halted by
        // SIGSTOP, which matters when a test returns before it sent SIGCONT.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(ostrel::test::WaitLimitMs());
        }
    }

    // Waits, reading its log, until the log holds the text.
    bool WaitForLog(const char* text)
    {
        // Each poll appends the new output and then searches the whole log, so a text split
        // between two reads is found, and one that an earlier wait already read counts at once.
        return WaitUntil([&] {
            m_log += QString::fromUtf8(m_process.readAll());
            return m_log.contains(QLatin1String(text));
        });
    }
    bool WaitForExit()
    {
        const bool ended = WaitUntil([&] { return m_process.state() == QProcess::NotRunning; });
        // Picks up what was written since the last read, so checks after the exit, above all those
        // that a text is absent, see the last lines too.
        m_log += QString::fromUtf8(m_process.readAll());
        return ended;
    }
    // Meant for a running process: processId() is 0 for one that is not running, and kill() takes
    // 0 as the caller's own process group.
    void Signal(int number) { kill(static_cast<pid_t>(m_process.processId()), number); }

    // Has a meaning only once the process has ended, so tests call it after WaitForExit succeeded.
    int ExitCode() const { return m_process.exitCode(); }
    const QString& Log() const { return m_log; }

private:
    QProcess m_process;
    QString m_log;
};

class ProgramInstances : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place. Each test gets a fresh
        // folder, so its programs cannot meet those of another test.
        char pattern[] = "/tmp/ostrel-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
    }
    // The Program objects are locals of the test body, so they are destroyed, and their processes
    // killed, before the folder is deleted.
    void TearDown() override { DeleteRecursive(m_home); }

    // Starts the program (or a copy of it) with the arguments, in the folder
    // when one is given.
    std::unique_ptr<Program> Start(const QStringList& arguments = {}, const std::string& folder = {},
        const QString& program = QStringLiteral(OSTREL_PROGRAM))
    {
        return std::make_unique<Program>(m_home, m_home, arguments, folder, program);
    }
    // Starts the program with another home, meeting the others' instances.
    std::unique_ptr<Program> StartAtHome(const std::string& home, const QStringList& arguments)
    {
        return std::make_unique<Program>(home, m_home, arguments);
    }

    // Home and meeting place of the started programs. Tests create their extra folders below it,
    // so TearDown removes those as well.
    std::string m_home;
};

// Logged once the main window exists.
constexpr const char* kWindowShown = "devicePixelRatio: ";

TEST_F(ProgramInstances, ASecondStartHandsItsFilesToTheFirstAndEnds)
{
    auto first = Start();
    // The first program has to be up before the second starts; otherwise it would be open which of
    // them becomes the running instance.
    ASSERT_TRUE(first->WaitForLog(kWindowShown)) << first->Log().toStdString();

    auto second = Start({ QStringLiteral("a.gpx"), QStringLiteral("My Charts/b c.gpx") });
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->ExitCode(), 0);
    EXPECT_TRUE(second->Log().contains(QLatin1String("App already running."))) << second->Log().toStdString();
    EXPECT_FALSE(second->Log().contains(QLatin1String(kWindowShown)));

    // The last file is waited for and the one before it is then only looked up, which relies on
    // the files being logged in the order given. The space in the name shows that an argument
    // arrives unsplit.
    EXPECT_TRUE(first->WaitForLog(": My Charts/b c.gpx")) << first->Log().toStdString();
    EXPECT_TRUE(first->Log().contains(QLatin1String(": a.gpx")));

    auto otherProfile = Start({ QStringLiteral("-profile"), QStringLiteral("hike") });
    EXPECT_TRUE(otherProfile->WaitForLog(kWindowShown)) << "another profile runs an instance of its own";
    otherProfile->Signal(SIGTERM);
    first->Signal(SIGTERM);
    ASSERT_TRUE(first->WaitForExit());
    EXPECT_EQ(first->ExitCode(), 0) << first->Log().toStdString();
    ASSERT_TRUE(otherProfile->WaitForExit());
}

TEST_F(ProgramInstances, AnotherCopyOfTheProgramHandsItsFilesToTheRunningOneOfTheProfile)
{
    // As an upgrade installed while the old program runs, under the same
    // file name or another one.
    const std::string folder = m_home + "/upgrade";
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    for (const QString& name : { QFileInfo(OSTREL_PROGRAM).fileName(), QStringLiteral("ostrel-1.3") }) {
        SCOPED_TRACE(name.toStdString());
        const QString copy = QString::fromStdString(folder) + QLatin1Char('/') + name;
        ASSERT_TRUE(QFile::copy(QStringLiteral(OSTREL_PROGRAM), copy));

        auto first = Start({ QStringLiteral("-profile"), QStringLiteral("probe") });
        ASSERT_TRUE(first->WaitForLog(kWindowShown)) << first->Log().toStdString();
        // Only this start runs the copy; the empty folder leaves the working folder as it is.
        auto second = Start({ QStringLiteral("-profile"), QStringLiteral("probe"), QStringLiteral("a.gpx") }, {}, copy);
        ASSERT_TRUE(second->WaitForExit());
        EXPECT_EQ(second->ExitCode(), 0);
        EXPECT_TRUE(second->Log().contains(QLatin1String("App already running."))) << second->Log().toStdString();
        EXPECT_TRUE(first->WaitForLog(": a.gpx")) << first->Log().toStdString();
        first->Signal(SIGTERM);
        // The next round uses the same profile and home, so its first program would hand over to
        // this one and open no window if this one were still running.
        ASSERT_TRUE(first->WaitForExit());
        EXPECT_EQ(first->ExitCode(), 0) << first->Log().toStdString();
    }
}

TEST_F(ProgramInstances, AStartWithAnotherHomeRunsOnItsOwnAndKeepsItsFiles)
{
    // The same user and profile, but another data folder: its GPX goes
    // into its own marks, never into the first program's.
    const std::string otherHome = m_home + "/other";
    ASSERT_TRUE(CreateDirectoryRecursive(otherHome));
    ostrel::test::WriteFile(
        otherHome + "/cove.gpx", "<gpx><wpt lat=\"50.1\" lon=\"-1.2\"><name>Cove</name></wpt></gpx>");

    auto first = Start();
    ASSERT_TRUE(first->WaitForLog(kWindowShown)) << first->Log().toStdString();
    auto other = StartAtHome(otherHome, { QString::fromStdString(otherHome + "/cove.gpx") });
    // The file holds a single waypoint, hence one mark and nothing else.
    ASSERT_TRUE(other->WaitForLog("1 mark, 0 routes, 0 tracks")) << other->Log().toStdString();
    EXPECT_FALSE(other->Log().contains(QLatin1String("App already running.")));
    other->Signal(SIGTERM);
    ASSERT_TRUE(other->WaitForExit());
    EXPECT_EQ(other->ExitCode(), 0) << other->Log().toStdString();

    first->Signal(SIGTERM);
    ASSERT_TRUE(first->WaitForExit());
    EXPECT_FALSE(first->Log().contains(QLatin1String("cove.gpx"))) << first->Log().toStdString();
    // Reads back what is stored in the first home: 0 marks shows that the waypoint did not land
    // there. The first program must have ended by now, or this start would hand over to it instead
    // of loading anything.
    auto next = Start();
    EXPECT_TRUE(next->WaitForLog("Marks and routes: 0 marks and 0 routes loaded")) << next->Log().toStdString();
    next->Signal(SIGTERM);
    ASSERT_TRUE(next->WaitForExit());
}

TEST_F(ProgramInstances, AStartWhoseHandOverIsNotTakenEndsWithAWarning)
{
    auto stopped = Start();
    ASSERT_TRUE(stopped->WaitForLog(kWindowShown)) << stopped->Log().toStdString();
    // A stopped process keeps its sockets open but runs no code, so the second start finds an
    // instance that does not answer.
    stopped->Signal(SIGSTOP);
    auto second = Start({ QStringLiteral("a.gpx") });
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->ExitCode(), 1);
    EXPECT_TRUE(second->Log().contains(QLatin1String("did not take the command line"))) << second->Log().toStdString();
    // A stopped process acts on SIGTERM only after it is continued, so without SIGCONT the wait
    // below would fail.
    stopped->Signal(SIGCONT);
    stopped->Signal(SIGTERM);
    ASSERT_TRUE(stopped->WaitForExit());
    EXPECT_EQ(stopped->ExitCode(), 0);
}

TEST_F(ProgramInstances, TheStartAfterAKilledInstanceOpensItsWindow)
{
    auto killed = Start();
    ASSERT_TRUE(killed->WaitForLog(kWindowShown)) << killed->Log().toStdString();
    // SIGKILL gives the program no chance to tidy up. Whatever it left in the shared folder must
    // not pass for a running instance at the next start.
    killed->Signal(SIGKILL);
    ASSERT_TRUE(killed->WaitForExit());

    auto next = Start({ QStringLiteral("c.gpx") });
    EXPECT_TRUE(next->WaitForLog(": c.gpx")) << next->Log().toStdString();
    EXPECT_TRUE(next->Log().contains(QLatin1String(kWindowShown)));
    next->Signal(SIGTERM);
    ASSERT_TRUE(next->WaitForExit());
    EXPECT_EQ(next->ExitCode(), 0) << next->Log().toStdString();
}

TEST_F(ProgramInstances, AGpxFileHandedToItIsImportedAndThereAtTheNextStart)
{
    const std::string folder = m_home + "/trips";
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    // One waypoint, a route of two points and a track of three: the log line expected below counts
    // the route as one and gives points only for the track.
    ostrel::test::WriteFile(folder + "/trip.gpx",
        "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"><wpt lat=\"50.1\" "
        "lon=\"-1.2\"><name>Cove</name></wpt>"
        "<rte><name>Out</name><rtept lat=\"50\" lon=\"-1\"/><rtept lat=\"50.1\" lon=\"-1\"/></rte>"
        "<trk><name>Sail</name><trkseg><trkpt lat=\"50\" lon=\"-1\"/><trkpt lat=\"50.01\" lon=\"-1\"/>"
        "<trkpt lat=\"50.02\" lon=\"-1\"/></trkseg></trk></gpx>");
    ostrel::test::WriteFile(folder + "/more.gpx",
        "<gpx><trk><name>More</name><trkseg><trkpt lat=\"51\" lon=\"-1\"/><trkpt lat=\"51.01\" lon=\"-1\"/>"
        "</trkseg></trk></gpx>");

    auto first = Start({ QStringLiteral("trip.gpx") }, folder);
    ASSERT_TRUE(first->WaitForLog("1 mark, 1 route, 1 track with 3 points")) << first->Log().toStdString();
    // A second start in another folder names the file by its full path.
    auto second = Start({ QStringLiteral("trips/more.gpx") }, m_home);
    ASSERT_TRUE(second->WaitForExit());
    ASSERT_TRUE(first->WaitForLog("0 marks, 0 routes, 1 track with 2 points")) << first->Log().toStdString();
    // The second program ran in the home and named "trips/more.gpx", while the first runs inside
    // "trips", where that relative name would lead to "trips/trips/more.gpx". The full path in the
    // log shows that the name was resolved before the hand-over.
    EXPECT_TRUE(first->Log().contains(QString::fromStdString("GPX import of " + folder + "/more.gpx")));
    first->Signal(SIGTERM);
    ASSERT_TRUE(first->WaitForExit());
    EXPECT_EQ(first->ExitCode(), 0) << first->Log().toStdString();

    auto next = Start();
    // Both imports were kept: the tracks of 3 and 2 points make 2 tracks with 5 points.
    EXPECT_TRUE(next->WaitForLog("Tracks: 2 tracks with 5 points loaded in ")) << next->Log().toStdString();
    EXPECT_TRUE(next->Log().contains(QLatin1String("Marks and routes: 1 mark and 1 route loaded")));
    next->Signal(SIGTERM);
    ASSERT_TRUE(next->WaitForExit());
}

} // namespace
