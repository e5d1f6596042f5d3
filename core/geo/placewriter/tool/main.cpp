// ostrel-placewriter: makes a place-name file from a list, or searches one.
//
//   ostrel-placewriter LIST.txt OUTPUT.vtq
//     LIST.txt holds UTF-8 lines "category TAB latitude TAB longitude TAB name"
//   ostrel-placewriter --find TEXT FILE.vtq
//     prints "name TAB latitude TAB longitude TAB category" of every place
//     whose name contains TEXT, ignoring case

#include "core/files/AtomicFileWriter.h"
#include "core/geo/GeoNameDatabase.h"
#include "core/geo/placewriter/PlaceWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns 2 for a wrong command line, which keeps it apart from the 1 that file and list failures
// give.
int Usage(const char* problem)
{
    std::fprintf(stderr, "ostrel-placewriter: %s\n", problem);
    std::fprintf(stderr,
        "usage: ostrel-placewriter LIST.txt OUTPUT.vtq\n"
        "       ostrel-placewriter --find TEXT FILE.vtq\n");
    return 2;
}

// The list is read and checked in full before the output is opened, so a bad list never reaches
// the output path. An empty list is no error: it gives a file with just the 16-byte header.
int Write(const std::string& listPath, const std::string& outputPath)
{
    std::ifstream list(listPath, std::ios::binary);
    if (!list) {
        std::fprintf(stderr, "ostrel-placewriter: cannot read %s\n", listPath.c_str());
        return 1;
    }
    std::ostringstream text;
    text << list.rdbuf();
    placewriter::PlaceFile file;
    std::string error;
    if (!placewriter::ReadPlaceList(text.str(), file, error)) {
        std::fprintf(stderr, "ostrel-placewriter: %s: %s\n", listPath.c_str(), error.c_str());
        return 1;
    }
    AtomicFileWriter output(outputPath);
    // The chain stops at the first failure, so Commit runs only after all bytes were accepted.
    if (!output.Open() || !output.Write(placewriter::PlaceFileBytes(file)) || !output.Commit()) {
        std::fprintf(stderr, "ostrel-placewriter: cannot write %s\n", outputPath.c_str());
        return 1;
    }
    std::printf("%zu places in %zu categories\n", file.places.size(), file.categories.size());
    return 0;
}

// Names are stored in Latin-1, so the search text is converted before the database is opened, and
// results are converted back to UTF-8 for printing. Finding nothing prints nothing and still
// returns 0.
int Find(const std::string& text, const std::string& path)
{
    std::string latin1;
    if (!placewriter::Utf8ToLatin1(text, latin1))
        return Usage("the search text cannot be written in Latin-1");
    CGeoNameDatabase database;
    if (!database.Open(path)) {
        std::fprintf(stderr, "ostrel-placewriter: %s is not a usable place-name file\n", path.c_str());
        return 1;
    }
    std::vector<std::string> categories;
    GeoNameEntry category;
    // The categories are collected first, since a place carries only an index into them. Each call
    // moves the entry on, and the loop ends when it tests false.
    database.NextCategory(category);
    while (category) {
        // An unreadable name still adds an empty string; skipping it would shift the index of each
        // later category.
        categories.push_back(placewriter::Latin1ToUtf8(database.Name(category).value_or("")));
        database.NextCategory(category);
    }
    // Folded once, ahead of the loop, as the case-insensitive form of the text that FindNext is
    // given.
    const std::string upper = CGeoNameDatabase::FoldLatin1(latin1);
    GeoNameEntry place;
    database.FindNext(place, -1, upper);
    while (place) {
        const auto index = static_cast<std::size_t>(place.Category());
        const std::string name = placewriter::Latin1ToUtf8(database.Name(place).value_or(""));
        std::printf("%s\t%.6f\t%.6f\t%s\n", name.c_str(), place.Latitude(), place.Longitude(),
            index < categories.size() ? categories[index].c_str() : "");
        database.FindNext(place, -1, upper);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--find")
        return Find(args[1], args[2]);
    // rfind from position 0 tests only the start of the argument. A mistyped option followed by
    // one argument therefore gets the usage text instead of being opened as a list.
    if (args.size() == 2 && args[0].rfind("--", 0) != 0)
        return Write(args[0], args[1]);
    return Usage("expected a list and an output file, or --find TEXT and a file");
}
