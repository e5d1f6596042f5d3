#include "overlays/routing/Polyline.h"

#include "core/geo/GlobePosition.h"

#include <cstdint>

namespace {

constexpr int kMaximumGroups = 7; // 35 bits
constexpr double kScale = 1e5;

// Reads one value at `position`; false at the end of the text, on a
// character outside '?'..'~' or past the last group a value may have.
bool ReadValue(std::string_view text, std::size_t& position, std::int64_t& value)
{
    std::uint64_t bits = 0;
    for (int group = 0; group < kMaximumGroups; ++group) {
        if (position >= text.size())
            return false;
        const int code = static_cast<unsigned char>(text[position++]) - 63;
        if (code < 0 || code > 63)
            return false;
        bits |= static_cast<std::uint64_t>(code & 0x1f) << (5 * group);
        if ((code & 0x20) == 0) {
            const auto half = static_cast<std::int64_t>(bits >> 1);
            value = (bits & 1) ? ~half : half;
            return true;
        }
    }
    return false;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

bool DecodePolyline(std::string_view text, std::vector<PlanePoint>& points)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return false;

    // Each point is checked before the next is read, so the sums stay far
    // from overflowing.
    std::int64_t latitude = 0;
    std::int64_t longitude = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        std::int64_t latitudeDelta = 0;
        std::int64_t longitudeDelta = 0;
        if (!ReadValue(text, position, latitudeDelta) || !ReadValue(text, position, longitudeDelta))
            return false;
        latitude += latitudeDelta;
        longitude += longitudeDelta;
        // Dividing the exact integer gives the nearest double to the decimal.
        const double lat = static_cast<double>(latitude) / kScale;
        const double lon = static_cast<double>(longitude) / kScale;
        if (!IsOnGlobe(lat, lon))
            return false;
        points.push_back({ lon, lat });
    }
    return true;
}
