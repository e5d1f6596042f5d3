#include "platform/Processes.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
