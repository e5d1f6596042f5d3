/*
 * Builds place-name files in memory from a PlaceFile, which can be filled by hand or from a
 * tab-separated text list. The bytes are a 16-byte header, the category blocks, then the places,
 * with both kinds of entry in the same layout. A place refers to its category by position among
 * the blocks, so their order must not change once places exist. Optional fields override what is
 * written without altering the entries themselves.
 */
#include "core/geo/placewriter/PlaceWriter.h"

#include "core/geo/GlobePosition.h"

#include <QString>
#include <QStringDecoder>

#include <charconv>
#include <cstring>

namespace placewriter {

namespace {

// Length and category at 4 bytes each, latitude and longitude at 8 each.
constexpr std::size_t kFixedEntryBytes = 24;

// Least significant byte first whatever the host's byte order: kMagic comes out as B2 FE 87 61.
void AppendU32(std::string& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

void AppendF64(std::string& bytes, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        bytes += static_cast<char>(bits >> (8 * i) & 0xFF);
}

void AppendEntry(std::string& bytes, const Entry& entry)
{
    // The length counts the whole entry, itself included: "Rome" with its NUL gives 24 + 4 + 1 =
    // 29. An override changes only the field, not the bytes that follow.
    const std::size_t trueLength = kFixedEntryBytes + entry.name.size() + (entry.terminated ? 1 : 0);
    AppendU32(bytes, static_cast<std::uint32_t>(entry.length.value_or(static_cast<std::int32_t>(trueLength))));
    AppendU32(bytes, static_cast<std::uint32_t>(entry.category));
    AppendF64(bytes, entry.latitude);
    AppendF64(bytes, entry.longitude);
    bytes += entry.name;
    if (entry.terminated)
        bytes += '\0';
}

// The whole field has to be a number. from_chars ignores the locale and takes no leading space or
// plus sign, so " 51.5" and "51.5x" both fail.
bool ParseNumber(std::string_view text, double& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string PlaceFileBytes(const PlaceFile& file)
{
    std::string bytes;
    AppendU32(bytes, file.magic);
    AppendU32(bytes, file.version);
    AppendU32(bytes,
        static_cast<std::uint32_t>(file.categoryCount.value_or(static_cast<std::int32_t>(file.categories.size()))));
    AppendU32(bytes, 0);
    for (const Entry& category : file.categories)
        AppendEntry(bytes, category);
    for (const Entry& place : file.places)
        AppendEntry(bytes, place);
    // Comes last so that the cut or padding applies to the finished file, and may fall inside an
    // entry or the header.
    if (file.size)
        bytes.resize(*file.size, '\0');
    return bytes;
}

// Adds to what the file already holds and reuses its categories. A bad line leaves the places of
// earlier lines in it but adds nothing of its own, since all checks come before the first
// push_back.
bool ReadPlaceList(std::string_view text, PlaceFile& file, std::string& error)
{
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before empty lines are skipped, so that errors give the line as an editor shows
        // it.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        std::string_view fields[4];
        // Only the first three tabs separate fields; the name is the rest of the line and may hold
        // tabs or be empty.
        for (int i = 0; i < 3; ++i) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos) {
                error = "line " + std::to_string(lineNumber) + ": expected category, latitude, longitude and name "
                    + "separated by tabs";
                return false;
            }
            fields[i] = line.substr(0, tab);
            line.remove_prefix(tab + 1);
        }
        fields[3] = line;
        Entry place;
        std::string category;
        if (!ParseNumber(fields[1], place.latitude) || !ParseNumber(fields[2], place.longitude)
            || !IsOnGlobe(place.latitude, place.longitude)) {
            error = "line " + std::to_string(lineNumber) + ": the latitude and longitude are not a position";
            return false;
        }
        if (!Utf8ToLatin1(fields[0], category) || !Utf8ToLatin1(fields[3], place.name)) {
            error = "line " + std::to_string(lineNumber) + ": the category or the name cannot be written in Latin-1";
            return false;
        }
        std::size_t index = 0;
        // Compares Latin-1 bytes exactly, so "Town" and "town" become two categories.
        while (index < file.categories.size() && file.categories[index].name != category)
            ++index;
        if (index == file.categories.size()) {
            Entry block;
            block.name = category;
            file.categories.push_back(std::move(block));
        }
        place.category = static_cast<std::int32_t>(index);
        file.places.push_back(std::move(place));
    }
    return true;
}

bool Utf8ToLatin1(std::string_view utf8, std::string& latin1)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    // Decoding happens when the result becomes a QString, so the error can be asked for only after
    // that.
    if (decoder.hasError())
        return false;
    latin1.clear();
    for (const QChar c : text) {
        // NUL is refused because it ends a name in the file. Characters beyond U+FFFF arrive as
        // surrogates and fail the upper limit.
        if (c.unicode() > 0xFF || c.unicode() == 0)
            return false;
        latin1 += static_cast<char>(c.unicode());
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view latin1)
{
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size())).toStdString();
}

} // namespace placewriter
