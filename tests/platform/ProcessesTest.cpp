#include "platform/Processes.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process that waits until it is killed, started from a program file of
// the given name.
class Sleeper {
public:
    Sleeper(const QTemporaryDir& folder, const QString& name)
    {
        const QString program = folder.filePath(name);
        QFile::link(QStringLiteral("/bin/sleep"), program);
        m_process.start(program, { QStringLiteral("60") });
        m_process.waitForStarted();
    }
    ~Sleeper()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    std::int64_t ProcessId() const { return m_process.processId(); }

private:
    QProcess m_process;
};

TEST(ProcessStartTime, NamesEachRunningProcessByWhenItStarted)
{
    const std::uint64_t own = ProcessStartTime(getpid());
    ASSERT_GT(own, 0u);
    EXPECT_EQ(ProcessStartTime(getpid()), own);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Blanks and parentheses in the program name do not shift the fields.
    const Sleeper odd(folder, QStringLiteral("a) 1 2 (b"));
    const Sleeper later(folder, QStringLiteral("sleeper"));
    ASSERT_GT(odd.ProcessId(), 0);
    ASSERT_GT(later.ProcessId(), 0);
    const std::uint64_t oddStart = ProcessStartTime(odd.ProcessId());
    EXPECT_GE(oddStart, own);
    EXPECT_LE(oddStart, ProcessStartTime(later.ProcessId()));
}

TEST(ProcessStartTime, IsZeroForNoProcess)
{
    for (const std::int64_t processId : { std::int64_t { -1 }, std::int64_t { 0 }, std::int64_t { 1 } << 40 })
        EXPECT_EQ(ProcessStartTime(processId), 0u) << processId;
}

// A process killed but not yet collected by its parent has ended, as has
// one collected; running ones, this one among them, have not.
TEST(ProcessHasEnded, TellsRunningProcessesFromEndedOnesCollectedOrNot)
{
    EXPECT_FALSE(ProcessHasEnded(getpid()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    EXPECT_FALSE(ProcessHasEnded(child)) << "running";
    ASSERT_EQ(kill(child, SIGKILL), 0);
    siginfo_t info {};
    // Waits for the end but leaves the child to be collected.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(ProcessHasEnded(child)) << "ended, not yet collected";
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(ProcessHasEnded(child)) << "collected";
    for (const std::int64_t processId : { std::int64_t { -1 }, std::int64_t { 0 }, std::int64_t { 1 } << 40 })
        EXPECT_TRUE(ProcessHasEnded(processId)) << processId;
}

} // namespace
