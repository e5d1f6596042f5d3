#pragma once

#include <string>

// Inflates a gzip file into a plain file. The target is written through a
// temporary file beside it (never the input) and replaced only when the whole input inflated cleanly: a
// missing, corrupt or truncated input (or one that is not gzip at all)
// gives false and leaves the target as it was.
bool GunzipFile(const std::string& from, const std::string& to);
