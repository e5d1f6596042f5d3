#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Lines longer than this are skipped when a file is read.
inline constexpr std::size_t kMaxTextLineLength = 1000000;

// Reads the next line that counts: empty lines, blank lines, comment lines
// (first non-blank character '#') and overlong lines are skipped. CR and NUL
// bytes are dropped; LF and the byte 255 end a line. False at end of file.
bool ReadTextLine(std::FILE* file, std::string& line);

// The first line of a text file that counts (ReadTextLine: empty, blank and
// comment lines skipped, CR and NUL dropped), as read, without its line
// end; empty when the file cannot be opened or holds no such line.
std::string ReadFirstLine(const std::string& path);
