// Shared main of every test program: the offscreen platform, a home folder
// of its own for each process (or the one a parent keeps for it as a
// child), and Qt's test mode for standard paths, so that tests never touch
// the user's files and never share any.

#include "platform/FileSystem.h"
#include "platform/NumericLocale.h"
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The offscreen platform, unless OSTREL_TEST_PLATFORM names another (the
// tests that run under a virtual X display ask for "xcb").
void IsolateEnvironment(const std::string& home)
{
    const char* platform = std::getenv("OSTREL_TEST_PLATFORM");
    const std::string qpaPlatform = platform && *platform ? platform : "offscreen";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    for (const char* variable :
        { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TEMP", "DBUS_SESSION_BUS_ADDRESS" })
        unsetenv(variable);
    setenv("QT_QPA_PLATFORM", qpaPlatform.c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string& home = ostrel::test::CreateTestHome();
    IsolateEnvironment(home);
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
    const int result = RUN_ALL_TESTS();
    if (!ostrel::test::IsKeptTestHome())
        DeleteRecursive(home);
    return result;
}
