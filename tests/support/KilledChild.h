#pragma once

// This test program run again as a child for one of its disabled tests,
// whose standard output the parent reads line by line until it kills the
// child with SIGKILL, or until the child ends: the parent then finds on disk
// what the child left.

#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ostrel::test {

// The rest of the line after "word ", or empty when it does not start so.
inline std::string AfterWord(const std::string& line, const char* word)
{
    const std::string prefix = std::string(word) + " ";
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

class KilledChild {
public:
    using LineHandler = std::function<void(const std::string& line)>;

    // Starts the child on the test ("Suite.DISABLED_Name") in the
    // environment; each whole line it writes goes to `onLine`.
    KilledChild(const char* test, LineHandler onLine,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
        : m_onLine(std::move(onLine))
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test });
        EXPECT_TRUE(m_process.waitForStarted(WaitLimitMs())) << "the child did not start";
    }
    ~KilledChild()
    {
        m_process.kill();
        m_process.waitForFinished(WaitLimitMs());
    }
    KilledChild(const KilledChild&) = delete;
    KilledChild& operator=(const KilledChild&) = delete;

    // Runs the event loop, reading lines, until `done` holds or the child
    // has ended or the case's time is up; returns `done`'s last value.
    bool ReadUntil(const std::function<bool()>& done)
    {
        WaitUntil([&] {
            ReadLines();
            return done() || m_process.state() == QProcess::NotRunning;
        });
        return done();
    }

    // Kills the child and reads what it wrote before; true when the kill
    // ended it, false when it had ended by itself.
    bool Kill()
    {
        m_process.kill();
        m_process.waitForFinished(WaitLimitMs());
        ReadLines();
        return m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    void ReadLines()
    {
        m_pending += m_process.readAllStandardOutput().toStdString();
        for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
            const std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            m_onLine(line);
        }
    }

    QProcess m_process;
    LineHandler m_onLine;
    std::string m_pending;
};

} // namespace ostrel::test
