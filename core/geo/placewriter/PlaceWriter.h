#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writes place-name files for tests, benchmarks and maps, sound or with
// chosen faults. It shares no code with the reader, so that tests check the
// reader against an independent answer.
namespace placewriter {

inline constexpr std::uint32_t kMagic = 0x6187FEB2;

// A category block or a place record.
struct Entry {
    std::int32_t category = 0; // a record's category block index
    double latitude = 0;
    double longitude = 0;
    std::string name; // Latin-1
    std::optional<std::int32_t> length; // the length field, when it must lie
    bool terminated = true; // false: the entry ends with the name, without its NUL
};

struct PlaceFile {
    std::uint32_t magic = kMagic;
    std::uint32_t version = 1;
    std::optional<std::int32_t> categoryCount; // the header's count, when it must differ
    std::vector<Entry> categories;
    std::vector<Entry> places;
    std::optional<std::size_t> size; // cut (or pad with zeros) the file to this size
};

std::string PlaceFileBytes(const PlaceFile& file);

// Adds the places of UTF-8 lines "category TAB latitude TAB longitude TAB
// name" (empty lines skipped); categories are numbered in order of first
// use. Names are converted to Latin-1; a line that cannot be, or whose
// numbers are not a position, stops the reading with an error naming the line.
bool ReadPlaceList(std::string_view text, PlaceFile& file, std::string& error);

// UTF-8 to Latin-1; false for invalid UTF-8 or characters beyond U+00FF.
bool Utf8ToLatin1(std::string_view utf8, std::string& latin1);
std::string Latin1ToUtf8(std::string_view latin1);

} // namespace placewriter
