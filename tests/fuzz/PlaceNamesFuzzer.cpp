// Arbitrary bytes as a place-name file: Open and both walks must stay inside
// the bytes read and agree with a plain walk over a copy of the file (which
// passes over places not on the globe), read whole at once and through a
// window a few entries long. An input whose first byte is odd patches a sound file made by
// the place writer instead (so that the fuzzer starts from real structure): bytes 1 and 2 give the offset of the patch,
// the rest is written there, and bit 1 of the first byte cuts the file after the patch.

#include "core/geo/GeoNameDatabase.h"
#include "core/geo/GlobePosition.h"
#include "core/geo/placewriter/PlaceWriter.h"

#include <QtGlobal>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string& TemplateFile()
{
    static const std::string bytes = [] {
        placewriter::PlaceFile file;
        for (const char* name : { "Towns", "Islands", "Fields" }) {
            placewriter::Entry category;
            category.name = name;
            file.categories.push_back(category);
        }
        const char* names[] = { "London", "Avalon", "Z\xFCrich", "Kew", "Upper Little Snoring by the Marsh" };
        for (int i = 0; i < 5; ++i) {
            placewriter::Entry place;
            place.name = names[i];
            place.category = i % 3;
            place.latitude = 50 + i;
            place.longitude = -i;
            file.places.push_back(place);
        }
        return placewriter::PlaceFileBytes(file);
    }();
    return bytes;
}

std::string MakeFile(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || !(data[0] & 1))
        return std::string(reinterpret_cast<const char*>(data), size);
    std::string file = TemplateFile();
    const std::size_t offset = (data[1] | data[2] << 8) % file.size();
    const std::size_t length = std::min(size - 3, file.size() - offset);
    std::memcpy(file.data() + offset, data + 3, length);
    if (data[0] & 2)
        file.resize(offset + length);
    return file;
}

std::int32_t ReadI32(const std::string& bytes, std::size_t at)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// An entry as both walks see it; positions compare bit for bit.
struct Record {
    std::string name;
    std::int32_t category = 0;
    std::uint64_t latitude = 0;
    std::uint64_t longitude = 0;
    bool operator==(const Record&) const = default;
    bool IsOnGlobe() const { return ::IsOnGlobe(std::bit_cast<double>(latitude), std::bit_cast<double>(longitude)); }
};

Record FromBytes(const std::string& bytes, std::size_t at, std::size_t length)
{
    Record record;
    const std::string_view region(bytes.data() + at + 24, length - 24);
    record.name = region.substr(0, region.find('\0'));
    record.category = ReadI32(bytes, at + 4);
    std::memcpy(&record.latitude, bytes.data() + at + 8, 8);
    std::memcpy(&record.longitude, bytes.data() + at + 16, 8);
    return record;
}

Record FromEntry(const CGeoNameDatabase& database, const GeoNameEntry& entry)
{
    Record record;
    const std::optional<std::string> name = database.Name(entry);
    if (!name)
        std::abort(); // the file stays as it was
    record.name = *name;
    record.category = entry.Category();
    const double latitude = entry.Latitude();
    const double longitude = entry.Longitude();
    std::memcpy(&record.latitude, &latitude, 8);
    std::memcpy(&record.longitude, &longitude, 8);
    return record;
}

// The entries from `at`: `count` of them (all up to the first unsound one
// when negative); false when one of the counted entries is unsound.
bool PlainWalk(const std::string& bytes, std::size_t& at, long count, std::vector<Record>& records)
{
    for (long i = 0; count < 0 || i < count; ++i) {
        const std::size_t left = bytes.size() - at;
        const std::int32_t length = left >= 25 ? ReadI32(bytes, at) : 0;
        if (length < 25 || static_cast<std::size_t>(length) > left)
            return count < 0;
        records.push_back(FromBytes(bytes, at, static_cast<std::size_t>(length)));
        at += static_cast<std::size_t>(length);
    }
    return true;
}

// A name character matches a text character equal to it or to its upper case.
bool PlainContains(const std::string& name, const std::string& text)
{
    for (std::size_t start = 0; start + text.size() <= name.size(); ++start) {
        std::size_t i = 0;
        while (i < text.size()
            && (name[start + i] == text[i]
                || CGeoNameDatabase::FoldLatin1(static_cast<unsigned char>(name[start + i]))
                    == static_cast<unsigned char>(text[i])))
            ++i;
        if (i == text.size())
            return true;
    }
    return false;
}

std::vector<Record> Search(const CGeoNameDatabase& database, int category, const std::string& text)
{
    std::vector<Record> found;
    GeoNameEntry entry;
    for (database.FindNext(entry, category, text); entry; database.FindNext(entry, category, text))
        found.push_back(FromEntry(database, entry));
    return found;
}

} // namespace

// Rejected files are logged; thousands of lines a second would only slow the run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        static std::string name = (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp"))
            + "/fuzz_place_names-" + std::to_string(getpid()) + ".vtq";
        std::atexit([] { std::remove(name.c_str()); });
        return name;
    }();
    const std::string bytes = MakeFile(data, size);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
        std::abort();

    std::vector<Record> categories;
    std::vector<Record> places;
    std::size_t at = 16;
    bool sound = bytes.size() >= 44 && ReadI32(bytes, 0) == static_cast<std::int32_t>(CGeoNameDatabase::kMagic)
        && static_cast<std::uint32_t>(ReadI32(bytes, 4)) <= 1;
    if (sound)
        sound = PlainWalk(bytes, at, std::max(0, ReadI32(bytes, 8)), categories);
    if (sound)
        PlainWalk(bytes, at, -1, places);
    else
        categories.clear();

    // Read through the whole file at once and through a window of a few
    // entries, so that entries and names straddle its refills.
    for (const std::size_t window : { CGeoNameDatabase::kWindowBytes, 16 + size % 64 }) {
        CGeoNameDatabase database(window);
        if (database.Open(path) != sound || database.CategoryCount() != static_cast<int>(categories.size()))
            std::abort();
        std::vector<Record> found;
        GeoNameEntry entry;
        for (database.NextCategory(entry); entry; database.NextCategory(entry))
            found.push_back(FromEntry(database, entry));
        if (found != categories)
            std::abort();

        // Searches agree with a plain one over the names; the last bytes of
        // the input give a text of their own.
        const std::size_t ownSize = std::min<std::size_t>(size, 3);
        const std::string own(reinterpret_cast<const char*>(data) + size - ownSize, ownSize);
        for (const std::string& text : { std::string(), std::string("LON"), std::string("\xDC"), own }) {
            for (const int category : { -1, 0, 1 }) {
                std::vector<Record> expected;
                for (const Record& place : places) {
                    if ((category < 0 || place.category == category) && PlainContains(place.name, text)
                        && place.IsOnGlobe())
                        expected.push_back(place);
                }
                if (Search(database, category, text) != expected)
                    std::abort();
            }
        }
        if (database.WasCut())
            std::abort();
    }
    return 0;
}
