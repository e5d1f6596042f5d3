// Walks of a place-name file of 1,000,000 names (4 to 30 characters in 8
// categories), as the find place dialog walks it on every keystroke: the
// whole file for "LON" (many hits), "QXZ" (none) and a category with a
// text, once warm and once as the first walk after mapping the file. Beside
// them, `LC_ALL=C grep -c -i -F` over the same names as a text file. The
// target is a warm walk within one frame (16 ms); the counter "RssAnon kB"
// is the anonymous memory that opening and walking added (target under 1 MB).

#include "core/geo/GeoNameDatabase.h"
#include "core/geo/placewriter/PlaceWriter.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kPlaces = 1'000'000;
constexpr int kCategories = 8;

// Names from syllables, so that some texts hit often and others never.
std::string MakeName(std::uint32_t& state)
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

const Gazetteer& Data()
{
    static const Gazetteer gazetteer;
    return gazetteer;
}

int CountMatches(const CGeoNameDatabase& database, int category, const char* text)
{
    int count = 0;
    GeoNameEntry place;
    for (database.FindNext(place, category, text); place; database.FindNext(place, category, text))
        ++count;
    return count;
}

long RssAnonKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    }
    return -1;
}

void BM_WarmWalk(benchmark::State& state, int category, const char* text)
{
    CGeoNameDatabase database;
    if (!database.Open(Data().path)) {
        state.SkipWithError("cannot open the place file");
        return;
    }
    int hits = CountMatches(database, category, text);
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = CountMatches(database, category, text));
    state.counters["hits"] = hits;
    state.counters["file MB"] = static_cast<double>(Data().bytes) / (1024.0 * 1024.0);
}

// Each iteration maps the file afresh and times only the walk that follows.
void BM_FirstWalkAfterOpen(benchmark::State& state)
{
    Data();
    const long before = RssAnonKilobytes();
    long after = before;
    for (auto _ : state) {
        CGeoNameDatabase database;
        if (!database.Open(Data().path)) {
            state.SkipWithError("cannot open the place file");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(CountMatches(database, -1, "LON"));
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        after = std::max(after, RssAnonKilobytes());
    }
    state.counters["RssAnon kB"] = static_cast<double>(after - before);
}

// grep reads the same names as a text file, process start included.
void BM_Grep(benchmark::State& state, const char* text)
{
    const std::string command = "LC_ALL=C grep -c -i -F '" + std::string(text) + "' '" + Data().textPath + "'";
    long hits = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::FILE* grep = popen(command.c_str(), "r");
        if (!grep || std::fscanf(grep, "%ld", &hits) != 1) {
            if (grep)
                pclose(grep);
            state.SkipWithError("grep did not run");
            return;
        }
        pclose(grep);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

} // namespace

BENCHMARK_CAPTURE(BM_WarmWalk, LON, -1, "LON")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarmWalk, QXZ, -1, "QXZ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarmWalk, category3_LON, 3, "LON")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstWalkAfterOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_Grep, LON, "LON")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Grep, QXZ, "QXZ")->Unit(benchmark::kMillisecond)->UseManualTime();
