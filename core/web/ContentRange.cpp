/*
 * Reads a Content-Range header by eating it from the front, and checks a range against the bytes
 * requested. Each helper shortens the text only on success, and the parser chains them, so the
 * first mismatch ends the parse.
 */
#include "core/web/ContentRange.h"

#include <charconv>
#include <limits>

namespace {

// Reads the decimal count the text begins with and drops it from the text.
bool TakeCount(std::string_view& text, std::int64_t& count)
{
    // from_chars would take a minus sign, so a digit is demanded first.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool TakeText(std::string_view& text, std::string_view expected)
{
    if (text.substr(0, expected.size()) != expected)
        return false;
    text.remove_prefix(expected.size());
    return true;
}

} // namespace

bool ContentRange::Answers(std::int64_t start, std::int64_t length) const
{
    if (first != start || length < 1)
        return false;
    const std::int64_t askedLast = start + length - 1;
    // Asking 100 bytes from 950 makes askedLast 1049; last 999 is accepted with size 1000, but not
    // with the size unknown.
    return last == askedLast || (last < askedLast && size != kUnknownSize && last == size - 1);
}

std::optional<ContentRange> ParseContentRange(std::string_view header)
{
    ContentRange range;
    if (!TakeText(header, "bytes ") || !TakeCount(header, range.first) || !TakeText(header, "-")
        || !TakeCount(header, range.last) || !TakeText(header, "/") || range.last < range.first
        || range.last == std::numeric_limits<std::int64_t>::max()) // its length would not fit
        return std::nullopt;
    if (header == "*")
        return range;
    if (!TakeCount(header, range.size) || !header.empty() || range.last >= range.size)
        return std::nullopt;
    return range;
}
