// Arbitrary bytes as a chart file: validation, every header field, the
// georeference, the outline, the tiles of a classic chart and the map
// list's entry of the file must stay inside the file and never crash, and
// the header read through the file with only its first bytes held must
// read every field as the header over all its bytes does. An input whose
// first byte is odd patches a valid chart made by the chart writer instead
// (so that the fuzzer starts from real structure): bytes 1..3 give the
// offset of the patch, the rest is written there, and bit 1 of the first
// byte cuts the file after the patch.

#include "charts/maplist/ChartOutline.h"
#include "charts/quickchart/ChartGeoref.h"
#include "charts/quickchart/ChartHeader.h"
#include "charts/quickchart/ChartOutline.h"
#include "charts/quickchart/QuickChart1.h"
#include "platform/ReadOnlyFile.h"

#include "charts/writer/ChartGeorefFit.h"
#include "charts/writer/ChartWriter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::vector<std::uint8_t>& TemplateChart()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> indices(128 * 128);
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<std::uint8_t>(i % 128 < 64 ? (i / 128) % 5 : (i * 7919) % 128);
        chartwriter::ChartOptions options;
        options.name = "Template";
        options.mapType = "Marine";
        options.serverUrl = "https://host/path.vc3";
        options.datumShift = true;
        options.outline = { { 1, 2 }, { 1, 3 }, { 2, 3 } };
        options.polynomials
            = chartwriter::MakeChartPolynomials({ 50, 51, 3, 4 }, 128, 128, chartwriter::Projection::Linear);
        options.kindOfTile = [](int x, int y) {
            const chartwriter::TileKind kinds[] = { chartwriter::TileKind::RunLength, chartwriter::TileKind::BitPacked,
                chartwriter::TileKind::Huffman, chartwriter::TileKind::Enciphered };
            return kinds[x + 2 * y];
        };
        return chartwriter::ClassicChartBytes(chartwriter::ImageFromIndices(128, 128, indices), options);
    }();
    return bytes;
}

std::vector<std::uint8_t> MakeFile(const std::uint8_t* data, std::size_t size)
{
    if (size < 4 || !(data[0] & 1))
        return std::vector<std::uint8_t>(data, data + size);
    std::vector<std::uint8_t> file = TemplateChart();
    const std::size_t offset = (data[1] | data[2] << 8 | data[3] << 16) % file.size();
    const std::size_t length = std::min(size - 4, file.size() - offset);
    std::copy(data + 4, data + 4 + length, file.begin() + static_cast<std::ptrdiff_t>(offset));
    if (data[0] & 2)
        file.resize(offset + length);
    return file;
}

// The entry the map list makes of the file, read through its path.
void ReadAsListEntry(const std::string& path)
{
    CChartOutline entry;
    if (entry.ReadHeader(path)) {
        if (!(entry.scaleKey > 0) || !std::isfinite(entry.bounds.minLon) || !std::isfinite(entry.bounds.maxLat))
            std::abort();
        entry.Covers((entry.bounds.minLat + entry.bounds.maxLat) / 2, (entry.bounds.minLon + entry.bounds.maxLon) / 2);
    }
}

// Every field of the header read through the file, with only its first
// bytes held, is the field of the header over all of them.
void CompareWithHeaderOfTheFile(const CChartHeader& whole, const std::string& path, std::uint64_t heldBytes)
{
    CReadOnlyFile file;
    if (!file.Open(path))
        std::abort();
    const CChartHeader read = CChartHeader::Read(file, heldBytes);
    if (read.Check() != whole.Check() || read.FileSize() != whole.FileSize())
        std::abort();
    for (int word = 0; word < 24; ++word) {
        if (read.Word(word) != whole.Word(word)
            || read.WordString(static_cast<ChartHeaderWord>(word))
                != whole.WordString(static_cast<ChartHeaderWord>(word)))
            std::abort();
    }
    const ChartDatumShift shift = read.DatumShift();
    const ChartDatumShift wholeShift = whole.DatumShift();
    if (read.MapType() != whole.MapType() || read.ExtensionString() != whole.ExtensionString()
        || read.ServerUrl() != whole.ServerUrl() || read.Palette() != whole.Palette()
        || shift.present != wholeShift.present || std::memcmp(&shift.latitude, &wholeShift.latitude, 8) != 0
        || std::memcmp(&shift.longitude, &wholeShift.longitude, 8) != 0)
        std::abort();
    const std::vector<ChartLatLon> points = read.OutlinePoints();
    const std::vector<ChartLatLon> wholePoints = whole.OutlinePoints();
    if (points.size() != wholePoints.size()
        || (!points.empty() && std::memcmp(points.data(), wholePoints.data(), points.size() * 16) != 0))
        std::abort();
    for (int tile = 0; tile < 64; ++tile) {
        if (read.TileRecordOffset(tile % 8, tile / 8) != whole.TileRecordOffset(tile % 8, tile / 8))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the file's bytes, so that any read past it is caught.
    const std::vector<std::uint8_t> file = MakeFile(data, size);
    const int fd = memfd_create("chart.vtc", MFD_CLOEXEC);
    if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size()))
        std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ReadAsListEntry(path);
    const CChartHeader header(file.data(), file.size());
    CompareWithHeaderOfTheFile(header, path, size % 0x8000);
    close(fd);
    const ChartProblem problem = header.Check();
    header.ProblemText(problem, "fuzz.vtc");
    for (int word = 0; word < 24; ++word)
        header.WordString(static_cast<ChartHeaderWord>(word));
    header.MapType();
    header.ExtensionString();
    header.ServerUrl();
    header.DatumShift();
    header.Palette();
    if (problem != ChartProblem::None)
        return 0;

    CChartGeoref georef;
    georef.Init(header);
    BuildChartOutline(header, georef);
    double point[2];
    georef.LatLongToPixel(10, 20, point);
    int x = 0;
    int y = 0;
    georef.LatLongToPixelInside(-10, 200, x, y);
    georef.NorthVector(1, 1);

    if (!header.IsClassic())
        return 0;
    const std::uint8_t* mixing = header.MixingTable();
    if (!mixing)
        std::abort();
    std::uint8_t tile[4096];
    int tiles = 0;
    for (std::uint32_t ty = 0; ty < header.HeightTiles() && tiles < 64; ++ty) {
        for (std::uint32_t tx = 0; tx < header.WidthTiles() && tiles < 64; ++tx, ++tiles) {
            const std::uint32_t offset = header.TileRecordOffset(static_cast<int>(tx), static_cast<int>(ty));
            std::uint8_t notDecoded = 0;
            const std::size_t available = offset < file.size() ? file.size() - offset : 0;
            CQuickChart1::ReadClassicTile(
                available ? file.data() + offset : nullptr, available, tile, 64 >> (tiles % 7), notDecoded);
            for (int i = 0; i < (64 >> (tiles % 7)) * 64; ++i) {
                if (tile[i] > 127)
                    std::abort();
            }
        }
    }
    return 0;
}
