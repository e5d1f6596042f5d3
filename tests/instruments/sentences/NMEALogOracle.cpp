// Checks a recorded NMEA log against what the program decodes from it:
//   nmea_log_oracle LOG            compares with LOG's ".expected" file
//   nmea_log_oracle --regenerate LOG   writes that file from the decoder
// Lines that are empty or start with '#' are the log's comments; every
// other line has one line in the expectation (SentenceDescriber's text).

#include "core/files/FileUtils.h"
#include "tests/instruments/sentences/SentenceDescriber.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A last line without a newline still counts, and an empty file gives an empty list.
std::vector<std::string> ReadLines(std::ifstream& file)
{
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// Returns 2 so that a wrong command line can be told from 1, which stands for a file error or a
// difference.
int Usage()
{
    std::fprintf(stderr, "Usage: nmea_log_oracle [--regenerate] LOG\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The option counts only in front of a path. Alone it is taken for the path and then fails the
    // ".log" test below.
    const bool regenerate = argc == 3 && std::strcmp(argv[1], "--regenerate") == 0;
    if (argc != (regenerate ? 3 : 2))
        return Usage();
    const std::string logPath = argv[argc - 1];
    // The last ".log" must also end the path: "trip.log" leads to "trip.expected", while
    // "trip.log.txt" is refused.
    const std::string::size_type dot = logPath.rfind(".log");
    if (dot == std::string::npos || dot + 4 != logPath.size())
        return Usage();
    const std::string expectedPath = logPath.substr(0, dot) + ".expected";

    std::ifstream log(logPath);
    if (!log) {
        std::fprintf(stderr, "%s: cannot be read\n", logPath.c_str());
        return 1;
    }
    SentenceDescriber describer;
    std::vector<std::string> decoded;
    // Grows together with decoded, so decoded[i] came from line lineNumbers[i] of the log.
    std::vector<std::size_t> lineNumbers;
    std::size_t number = 0;
    for (const std::string& line : ReadLines(log)) {
        // Counted before comments are skipped, so the numbers reported are those an editor shows.
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        decoded.push_back(describer.Describe(line));
        lineNumbers.push_back(number);
    }

    if (regenerate) {
        std::string text;
        for (const std::string& line : decoded)
            text += line + '\n';
        if (!WriteTextFile(expectedPath, text)) {
            std::fprintf(stderr, "%s: cannot be written\n", expectedPath.c_str());
            return 1;
        }
        std::printf("%s: %zu lines written\n", expectedPath.c_str(), decoded.size());
        return 0;
    }

    std::ifstream expectedFile(expectedPath);
    if (!expectedFile) {
        std::fprintf(stderr, "%s: missing; write it with --regenerate and check it\n", expectedPath.c_str());
        return 1;
    }
    const std::vector<std::string> expected = ReadLines(expectedFile);
    int differences = 0;
    // Runs to the end of the longer list, so a line missing on either side is a difference too.
    for (std::size_t i = 0; i < decoded.size() || i < expected.size(); ++i) {
        const char* want = i < expected.size() ? expected[i].c_str() : "(no line)";
        const char* got = i < decoded.size() ? decoded[i].c_str() : "(no line)";
        if (i < expected.size() && i < decoded.size() && expected[i] == decoded[i])
            continue;
        ++differences;
        // Past the last decoded line there is no log line to name. The position in the expectation
        // file is given instead, which is simply i + 1 because that file has no skipped lines.
        if (i < lineNumbers.size())
            std::fprintf(stderr, "%s:%zu:\n", logPath.c_str(), lineNumbers[i]);
        else
            std::fprintf(stderr, "%s:%zu:\n", expectedPath.c_str(), i + 1);
        std::fprintf(stderr, "  expected %s\n  decoded  %s\n", want, got);
    }
    if (differences > 0) {
        std::fprintf(
            stderr, "FAILED: %d of %zu lines differ\n", differences, std::max(decoded.size(), expected.size()));
        return 1;
    }
    std::printf("%s: %zu lines as expected\n", logPath.c_str(), decoded.size());
    return 0;
}
