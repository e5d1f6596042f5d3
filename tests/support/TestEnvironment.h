#pragma once

#include <QObject>

#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <string>

namespace ostrel::test {

// The home folder of the running test case: a fresh temporary folder,
// removed when the case ends (several cases may run in one process). The
// program's data, documents and cache folders all lie inside it.
const std::string& TestHome();

// The path of the file `name` in the home folder.
inline std::string TestPath(const std::string& name)
{
    return TestHome() + "/" + name;
}

// The variable through which a parent running this program as a child
// hands it a home folder of its own that outlives the child: a child started
// again on the same folder finds what the one before it left there.
constexpr const char* kKeptHomeVariable = "OSTREL_TEST_HOME";

// Creates the process's home folder, or takes the kept one the parent
// named; called once by the test main.
const std::string& CreateTestHome();

// Whether the home folder is the parent's kept one, which the test main
// leaves in place.
bool IsKeptTestHome();

// Before and after each case: a fresh home folder of the case's own inside
// the process's, made HOME; the kept one of a child stays its home.
void EnterCaseHome();
void LeaveCaseHome();

// Writes a whole file; fails the test when it cannot.
void WriteFile(const std::string& path, const std::string& contents);

// The whole contents of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

bool FileExists(const std::string& path);

// The time each test case has: the test main ends the process of a case
// that runs longer (the last "[ RUN      ]" line names it).
inline constexpr int kCaseSeconds = 120;

// Starts the running case's time; called by the test main as each case
// starts. Before the first call, each wait has a whole case's time.
void StartCaseTime();

// The longest a wait for an event may take: the time left to the running
// case, less what a case whose event never came needs to report it and end.
// Waits are bounded by their event, not by a guess at how long the work
// takes on a busy machine.
int WaitLimitMs();

// A timeout that stands for WaitLimitMs().
inline constexpr int kUntilTheCaseEnds = -1;

// Runs the event loop until the condition holds or the time is up (by
// default, WaitLimitMs()); returns the condition's last value. A short
// timeout only for a condition that must not come true meanwhile.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kUntilTheCaseEnds);

// While it lives, files this process writes cannot grow past the limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored): a write beyond it fails as on a full
// disk. Tests run as root, so permissions cannot make a write fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};

// Switches the whole process locale (setlocale with LC_ALL) while it lives,
// as a plugin or a dialog library may do long after start-up, and restores
// the earlier one.
class ProcessLocale {
public:
    explicit ProcessLocale(const char* name);
    ~ProcessLocale();

    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    // False when the locale is not installed.
    bool IsSet() const { return m_set; }

private:
    std::string m_previous;
    bool m_set = false;
};

// Runs the action on a thread of its own and waits, running the event loop,
// until it returns or the time is up (WaitUntil's); false when it has not
// returned. The thread is left running then, so the action must own what it
// touches.
bool ReturnsWithin(std::function<void()> action, int timeoutMs = kUntilTheCaseEnds);

// Counts the emissions of a signal of the object, for as long as it lives.
template <class Object, class Signal> int* CountEmissions(Object* object, Signal signal)
{
    auto* count = new int(0);
    QObject::connect(object, signal, object, [count] { ++*count; });
    QObject::connect(object, &QObject::destroyed, [count] { delete count; });
    return count;
}

// Collects the lines written to the Qt message log while it lives (they
// are still passed on). One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True when a line holds the text.
    bool Contains(const char* text) const;
};

} // namespace ostrel::test
