/*
 * Reads a chart file's header into a list entry and answers whether the chart covers a position.
 * ReadHeader resets the entry, then ReadFrom checks the offsets and fills the fields, with the
 * scale key last, so a failed read leaves it 0. Bounds and outline points are unrolled around the
 * chart's centre, and longitudes must be moved by NearCentre before they are compared with them.
 * Covers loads a missing outline through ReadOutline and keeps it for later calls.
 */
#include "charts/maplist/ChartOutline.h"

#include "charts/chunks/ChunkFile.h"
#include "charts/quickchart/ChartGeoref.h"
#include "charts/quickchart/ChartHeader.h"
#include "charts/quickchart/ChartOutline.h"
#include "core/text/DateText.h"
#include "platform/ReadOnlyFile.h"

#include <cmath>
#include <limits>

namespace {

// The header's own rules beyond the shared chart checks: every offset the
// list reads lies inside the file.
bool FitsTheFile(const CChartHeader& header)
{
    const std::uint64_t size = header.FileSize();
    if (header.Check() != ChartProblem::None)
        return false;
    // Zero tiles would make the last table index below wrap round to a huge number.
    if (header.WidthTiles() == 0 || header.HeightTiles() == 0)
        return false;
    if (header.Word(kWordName) >= size || header.Word(kWordOutlineOffset) >= size)
        return false;
    const std::uint32_t extension = header.Word(kWordExtension);
    if (extension != 0) {
        // Added in 64 bits, as a 32-bit sum could wrap and pass.
        if (std::uint64_t { extension } + kExtensionBlockSize > size)
            return false;
        const auto block = header.ExtensionBlock();
        if (block[kExtensionMapType / 4] >= size || block[kExtensionDatumShift / 4] >= size)
            return false;
    }
    if (header.IsClassic()) {
        const std::uint64_t lastEntry
            = kTileTableOffset + 4 * (std::uint64_t { header.WidthTiles() } * header.HeightTiles() - 1);
        std::uint32_t lastOffset = 0x7FFFFFFF;
        if (lastEntry + 4 <= size)
            lastOffset = header.Word(static_cast<int>(lastEntry / 4));
        if (lastOffset >= size)
            return false;
    }
    return true;
}

std::uint32_t DateOf(const std::string& text)
{
    const long long value = ParseSlashDate(text);
    return value > 0 && value <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(value) : 0;
}

// The outline with every longitude within 180 degrees of the centre's.
std::vector<PlanePoint> OutlineAroundCentre(const CChartHeader& header, const CChartGeoref& georef)
{
    double centreLat = 0;
    double centreLon = 0;
    georef.PixelToLatLong(georef.Width() / 2.0, georef.Height() / 2.0, centreLat, centreLon);
    std::vector<PlanePoint> points;
    for (const ChartOutlinePoint& point : BuildChartOutline(header, georef)) {
        double lon = point.longitude;
        // With a centre of 179 a point at -178 differs by -357, the remainder is 3, and it becomes
        // 182, next to its neighbours.
        if (std::isfinite(centreLon))
            lon = centreLon + std::remainder(lon - centreLon, 360.0);
        points.push_back({ lon, point.latitude });
    }
    return points;
}

} // namespace

bool CChartOutline::ReadHeader(const std::string& filePath)
{
    *this = CChartOutline();
    // Set before ReadFrom, which needs the path for the chunk file test and as a spare name. The
    // argument must not be this entry's own path, since the reset above empties it.
    path = filePath;
    CReadOnlyFile file;
    if (!file.Open(filePath) || file.Size() < kMinFileSize)
        return false;
    if (!ReadFrom(CChartHeader::Read(file)) || file.HasChanged()) {
        scaleKey = 0; // a file cut or written again while it was read gives no entry either
        return false;
    }
    return true;
}

bool CChartOutline::ReadFrom(const CChartHeader& header)
{
    if (!FitsTheFile(header))
        return false;

    chunked = header.IsClassic() ? 0 : 1;
    flags = header.Word(kWordFlags);
    dataPresent = chunked ? (IsChunkFileComplete(path) ? 1 : 0) : 1;
    name = header.WordString(kWordName);
    if (name.empty())
        name = path;
    mapType = header.MapType();

    CChartGeoref georef;
    georef.Init(header);
    const double key = georef.ScaleAt(header.WidthTiles() * 32.0, header.HeightTiles() * 32.0);
    // A NaN key would break the sorted order the list searches by, and 0 is kept for unread
    // entries.
    if (!std::isfinite(key) || key <= 0)
        return false;

    std::vector<PlanePoint> points = OutlineAroundCentre(header, georef);
    for (const PlanePoint& point : points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            return false;
        bounds.Include(point.y, point.x);
    }
    // Stored outlines are loaded again when first needed; corners are kept.
    if (header.Word(kWordOutlineCount) < 1)
        outline = std::move(points);

    const std::string revision = header.WordString(kWordRevision);
    // The revision is used if a slash stands before its last four characters, as in "3/15/2021";
    // otherwise, or when it gives no date, the edition is tried.
    if (revision.size() > 5 && revision[revision.size() - 5] == '/')
        date = DateOf(revision);
    if (date == 0)
        date = DateOf(header.WordString(kWordEdition));
    scaleKey = key;
    return true;
}

bool CChartOutline::ReadOutline()
{
    CReadOnlyFile file;
    if (!file.Open(path))
        return false;
    const CChartHeader header = CChartHeader::Read(file);
    // The size test comes before the word is read; the OR lets two magic values that differ in the
    // lowest bit pass.
    if (header.FileSize() < 8 || (header.Word(kWordMagic) | 1) != kChartMagic)
        return false;
    CChartGeoref georef;
    georef.Init(header);
    outline = OutlineAroundCentre(header, georef);
    return !outline.empty() && !file.HasChanged();
}

double CChartOutline::NearCentre(double lon) const
{
    const double centre = (bounds.minLon + bounds.maxLon) / 2;
    return centre + std::remainder(lon - centre, 360.0);
}

bool CChartOutline::Covers(double lat, double lon)
{
    // NaN fails each ordered comparison, so it would slip through the bounds test below.
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return false;
    lon = NearCentre(lon);
    if (lon < bounds.minLon || lon > bounds.maxLon || lat < bounds.minLat || lat > bounds.maxLat)
        return false;
    if (outline.empty() && !ReadOutline())
        return false;
    return PointInPolygon(outline, lon, lat);
}

bool CChartOutline::BoundsOverlap(const CBounds& box) const
{
    // For a map from 170 to 190 and a box from -180 to -170, the box centre -175 moves to 185, the
    // shift is 360, and the box is compared as 180 to 190.
    const double shift = NearCentre((box.minLon + box.maxLon) / 2) - (box.minLon + box.maxLon) / 2;
    return bounds.maxLon > box.minLon + shift && box.maxLon + shift > bounds.minLon && bounds.maxLat > box.minLat
        && box.maxLat > bounds.minLat;
}
