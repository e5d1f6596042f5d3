#pragma once

#include "charts/quickchart/ChartLayout.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Why a chart file cannot be opened.
enum class ChartProblem {
    None,
    NotAChart, // wrong magic, or a chart type this program does not know
    NewerVersion, // format version above kMaxChartVersion
    Incomplete, // tables, tile offsets or the pixel size do not fit the file
    CatalogHeader, // an unconverted catalog header
};

struct ChartDatumShift {
    double latitude = 0; // degrees
    double longitude = 0; // degrees
    bool present = false;
};

// The first 8 bytes of the server block.
struct ChartServerBlockHead {
    std::uint32_t length = 0;
    std::uint32_t urlOffset = 0;
};

// A latitude/longitude pair in degrees.
struct ChartLatLon {
    double latitude = 0;
    double longitude = 0;
};

// Read-only view of a chart file's bytes with the header's fields. Every
// read is bounded by the file: a field that points past its end reads as
// absent (0, an empty string, no points).
class CChartHeader {
public:
    CChartHeader() = default;
    CChartHeader(const std::uint8_t* file, std::uint64_t fileSize);

    // The validity rules, in the order in which a chart is opened.
    ChartProblem Check() const;

    // The message shown for a problem of the file `fileName`.
    std::string ProblemText(ChartProblem problem, const std::string& fileName) const;

    const std::uint8_t* Data() const { return m_file; }
    std::uint64_t FileSize() const { return m_size; }

    // Header word `index`; 0 when it lies past the end of the file.
    std::uint32_t Word(int index) const;
    std::uint32_t Version() const { return Word(kWordVersion) & 0xFFFFFF; }
    std::uint8_t Type() const { return static_cast<std::uint8_t>(Word(kWordVersion) >> 24); }
    bool IsClassic() const { return Type() == kChartTypeClassic; }
    bool IsChunked() const { return Type() == kChartTypeChunked || Type() == kChartTypeChunkedAlt; }

    std::uint32_t WidthTiles() const { return Word(kWordWidthTiles); }
    std::uint32_t HeightTiles() const { return Word(kWordHeightTiles); }
    // Size in pixels; valid once Check() has passed.
    int WidthPixels() const { return static_cast<int>(WidthTiles() * kTileSize); }
    int HeightPixels() const { return static_cast<int>(HeightTiles() * kTileSize); }

    // The four cubic polynomials: x(lat, lon), y(lat, lon), lat(x, y), lon(x, y).
    std::array<double, kPolynomialCoefficients> Polynomials() const;

    // Palette colour `index` (0..127) as 0xAARRGGBB with alpha forced to 0xFF.
    std::uint32_t PaletteColour(int index) const;
    std::array<std::uint32_t, kPaletteSize> Palette() const;

    // The 128 x 128 colour-mixing table, or null when the file is too short.
    const std::uint8_t* MixingTable() const;

    // The NUL-terminated string at a file offset; empty for offset 0 or an
    // offset past the end. A string that runs to the end of the file is cut there.
    std::string String(std::uint64_t offset) const;
    std::string WordString(ChartHeaderWord word) const { return String(Word(word)); }

    // The extension block's words; all zero when the chart has none.
    std::array<std::uint32_t, kExtensionBlockSize / 4> ExtensionBlock() const;
    std::string MapType() const;
    std::string ExtensionString() const;
    ChartDatumShift DatumShift() const;
    ChartServerBlockHead ServerBlockHead() const;
    // The chunk-server URL named by the server block; empty when none.
    std::string ServerUrl() const;

    // The stored outline points; empty when there are none or they do not fit the file.
    std::vector<ChartLatLon> OutlinePoints() const;

    // File offset of the record of classic tile (x, y); 0 when the tile or
    // its table entry is outside the grid or the file.
    std::uint32_t TileRecordOffset(int x, int y) const;

private:
    bool Fits(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }
    std::uint32_t U32At(std::uint64_t offset) const;
    double F64At(std::uint64_t offset) const;

    const std::uint8_t* m_file = nullptr;
    std::uint64_t m_size = 0;
};
