// Shared main of every test program: the offscreen platform, a home folder
// of its own for each case (or the one a parent keeps for it as a child),
// and Qt's test mode for standard paths, so that tests never touch the
// user's files and never share any. Several cases may run in one process;
// each has at most two minutes, which also bound its waits.

#include "platform/FileSystem.h"
#include "platform/NumericLocale.h"
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// The offscreen platform, unless OSTREL_TEST_PLATFORM names another (the
// tests that run under a virtual X display ask for "xcb").
void IsolateEnvironment()
{
    const char* platform = std::getenv("OSTREL_TEST_PLATFORM");
    const std::string qpaPlatform = platform && *platform ? platform : "offscreen";
    for (const char* variable :
        { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TEMP", "DBUS_SESSION_BUS_ADDRESS" })
        unsetenv(variable);
    setenv("QT_QPA_PLATFORM", qpaPlatform.c_str(), 1);
}

// When a process runs several cases, each runs in a home folder of its own
// (a single case keeps the process's, where its suite's set-up put files).
// A case that hangs ends the process (SIGALRM) after the last
// "[ RUN      ]" line, which names it.
class CaseIsolation : public ::testing::EmptyTestEventListener {
public:
    void OnTestIterationStart(const ::testing::UnitTest& unit, int) override
    {
        m_homeEachCase = unit.test_to_run_count() > 1;
    }
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (m_homeEachCase)
            ostrel::test::EnterCaseHome();
        ostrel::test::StartCaseTime();
        alarm(ostrel::test::kCaseSeconds);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        alarm(0);
        if (m_homeEachCase)
            ostrel::test::LeaveCaseHome();
    }

private:
    bool m_homeEachCase = false;
};

// The number of cases the filter must select, as CTest's list of cases
// names them: "--expect-cases=<n>" (left by Qt and GoogleTest), or -1.
int ExpectedCaseCount(int argc, char** argv)
{
    constexpr std::string_view kFlag = "--expect-cases=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(kFlag))
            return std::atoi(argument.substr(kFlag.size()).data());
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string& home = ostrel::test::CreateTestHome();
    IsolateEnvironment();
    QStandardPaths::setTestModeEnabled(true);

    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrope"));
    QCoreApplication::setApplicationName(QStringLiteral("ostrel-tests"));
    UseCNumericLocale();
    // Qt Gui splits each large image conversion among a pool thread per
    // core. With a test on every core none is spare, and those threads only
    // add wake-ups: one pool thread converts each image whole.
    QThreadPool::globalInstance()->setMaxThreadCount(1);

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseIsolation);
    int result = RUN_ALL_TESTS();
    const int expected = ExpectedCaseCount(argc, argv);
    if (const int selected = ::testing::UnitTest::GetInstance()->test_to_run_count();
        expected >= 0 && selected != expected) {
        std::fprintf(stderr, "The filter selected %d cases, not the %d expected.\n", selected, expected);
        result = 1;
    }
    if (!ostrel::test::IsKeptTestHome())
        DeleteRecursive(home);
    return result;
}
