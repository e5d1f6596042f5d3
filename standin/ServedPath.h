#pragma once

#include <string>

namespace ostrel::standin {

// The file that a path relative to a served folder names, resolved to its
// real path (links followed); empty unless it exists and lies inside the
// folder, and outside the excluded folder when one is given. A link inside
// the folder to a file elsewhere is thereby never served.
std::string ServedPath(const std::string& folder, const std::string& relativePath, const std::string& excluded = {});

} // namespace ostrel::standin
