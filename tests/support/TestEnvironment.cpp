/*
 * Gives each test case a home folder and a deadline, and makes process-wide changes (file size
 * limit, locale, log handler) that are undone on destruction. CreateTestHome must run first, since
 * EnterCaseHome makes its folders inside the one it sets; LeaveCaseHome removes the case's folder
 * and goes back to the process's. StartCaseTime sets the deadline from which WaitLimitMs works out
 * the time left, which WaitUntil and ReturnsWithin use unless given a timeout.
 */
#include "tests/support/TestEnvironment.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace ostrel::test {

namespace {

std::string g_processHome;
std::string g_testHome;
bool g_keptHome = false;
// When the running case must end; unset before the first case starts.
std::optional<std::chrono::steady_clock::time_point> g_caseEnd;
// What a case whose wait failed needs to report it and tear down.
constexpr std::chrono::seconds kCaseEndMargin { 15 };

// What runs next has the folder for its home and its private runtime folder.
void MakeHome(const std::string& folder)
{
    g_testHome = folder;
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

// Taken by value because mkdtemp writes the name it chose over the X's in the string's own buffer.
std::string MakeTemporaryFolder(std::string pattern)
{
    if (!mkdtemp(pattern.data())) {
        perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

} // namespace

const std::string& TestHome()
{
    return g_testHome;
}

const std::string& CreateTestHome()
{
    if (const char* kept = std::getenv(kKeptHomeVariable); kept && *kept) {
        // An existing folder is accepted, so a child started again finds what the earlier one
        // left.
        if (mkdir(kept, 0700) != 0 && errno != EEXIST) {
            perror(kept);
            std::exit(2);
        }
        g_processHome = kept;
        g_keptHome = true;
    } else {
        g_processHome = MakeTemporaryFolder("/tmp/ostrel-test-XXXXXX");
    }
    MakeHome(g_processHome);
    return g_processHome;
}

void EnterCaseHome()
{
    if (!g_keptHome)
        MakeHome(MakeTemporaryFolder(g_processHome + "/case-XXXXXX"));
}

void LeaveCaseHome()
{
    if (g_keptHome)
        return;
    // Deletes before MakeHome runs, while g_testHome still names the case's folder; the other way
    // round the process's home would go.
    DeleteRecursive(g_testHome);
    MakeHome(g_processHome);
}

bool IsKeptTestHome()
{
    return g_keptHome;
}

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(file) << "cannot create " << path;
    file << contents;
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

bool FileExists(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0;
}

void StartCaseTime()
{
    g_caseEnd = std::chrono::steady_clock::now() + std::chrono::seconds(kCaseSeconds);
}

int WaitLimitMs()
{
    using namespace std::chrono;
    const auto now = steady_clock::now();
    // With 120 s a case and a margin of 15 s, a wait begun 30 s into the case gets 75000 ms; from
    // 105 s on it gets 0.
    const auto left = g_caseEnd.value_or(now + seconds(kCaseSeconds)) - kCaseEndMargin - now;
    return static_cast<int>(std::max<std::int64_t>(duration_cast<milliseconds>(left).count(), 0));
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    if (timeoutMs == kUntilTheCaseEnds)
        timeoutMs = WaitLimitMs();
    // The loop sleeps until an event comes; the timer wakes it often enough
    // to see a condition no event of this thread changes (another thread, a
    // child process), without spinning a core while the test waits.
    constexpr int kWakeMs = 5;
    QTimer wake;
    wake.start(kWakeMs);
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is tested before the time, so even a timeout of 0 tests it once.
    while (!condition()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_previous);
    // Ignored before the limit drops, because the signal's default action would end the process
    // instead of letting the write fail.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; keeping the hard one lets the destructor raise the limit
    // again without privileges.
    const rlimit limit { static_cast<rlim_t>(bytes), m_previous.rlim_max };
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

namespace {

QStringList g_loggedLines;
QtMessageHandler g_previousHandler = nullptr;

void RecordLogLine(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_loggedLines.append(text);
    g_previousHandler(type, context, text);
}

} // namespace

LogCapture::LogCapture()
{
    g_loggedLines.clear();
    g_previousHandler = qInstallMessageHandler(RecordLogLine);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previousHandler);
}

bool LogCapture::Contains(const char* text) const
{
    for (const QString& line : g_loggedLines) {
        if (line.contains(QLatin1String(text)))
            return true;
    }
    return false;
}

// The earlier name is copied into a string first, as the next setlocale may overwrite the buffer
// it came from. This relies on m_previous being declared before m_set.
ProcessLocale::ProcessLocale(const char* name)
    : m_previous(std::setlocale(LC_ALL, nullptr))
    , m_set(std::setlocale(LC_ALL, name) != nullptr)
{ }

ProcessLocale::~ProcessLocale()
{
    std::setlocale(LC_ALL, m_previous.c_str());
}

bool ReturnsWithin(std::function<void()> action, int timeoutMs)
{
    // Shared with the thread, so the flag still exists if the action ends after this function has
    // timed out. The release and acquire pair makes the action's writes visible to a caller that
    // gets true.
    auto returned = std::make_shared<std::atomic<bool>>(false);
    std::thread([action = std::move(action), returned] {
        action();
        returned->store(true, std::memory_order_release);
    }).detach();
    return WaitUntil([&returned] { return returned->load(std::memory_order_acquire); }, timeoutMs);
}

} // namespace ostrel::test
