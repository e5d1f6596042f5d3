#pragma once

#include "charts/quickchart/ChartLayout.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CReadOnlyFile;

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

// A chart file's header fields over its bytes: the first bytes held in
// memory, the rest, when the file is open, read from it when asked. Every
// read is bounded by the file: a field that points past its end, or that
// the file no longer holds whole, reads as absent (0, an empty string, no
// points).
class CChartHeader {
public:
    // Bytes held in memory when read from a file: the header tables, and
    // most charts' strings and outline, which follow them.
    static constexpr std::uint64_t kHeldBytes = 128 * 1024;

    CChartHeader() = default;
    // A copy of the whole file's bytes.
    CChartHeader(const std::uint8_t* file, std::uint64_t fileSize);
    // The file's first `heldBytes` bytes (the header tables at least), read
    // now; `file` stays open while the header is used.
    static CChartHeader Read(const CReadOnlyFile& file, std::uint64_t heldBytes = kHeldBytes);

    // Holds a classic chart's whole tile offset table in memory too, so that
    // tiles are located without a read. False when the file no longer holds it.
    bool HoldTileTable();

    // The validity rules, in the order in which a chart is opened.
    ChartProblem Check() const;

    // The message shown for a problem of the file `fileName`.
    std::string ProblemText(ChartProblem problem, const std::string& fileName) const;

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

    // The 128 x 128 colour-mixing table, or null when the bytes held do not
    // hold it; it lives as long as the header.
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
    // Holds the file's first bytes up to `end` (no further than the file).
    bool HoldBytes(std::uint64_t end);
    // The count of bytes at the offset copied into `buffer`: from memory,
    // then from the file; short at the end of the file or where it no
    // longer holds them.
    std::size_t ReadBytes(std::uint64_t offset, void* buffer, std::size_t length) const;
    std::uint32_t U32At(std::uint64_t offset) const;
    double F64At(std::uint64_t offset) const;

    std::vector<std::uint8_t> m_held; // the file's first bytes
    std::uint64_t m_size = 0; // of the file
    const CReadOnlyFile* m_file = nullptr; // the rest; none when all is held
};
