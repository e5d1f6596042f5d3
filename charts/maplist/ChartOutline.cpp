#include "charts/maplist/ChartOutline.h"

#include "charts/chunks/ChunkFile.h"
#include "charts/quickchart/ChartGeoref.h"
#include "charts/quickchart/ChartHeader.h"
#include "charts/quickchart/ChartOutline.h"
#include "core/text/DateText.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Most charts keep their header strings and outline near the start: the
// first bytes are read at once, and the file is mapped only when something
// the list reads lies beyond them. Only the pages the header reads are
// touched either way; tile data is never read.
constexpr qint64 kPrefixBytes = 128 * 1024;

class ChartFileBytes {
public:
    bool ReadPrefix(const std::string& path)
    {
        m_file.setFileName(QString::fromStdString(path));
        if (!m_file.open(QIODevice::ReadOnly) || m_file.size() <= 0)
            return false;
        m_fileSize = static_cast<std::uint64_t>(m_file.size());
        m_prefix.resize(static_cast<std::size_t>(std::min(m_file.size(), kPrefixBytes)));
        if (m_file.read(reinterpret_cast<char*>(m_prefix.data()), static_cast<qint64>(m_prefix.size()))
            != static_cast<qint64>(m_prefix.size()))
            return false;
        m_header = CChartHeader(m_prefix.data(), m_prefix.size());
        return true;
    }

    bool Map()
    {
        const std::uint8_t* data = m_file.map(0, m_file.size());
        if (!data)
            return false;
        m_header = CChartHeader(data, m_fileSize);
        return true;
    }

    const CChartHeader& Header() const { return m_header; }
    std::uint64_t FileSize() const { return m_fileSize; }
    // Whether the header's bytes may stop short of the file.
    bool IsPartial() const { return m_header.FileSize() < m_fileSize; }

private:
    QFile m_file;
    std::vector<std::uint8_t> m_prefix;
    std::uint64_t m_fileSize = 0;
    CChartHeader m_header;
};

// The string at the offset ends inside the bytes at hand (or is absent).
bool StringIsWhole(const CChartHeader& header, std::uint32_t offset)
{
    return offset == 0 || offset >= header.FileSize()
        || std::memchr(header.Data() + offset, 0, static_cast<std::size_t>(header.FileSize() - offset)) != nullptr;
}

bool Fits(const CChartHeader& header, std::uint64_t offset, std::uint64_t length)
{
    return offset <= header.FileSize() && length <= header.FileSize() - offset;
}

// Whatever the outline needs lies in the bytes at hand: the extension
// block, the datum shift and the stored points.
bool OutlineIsWhole(const CChartHeader& header)
{
    const std::uint32_t extension = header.Word(kWordExtension);
    if (extension != 0) {
        if (!Fits(header, extension, kExtensionBlockSize))
            return false;
        const std::uint32_t shift = header.ExtensionBlock()[kExtensionDatumShift / 4];
        if (shift != 0 && !Fits(header, shift, 16))
            return false;
    }
    const std::uint32_t count = header.Word(kWordOutlineCount);
    return count < 1 || count > 0x7FFFFFFF
        || Fits(header, header.Word(kWordOutlineOffset), std::uint64_t { count } * 16);
}

// The header's own rules beyond the shared chart checks: every offset the
// list reads lies inside the file.
bool FitsTheFile(const CChartHeader& header)
{
    const std::uint64_t size = header.FileSize();
    if (header.Check() != ChartProblem::None)
        return false;
    if (header.WidthTiles() == 0 || header.HeightTiles() == 0)
        return false;
    if (header.Word(kWordName) >= size || header.Word(kWordOutlineOffset) >= size)
        return false;
    const std::uint32_t extension = header.Word(kWordExtension);
    if (extension != 0) {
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
    path = filePath;
    ChartFileBytes file;
    if (!file.ReadPrefix(filePath) || file.FileSize() < kMinFileSize)
        return false;
    if (ReadFrom(file.Header(), file.IsPartial()))
        return true;
    if (!file.IsPartial() || !file.Map())
        return false;
    return ReadFrom(file.Header(), false);
}

bool CChartOutline::ReadFrom(const CChartHeader& header, bool partial)
{
    if (!FitsTheFile(header))
        return false;
    const std::uint32_t stringOffsets[] = { header.Word(kWordName), header.ExtensionBlock()[kExtensionMapType / 4],
        header.Word(kWordRevision), header.Word(kWordEdition) };
    if (partial) {
        for (const std::uint32_t offset : stringOffsets) {
            if (!StringIsWhole(header, offset))
                return false;
        }
        if (!OutlineIsWhole(header))
            return false;
    }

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
    if (revision.size() > 5 && revision[revision.size() - 5] == '/')
        date = DateOf(revision);
    if (date == 0)
        date = DateOf(header.WordString(kWordEdition));
    scaleKey = key;
    return true;
}

bool CChartOutline::ReadOutline()
{
    ChartFileBytes file;
    if (!file.ReadPrefix(path))
        return false;
    if (file.IsPartial() && !OutlineIsWhole(file.Header()) && !file.Map())
        return false;
    const CChartHeader& header = file.Header();
    if (header.FileSize() < 8 || (header.Word(kWordMagic) | 1) != kChartMagic)
        return false;
    CChartGeoref georef;
    georef.Init(header);
    outline = OutlineAroundCentre(header, georef);
    return !outline.empty();
}

double CChartOutline::NearCentre(double lon) const
{
    const double centre = (bounds.minLon + bounds.maxLon) / 2;
    return centre + std::remainder(lon - centre, 360.0);
}

bool CChartOutline::Covers(double lat, double lon)
{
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
    const double shift = NearCentre((box.minLon + box.maxLon) / 2) - (box.minLon + box.maxLon) / 2;
    return bounds.maxLon > box.minLon + shift && box.maxLon + shift > bounds.minLon && bounds.maxLat > box.minLat
        && box.maxLat > bounds.minLat;
}
