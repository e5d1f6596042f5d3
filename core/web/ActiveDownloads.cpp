/*
 * Keeps the list in a function-local static, built on the first call; duplicates may stand in it,
 * and removal drops the first match.
 */
#include "core/web/ActiveDownloads.h"

#include <algorithm>

std::vector<std::string>& ActiveDownloadNames()
{
    static std::vector<std::string> names;
    return names;
}

void RemoveActiveDownloadName(const std::string& title)
{
    std::vector<std::string>& names = ActiveDownloadNames();
    const auto found = std::find(names.begin(), names.end(), title);
    if (found != names.end())
        names.erase(found);
}
