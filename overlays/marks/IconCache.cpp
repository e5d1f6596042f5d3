#include "overlays/marks/IconCache.h"

#include "charts/drawing/ColouredIcon.h"
#include "charts/drawing/DrawingHelpers.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace {

struct IconEntry {
    std::string_view name;
    double x; // fraction of the width
    double y; // fraction of the height
};

constexpr std::array<IconEntry, 33> kIconTable { {
    { "Flag", 0.0862, 0.875 },
    { "Dot", 0.486, 0.486 },
    { "Pin", 0.937, 0.937 },
    { "Person", 0.592, 0.875 },
    { "X", 0.5, 0.5 },
    { "Anchor", 0.4375, 0.875 },
    { "Boat", 0.4375, 0.6 },
    { "Buoy_can", 11.0 / 24, 15.0 / 19 },
    { "Buoy_cardinal", 0.5625, 35.0 / 38 },
    { "Buoy_conical", 11.0 / 24, 0.84 },
    { "Buoy_round", 11.0 / 24, 0.84 },
    { "Car", 0.5625, 17.0 / 32 },
    { "Circle", 6.0 / 13, 6.0 / 13 },
    { "Deer", 0.5625, 17.0 / 32 },
    { "Exit", 16.0 / 31, 7.0 / 15 },
    { "First_aid", 0.5, 0.5 },
    { "Fish", 13.0 / 32, 8.0 / 17 },
    { "Fuel", 15.0 / 32, 27.0 / 32 },
    { "G_pin", 9.0 / 32, 31.0 / 33 },
    { "Geocache", 17.0 / 32, 8.0 / 13 },
    { "House", 0.625, 0.8125 },
    { "MOB", 10.0 / 21, 10.0 / 21 },
    { "Skull", 0.5, 23.0 / 32 },
    { "Square", 4.0 / 9, 4.0 / 9 },
    { "Tent", 0.6875, 23.0 / 32 },
    { "Tinydot", 1.0 / 3, 1.0 / 3 },
    { "Trackback", 4.0 / 9, 4.0 / 9 },
    { "Triangle", 7.0 / 15, 7.0 / 13 },
    { "Warning", 0.5, 0.5625 },
    { "Wreck", 13.0 / 32, 9.0 / 11 },
    { "Name", 0.0, 0.0 },
    { "Notes", 0.0, 0.0 },
    { "None", 0.0, 0.0 },
} };

constexpr std::array<std::string_view, 3> kLabels { "Name", "Notes", "None" };

// What is known of an icon name once it was loaded.
struct IconInfo {
    PlanePoint hotspot { 0.0, 0.0 };
    bool tinted = false;
};

// Tinted icons are kept per colour, the others under the colour 0.
using PixmapKey = std::pair<std::string, QRgb>;

// Nothing here makes a pixmap before an icon is asked for, so that the
// marks live without a graphical application until they are drawn.
struct IconCache {
    std::map<std::string, IconInfo, std::less<>> info;
    std::map<PixmapKey, CachedIcon> pixmaps;
    unsigned generation = 0;
};

IconCache& Cache()
{
    static IconCache cache;
    return cache;
}

bool IsLabel(std::string_view name)
{
    return std::find(kLabels.begin(), kLabels.end(), name) != kLabels.end();
}

} // namespace

std::vector<std::string> IconNames()
{
    std::vector<std::string> names;
    names.reserve(kIconTable.size());
    for (const IconEntry& entry : kIconTable)
        names.emplace_back(entry.name);
    return names;
}

PlanePoint IconHotspotFraction(std::string_view name)
{
    for (const IconEntry& entry : kIconTable) {
        if (entry.name == name)
            return { entry.x, entry.y };
    }
    return { 0.5, 0.5 };
}

const CachedIcon& GetCachedIconPixmap(const std::string& name, const QColor& colour)
{
    if (IsLabel(name)) {
        static const CachedIcon label { {}, { 0.0, 0.0 }, true };
        return label;
    }
    IconCache& cache = Cache();
    const auto known = cache.info.find(name);
    if (known != cache.info.end()) {
        const PixmapKey key { name, known->second.tinted ? colour.rgba() : 0 };
        if (const auto found = cache.pixmaps.find(key); found != cache.pixmaps.end())
            return found->second;
    }

    bool tinted = false;
    QPixmap pixmap = GetColouredIconPixmap(name + ".png", colour, tinted);
    if (known == cache.info.end()) {
        IconInfo info;
        info.tinted = tinted;
        if (!pixmap.isNull()) {
            double width = 0.0;
            double height = 0.0;
            GetPixmapLogicalSize(pixmap, width, height);
            const PlanePoint fraction = IconHotspotFraction(name);
            info.hotspot = { fraction.x * width, fraction.y * height };
        }
        cache.info.emplace(name, info);
    }
    const IconInfo& info = cache.info.find(name)->second;
    const PixmapKey key { name, info.tinted ? colour.rgba() : 0 };
    return cache.pixmaps[key] = CachedIcon { std::move(pixmap), info.hotspot, false };
}

void ResetIconCache()
{
    IconCache& cache = Cache();
    cache.info.clear();
    cache.pixmaps.clear();
    ++cache.generation;
}

unsigned IconCacheGeneration()
{
    return Cache().generation;
}

std::string NormaliseIconName(std::string_view name)
{
    if (name == "MOB")
        return std::string(name);
    std::string result;
    for (const char c : name) {
        // The first character kept is the initial, so that a name once
        // normalised stays as it is.
        const bool initial = result.empty();
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        if (lower && initial)
            result += static_cast<char>(c - 'a' + 'A');
        else if (upper && !initial)
            result += static_cast<char>(c - 'A' + 'a');
        else if (lower || upper || (c >= '0' && c <= '9') || c == '_')
            result += c;
        else if (c == ' ')
            result += '_';
    }
    return result;
}
