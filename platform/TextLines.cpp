/*
 * Filters a text file down to the lines that count. ReadRawLine collects one line byte by byte
 * within the length limit, and ReadTextLine repeats it until a line is neither overlong, blank nor
 * a comment. ReadFirstLine opens a file for a single such read.
 */
#include "platform/TextLines.h"

#include <QDebug>

#include <memory>

namespace {

enum class LineEnd { NewLine, EndOfFile };

// Reads up to the end of a line; past kMaxTextLineLength the rest of the
// line is consumed but not kept and `overlong` is set.
LineEnd ReadRawLine(std::FILE* file, std::string& line, bool& overlong)
{
    line.clear();
    overlong = false;
    for (;;) {
        const int c = std::getc(file);
        if (c == EOF)
            return LineEnd::EndOfFile;
        // getc gives bytes as 0 to 255, so the byte 0xFF stays distinct from the negative EOF.
        if (c == '\n' || c == 0xFF)
            return LineEnd::NewLine;
        if (c == '\r' || c == '\0' || overlong)
            continue;
        // A line of exactly kMaxTextLineLength kept characters passes; one more discards it and
        // releases its memory.
        if (line.size() == kMaxTextLineLength) {
            overlong = true;
            line.clear();
            line.shrink_to_fit();
            continue;
        }
        line.push_back(static_cast<char>(c));
    }
}

bool IsBlankOrComment(const std::string& line)
{
    const auto first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#';
}

} // namespace

bool ReadTextLine(std::FILE* file, std::string& line)
{
    bool overlong = false;
    for (;;) {
        const bool atEnd = ReadRawLine(file, line, overlong) == LineEnd::EndOfFile;
        if (overlong)
            qWarning("Skipped a text line of more than %zu characters", kMaxTextLineLength);
        else if (!IsBlankOrComment(line))
            return true;
        // Tested after the line itself, so a last line without a line end is still returned and
        // the next call gives false.
        if (atEnd) {
            line.clear();
            return false;
        }
    }
}

std::string ReadFirstLine(const std::string& path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    std::string line;
    if (!file || !ReadTextLine(file.get(), line))
        return {};
    return line;
}
