/*
 * Checks how a Content-Range header is read and how the range read is judged against a request.
 * Both tests run over tables: the first gives header texts to ParseContentRange and compares the
 * parts, the second builds ranges directly and calls Answers with a start and a length. First and
 * last are both inclusive, so 0-99 is 100 bytes.
 */
#include "core/web/ContentRange.h"

#include <gtest/gtest.h>

namespace {

TEST(ContentRange, ReadsOnlyAWholeRangeOfBytes)
{
    struct Case {
        const char* header;
        std::optional<ContentRange> range;
    };
    // The last byte must lie below the size: 4999 passes for 5000, while 5000 does not. Twenty
    // nines do not fit 64 bits; 9223372036854775807 does, but counting its bytes as last - first +
    // 1 would overflow.
    const Case cases[] = {
        { "bytes 0-99/5000", ContentRange { 0, 99, 5000 } },
        { "bytes 4950-4999/5000", ContentRange { 4950, 4999, 5000 } },
        { "bytes 7-7/*", ContentRange { 7, 7, ContentRange::kUnknownSize } },
        { "bytes 2147483608-2147483647/2147483648", ContentRange { 2147483608, 2147483647, 2147483648 } },
        { "", std::nullopt },
        { "bytes */5000", std::nullopt }, // the unsatisfied range of a 416
        { "bytes 0-99", std::nullopt },
        { "bytes 0-99/", std::nullopt },
        { "bytes 0-99/5000 ", std::nullopt },
        { "bytes 0-99/5000x", std::nullopt },
        { "bytes=0-99/5000", std::nullopt },
        { "items 0-99/5000", std::nullopt },
        { "bytes -1-99/5000", std::nullopt },
        { "bytes +0-99/5000", std::nullopt },
        { "bytes 0--99/5000", std::nullopt },
        { "bytes 100-99/5000", std::nullopt },
        { "bytes 0-5000/5000", std::nullopt },
        { "bytes 0-99/-5000", std::nullopt },
        { "bytes 0-99999999999999999999/*", std::nullopt },
        { "bytes 0-9223372036854775807/*", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::optional<ContentRange> range = ParseContentRange(c.header);
        // Ends the test on a mismatch, since c.range is dereferenced below whenever range holds a
        // value.
        ASSERT_EQ(range.has_value(), c.range.has_value());
        if (range) {
            EXPECT_EQ(range->first, c.range->first);
            EXPECT_EQ(range->last, c.range->last);
            EXPECT_EQ(range->size, c.range->size);
        }
    }
}

// A range answers what was asked when it is the same, or ends early only
// because the file ends.
TEST(ContentRange, AnswersTheRangeAskedOrItsPartBeforeTheEnd)
{
    struct Case {
        ContentRange range;
        std::int64_t start;
        std::int64_t length;
        bool answers;
    };
    // 100 bytes asked at 4950 would reach 5049, so a range ending at 4999, the last byte of 5000,
    // answers. With the size unknown, 1000-1049 cannot be shown to end with the file and fails.
    const Case cases[] = {
        { { 1000, 1099, 5000 }, 1000, 100, true },
        { { 1000, 1099, ContentRange::kUnknownSize }, 1000, 100, true },
        { { 4950, 4999, 5000 }, 4950, 100, true },
        { { 0, 99, 100 }, 0, 1000, true },
        { { 1001, 1099, 5000 }, 1000, 100, false },
        { { 1000, 1049, 5000 }, 1000, 100, false },
        { { 1000, 1049, ContentRange::kUnknownSize }, 1000, 100, false },
        { { 1000, 1100, 5000 }, 1000, 100, false },
        { { 1000, 1000, 5000 }, 1000, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.first) + "-" + std::to_string(c.range.last) + "/"
            + std::to_string(c.range.size) + " for " + std::to_string(c.length) + " at " + std::to_string(c.start));
        EXPECT_EQ(c.range.Answers(c.start, c.length), c.answers);
    }
}

} // namespace
