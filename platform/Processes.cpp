#include "platform/Processes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

std::uint64_t ProcessStartTime(std::int64_t processId)
{
#ifdef __linux__
    if (processId <= 0)
        return 0;
    const std::string path = "/proc/" + std::to_string(processId) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        return 0;
    char line[1024];
    const std::size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[length] = '\0';
    // The program name, in parentheses, may hold blanks and parentheses
    // itself: the fields are counted from the last ')' on. The start time
    // is the 22nd field, the 20th after the name.
    const char* field = std::strrchr(line, ')');
    for (int i = 0; field && i < 20; ++i) {
        field = std::strchr(field + 1, ' ');
    }
    if (!field)
        return 0;
    errno = 0;
    char* end = nullptr;
    const unsigned long long ticks = std::strtoull(field + 1, &end, 10);
    return errno == 0 && end != field + 1 ? ticks : 0;
#else
    (void)processId;
    return 0;
#endif
}
