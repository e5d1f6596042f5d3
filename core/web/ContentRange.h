#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The bytes a 206 answer carries, as its Content-Range header
// "bytes <first>-<last>/<size>" names them; the size is kUnknownSize when
// the header gives "*".
struct ContentRange {
    static constexpr std::int64_t kUnknownSize = -1;

    std::int64_t first = 0;
    std::int64_t last = 0; // inclusive
    std::int64_t size = kUnknownSize;

    std::int64_t Length() const { return last - first + 1; }
    // Whether these are the `length` bytes from `start` that were asked, or
    // fewer only because the file ends before them.
    bool Answers(std::int64_t start, std::int64_t length) const;
};

// Nothing for a header of another form, or whose numbers make no range
// (the last byte before the first, or at or beyond the size).
std::optional<ContentRange> ParseContentRange(std::string_view header);
