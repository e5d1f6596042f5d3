// Arbitrary text as an encoded polyline: decoding must neither crash nor read
// outside the text, and every point it gives lies within the latitude and
// longitude limits.

#include "core/geo/GlobePosition.h"
#include "overlays/routing/Polyline.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<PlanePoint> points;
    DecodePolyline(std::string_view(reinterpret_cast<const char*>(data), size), points);
    for (const PlanePoint& point : points) {
        if (!IsOnGlobe(point.y, point.x))
            std::abort();
    }
    return 0;
}
