#pragma once

// The place-name file of the place search benchmarks: 1,000,000 names of 4
// to 30 characters from syllables, in 8 categories, spread over the world
// between 60 S and 60 N; beside it the same names as a text file.

#include "core/geo/GeoNameDatabase.h"
#include "core/geo/placewriter/PlaceWriter.h"

#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace benchplaces {

inline constexpr int kPlaces = 1'000'000;
inline constexpr int kCategories = 8;

// A name from syllables, so that some texts hit often and others never;
// `state` steps a linear congruential generator.
inline std::string MakeName(std::uint32_t& state)
{
    static const char* const kSyllables[] = { "lon", "don", "ber", "ga", "ri", "sto", "ham", "vil", "ton", "mar", "ke",
        "ash", "ford", "wick", "by", "thorpe", "lea", "mouth", "bridge", "ing", "el", "ro", "sa", "na", "up" };
    const auto random = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    const std::size_t length = 4 + random() % 27;
    std::string name;
    while (name.size() < length) {
        if (!name.empty() && random() % 7 == 0)
            name += ' ';
        name += kSyllables[random() % std::size(kSyllables)];
    }
    name.resize(length);
    if (name.back() == ' ')
        name.back() = 'e';
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

struct Gazetteer {
    QTemporaryDir folder;
    std::string path;
    std::string textPath;
    std::size_t bytes = 0;

    Gazetteer()
    {
        placewriter::PlaceFile file;
        for (int i = 0; i < kCategories; ++i) {
            placewriter::Entry category;
            category.name = "Category " + std::to_string(i);
            file.categories.push_back(category);
        }
        std::ofstream text(folder.path().toStdString() + "/names.txt");
        std::uint32_t state = 2024;
        file.places.reserve(kPlaces);
        for (int i = 0; i < kPlaces; ++i) {
            placewriter::Entry place;
            place.name = MakeName(state);
            place.category = static_cast<std::int32_t>(state >> 8) % kCategories;
            place.latitude = -60 + (state % 12000) / 100.0;
            place.longitude = -180 + (state % 36000) / 100.0;
            text << place.name << '\n';
            file.places.push_back(std::move(place));
        }
        textPath = folder.path().toStdString() + "/names.txt";
        path = folder.path().toStdString() + "/places.vtq";
        const std::string contents = placewriter::PlaceFileBytes(file);
        bytes = contents.size();
        std::ofstream(path, std::ios::binary) << contents;
    }
};

// Made at the first call, kept until the process ends.
inline const Gazetteer& Data()
{
    static const Gazetteer gazetteer;
    return gazetteer;
}

// The places of the category (-1 for all) whose names hold the text, as
// the find place dialog walks them.
inline int CountMatches(const CGeoNameDatabase& database, int category, const std::string& text)
{
    int count = 0;
    GeoNameEntry place;
    for (database.FindNext(place, category, text); place; database.FindNext(place, category, text))
        ++count;
    return count;
}

} // namespace benchplaces
