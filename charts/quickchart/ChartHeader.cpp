/*
 * Gives bounded access to the fields of a chart file, whose first bytes are held in memory and
 * whose remainder is read on demand. U32At, F64At and String rest on ReadBytes, which joins the
 * two sources; a number that cannot be read whole becomes 0. Since offset 0 means "none", a
 * missing extension block makes the map type, datum shift and server URL read as absent too. Check
 * should pass before the pixel sizes are used.
 */
#include "charts/quickchart/ChartHeader.h"

#include "core/text/StringUtils.h"
#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Largest chart side in tiles whose pixel size still fits an int.
constexpr std::uint32_t kMaxSideTiles = 0x7FFFFFFF / kTileSize;

// A classic chart must hold its tile offset table and 8 bytes beyond it.
constexpr std::uint64_t kBytesAfterTileTable = 8;

} // namespace

CChartHeader::CChartHeader(const std::uint8_t* file, std::uint64_t fileSize)
    : m_size(file ? fileSize : 0)
{
    // The bytes are copied, so the caller's buffer may go afterwards. A null pointer leaves size
    // 0, and every field then reads as absent.
    if (file)
        m_held.assign(file, file + fileSize);
}

CChartHeader CChartHeader::Read(const CReadOnlyFile& file, std::uint64_t heldBytes)
{
    CChartHeader header;
    header.m_size = file.Size();
    header.m_file = &file;
    // The result is not tested here: a short read leaves fewer bytes held than kHeaderTablesEnd,
    // which Check reports as Incomplete.
    header.HoldBytes(std::max<std::uint64_t>(heldBytes, kHeaderTablesEnd));
    return header;
}

bool CChartHeader::HoldBytes(std::uint64_t end)
{
    // Clamped to the file size, so true can mean that the whole file is held although more was
    // asked for.
    end = std::min(end, m_size);
    if (end <= m_held.size())
        return true;
    if (!m_file)
        return false;
    const std::size_t start = m_held.size();
    m_held.resize(static_cast<std::size_t>(end));
    const std::size_t got = m_file->Read(start, m_held.data() + start, m_held.size() - start);
    // Only the missing tail is read. Trimming to what arrived keeps m_held free of zero filler
    // that would pass for file content.
    m_held.resize(start + got);
    return m_held.size() == end;
}

bool CChartHeader::HoldTileTable()
{
    // Widened before multiplying, as the product of two 32-bit counts can overflow 32 bits. Each
    // tile takes 4 bytes: 100 x 50 tiles need 20000 bytes after the header tables.
    const std::uint64_t tiles = std::uint64_t { WidthTiles() } * HeightTiles();
    return !IsClassic() || HoldBytes(kTileTableOffset + tiles * 4);
}

std::size_t CChartHeader::ReadBytes(std::uint64_t offset, void* buffer, std::size_t length) const
{
    // Also keeps m_size - offset below from wrapping round.
    if (offset >= m_size)
        return 0;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_size - offset));
    std::size_t done = 0;
    if (offset < m_held.size()) {
        done = std::min(length, static_cast<std::size_t>(m_held.size() - offset));
        std::memcpy(buffer, m_held.data() + offset, done);
    }
    // Continues where the held bytes end: 10 bytes wanted from 4 before that end are 4 from memory
    // and 6 from the file.
    if (done < length && m_file)
        done += m_file->Read(offset + done, static_cast<std::uint8_t*>(buffer) + done, length - done);
    return done;
}

std::uint32_t CChartHeader::U32At(std::uint64_t offset) const
{
    std::uint32_t value = 0;
    // The offset is compared first so that the subtraction cannot wrap. memcpy allows unaligned
    // offsets, but it swaps no bytes, so the host must be little-endian like the file.
    if (offset <= m_held.size() && m_held.size() - offset >= sizeof value) {
        // Held, as the tile table is: tiles are located without a call.
        std::memcpy(&value, m_held.data() + offset, sizeof value);
        return value;
    }
    // A partly read value is discarded rather than returned half filled.
    return ReadBytes(offset, &value, sizeof value) == sizeof value ? value : 0;
}

double CChartHeader::F64At(std::uint64_t offset) const
{
    double value = 0;
    return ReadBytes(offset, &value, 8) == 8 ? value : 0;
}

std::uint32_t CChartHeader::Word(int index) const
{
    return index < 0 ? 0 : U32At(static_cast<std::uint64_t>(index) * 4);
}

ChartProblem CChartHeader::Check() const
{
    // Setting the low bit accepts both 0x1423D5FE and 0x1423D5FF.
    if (!Fits(0, 8) || (Word(kWordMagic) | 1) != kChartMagic)
        return ChartProblem::NotAChart;
    // Tested before the type, so a newer chart of an unknown type is reported as newer. The word
    // holds the type in its top byte and the version below: 0x20000004 is version 4 of type 0x20.
    if (Version() > kMaxChartVersion)
        return ChartProblem::NewerVersion;
    if (!IsClassic() && !IsChunked())
        return ChartProblem::NotAChart;
    // The tables are held in memory, or the file no longer holds them.
    if (m_held.size() < kHeaderTablesEnd || WidthTiles() > kMaxSideTiles || HeightTiles() > kMaxSideTiles)
        return ChartProblem::Incomplete;
    if (IsClassic()) {
        const std::uint64_t tiles = std::uint64_t { WidthTiles() } * HeightTiles(); // below 2^50
        if (!Fits(kTileTableOffset, tiles * 4 + kBytesAfterTileTable))
            return ChartProblem::Incomplete;
    }
    // Compares the whole word, type byte included, so only classic charts (type 0) of version 3 or
    // lower can match.
    if (Word(kWordVersion) <= 3 && (Word(kWordFlags) & kFlagCatalogHeader))
        return ChartProblem::CatalogHeader;
    return ChartProblem::None;
}

std::string CChartHeader::ProblemText(ChartProblem problem, const std::string& fileName) const
{
    switch (problem) {
    case ChartProblem::None:
        return {};
    case ChartProblem::NotAChart:
        return FormatString("Not a QuickChart: \"%s\"", fileName.c_str());
    case ChartProblem::NewerVersion:
        return FormatString("To open this map you need a newer version of your software.\n\n%s is version %x.",
            fileName.c_str(), Word(kWordVersion));
    case ChartProblem::Incomplete:
        return FormatString("The map file \"%s\" is incomplete or damaged.", fileName.c_str());
    case ChartProblem::CatalogHeader:
        return "This map is a catalog header and has not been completely converted.";
    }
    return {};
}

std::array<double, kPolynomialCoefficients> CChartHeader::Polynomials() const
{
    std::array<double, kPolynomialCoefficients> coefficients {};
    for (int i = 0; i < kPolynomialCoefficients; ++i)
        coefficients[static_cast<std::size_t>(i)] = F64At(kPolynomialsOffset + static_cast<std::uint64_t>(i) * 8);
    return coefficients;
}

std::uint32_t CChartHeader::PaletteColour(int index) const
{
    // The mask wraps the index into the table instead of rejecting it: 128 gives colour 0 and -1
    // gives colour 127.
    return U32At(kPaletteOffset + static_cast<std::uint64_t>(index & (kPaletteSize - 1)) * 4) | 0xFF000000u;
}

std::array<std::uint32_t, kPaletteSize> CChartHeader::Palette() const
{
    std::array<std::uint32_t, kPaletteSize> palette {};
    for (int i = 0; i < kPaletteSize; ++i)
        palette[static_cast<std::size_t>(i)] = PaletteColour(i);
    return palette;
}

const std::uint8_t* CChartHeader::MixingTable() const
{
    // The table ends at 0x5A0 + 0x4000 = 0x45A0, which is kHeaderTablesEnd, so it is present once
    // Check has passed. The pointer refers into m_held and is not the caller's to free.
    return kMixingTableOffset + kPaletteSize * kPaletteSize <= m_held.size() ? m_held.data() + kMixingTableOffset
                                                                             : nullptr;
}

std::string CChartHeader::String(std::uint64_t offset) const
{
    std::string text;
    if (offset == 0)
        return text;
    char piece[256];
    for (std::size_t got; (got = ReadBytes(offset, piece, sizeof piece)) > 0; offset += got) {
        // Appending piece as a C string is only valid once a NUL is known to lie within the bytes
        // read. A 300-character string takes 256 from the first piece and 44 from the second.
        if (std::memchr(piece, 0, got)) {
            text += piece; // up to its NUL
            break;
        }
        text.append(piece, got);
    }
    return text;
}

std::array<std::uint32_t, kExtensionBlockSize / 4> CChartHeader::ExtensionBlock() const
{
    std::array<std::uint32_t, kExtensionBlockSize / 4> block {};
    const std::uint32_t offset = Word(kWordExtension);
    // A block that fits only partly counts as missing, so no field is taken from a truncated one.
    if (offset == 0 || !Fits(offset, kExtensionBlockSize))
        return block;
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = U32At(offset + i * 4);
    return block;
}

std::string CChartHeader::MapType() const
{
    return String(ExtensionBlock()[kExtensionMapType / 4]);
}

std::string CChartHeader::ExtensionString() const
{
    return String(ExtensionBlock()[kExtensionString / 4]);
}

ChartDatumShift CChartHeader::DatumShift() const
{
    ChartDatumShift shift;
    const std::uint32_t offset = ExtensionBlock()[kExtensionDatumShift / 4];
    if (offset == 0 || !Fits(offset, 16))
        return shift;
    shift.latitude = F64At(offset);
    shift.longitude = F64At(offset + 8);
    // Separates a stored shift of zero from no shift; without one the zeros can still be added
    // harmlessly.
    shift.present = true;
    return shift;
}

ChartServerBlockHead CChartHeader::ServerBlockHead() const
{
    ChartServerBlockHead head;
    const std::uint32_t offset = ExtensionBlock()[kExtensionServerBlock / 4];
    if (offset == 0 || !Fits(offset, 8))
        return head;
    head.length = U32At(offset);
    head.urlOffset = U32At(offset + 4);
    return head;
}

std::string CChartHeader::ServerUrl() const
{
    const ChartServerBlockHead head = ServerBlockHead();
    // A head that is absent has length 0 and so gives no URL either.
    return head.length >= 8 ? String(head.urlOffset) : std::string();
}

std::vector<ChartLatLon> CChartHeader::OutlinePoints() const
{
    std::vector<ChartLatLon> points;
    const std::uint32_t count = Word(kWordOutlineCount);
    const std::uint32_t offset = Word(kWordOutlineOffset);
    // Checked before the resize, so a damaged count cannot ask for more memory than the file's own
    // size.
    if (count == 0 || !Fits(offset, std::uint64_t { count } * 16))
        return points;
    static_assert(sizeof(ChartLatLon) == 16, "a stored point is two doubles, latitude first");
    points.resize(count);
    const std::size_t bytes = std::size_t { count } * 16;
    if (ReadBytes(offset, points.data(), bytes) != bytes)
        points.clear();
    return points;
}

std::uint32_t CChartHeader::TileRecordOffset(int x, int y) const
{
    if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= WidthTiles()
        || static_cast<std::uint32_t>(y) >= HeightTiles())
        return 0;
    // Entries run row by row: in a chart 10 tiles wide, tile (3, 2) is entry 23, found 92 bytes
    // into the table.
    const std::uint64_t entry
        = std::uint64_t { static_cast<std::uint32_t>(y) } * WidthTiles() + static_cast<std::uint32_t>(x);
    return U32At(kTileTableOffset + entry * 4);
}
