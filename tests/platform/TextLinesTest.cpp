#include "platform/TextLines.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using ostrel::test::TestHome;
using ostrel::test::WriteFile;

TEST(TextLines, ReadFirstLineSkipsEmptyLines)
{
    const std::pair<std::string, std::string> cases[] = {
        { "\r\n\nversion 3\r\nnext\n", "version 3" },
        { "only", "only" },
        { "", "" },
        { "\n\n", "" },
        // Comment lines (first non-blank character '#') and blank lines are
        // skipped, as in every text file the program reads line by line.
        { "# redirect\n\nhost", "host" },
        { "  # indented comment\n\t \nchart.example\n", "chart.example" },
        { "# only comments\n#\n", "" },
        { "host # not a comment\n", "host # not a comment" },
        { "  kept as read \n", "  kept as read " },
        { std::string("a\0b\r\n", 5), "ab" },
    };
    const std::string file = TestHome() + "/lines.txt";
    for (const auto& [contents, line] : cases) {
        WriteFile(file, contents);
        EXPECT_EQ(ReadFirstLine(file), line);
    }
    EXPECT_EQ(ReadFirstLine(TestHome() + "/missing"), "");
}

} // namespace
