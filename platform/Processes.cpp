#include "platform/Processes.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __linux__
#include <sys/types.h>
#endif

namespace {

#ifdef __linux__
// The line of /proc/<id>/stat, empty when there is no such process.
std::string StatLine(std::int64_t processId)
{
    if (processId <= 0)
        return {};
    const std::string path = "/proc/" + std::to_string(processId) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        return {};
    char line[1024];
    const std::size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    return std::string(line, length);
}

// The field of a stat line that stands `after` fields after the program's
// name, or nullptr. The name, in parentheses, may hold blanks and
// parentheses itself: the fields are counted from the last ')' on.
const char* StatField(const std::string& line, int after)
{
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return nullptr;
    const char* field = line.c_str() + close;
    for (int i = 0; field && i < after; ++i)
        field = std::strchr(field + 1, ' ');
    return field ? field + 1 : nullptr;
}
#endif

} // namespace

std::uint64_t ProcessStartTime(std::int64_t processId)
{
#ifdef __linux__
    // The start time is the 22nd field, the 20th after the name.
    const std::string line = StatLine(processId);
    const char* field = StatField(line, 20);
    if (!field)
        return 0;
    errno = 0;
    char* end = nullptr;
    const unsigned long long ticks = std::strtoull(field, &end, 10);
    return errno == 0 && end != field ? ticks : 0;
#else
    (void)processId;
    return 0;
#endif
}

bool ProcessHasEnded(std::int64_t processId)
{
#ifdef __linux__
    if (processId <= 0 || processId > INT_MAX)
        return true;
    if (kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH)
        return true;
    // The state is the 3rd field, the first after the name: 'Z' for a
    // process that ended and waits for its parent, 'X' while it goes.
    const std::string line = StatLine(processId);
    const char* state = StatField(line, 1);
    return state && (*state == 'Z' || *state == 'X' || *state == 'x');
#else
    (void)processId;
    return false;
#endif
}
