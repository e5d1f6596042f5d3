/*
 * Opens quick chart files, shares one chart object per file name and draws areas of it as 32-bit
 * colours. Acquire and Release count the holders through a registry, and Construct picks the class
 * from the first bytes of the file. Open then loads the header, palette, mixing table and
 * georeference that the drawing methods rely on. RenderTile chooses a drawing method by zoom
 * level, and each of them fetches 64 by 64 tiles of palette indices into the scratch buffer of the
 * caller's context. When the files change during drawing, the chart is marked as changed and the
 * area is drawn again.
 */
#include "charts/quickchart/QuickChart.h"

#include "charts/codec/BitReverse.h"
#include "charts/quickchart/ChartLocationResolver.h"
#include "charts/quickchart/ChartOutline.h"
#include "charts/quickchart/QuickChart1.h"
#include "charts/quickchart/QuickChart3.h"
#include "core/text/StringUtils.h"
#include "shell/MessageBoxes.h"
#include "shell/StatusText.h"

#include <QFile>

#include <cstring>
#include <map>

namespace {

// The chart given out for each file; user-interface thread only.
std::map<std::string, CQuickChart*>& Registry()
{
    // Holds plain pointers: removing an entry does not delete its chart, which happens in Release
    // when the last holder lets go.
    static std::map<std::string, CQuickChart*> registry;
    return registry;
}

constexpr const char* kProblemTitle = "Problem";
constexpr const char* kChangedText
    = "The map \"%s\" changed while it was open: it shows as missing until it is opened again";
constexpr std::uint8_t kOutsideIndex = 1;
constexpr std::uint8_t kMissingIndex = 1;
constexpr std::uint8_t kMissingEdgeIndex = 0;

// Index of the tile holding a chart pixel coordinate (any sign).
int TileOf(int pixel)
{
    // The shift rounds down, so pixel -1 is in tile -1; a division by 64 would put it in tile 0.
    return pixel >> 6;
}

} // namespace

CQuickChart::CQuickChart() = default;

CQuickChart::~CQuickChart()
{
    Close();
}

CQuickChart* CQuickChart::Acquire(VT_HWND window, const std::string& fileName, const OpenCallback& done)
{
    auto& registry = Registry();
    const auto given = registry.find(fileName);
    if (given != registry.end() && given->second->IsStale()) {
        // Its holders keep it, showing it as missing, until they let go.
        given->second->MarkChanged();
        registry.erase(given);
    } else if (given != registry.end()) {
        CQuickChart* chart = given->second;
        ++chart->m_references;
        if (done)
            done(chart, chart->IsOpen());
        return chart;
    }
    CQuickChart* chart = Construct(fileName);
    if (!chart)
        return nullptr;
    // Registered before it opens: the callback may run during opening and
    // may even release the chart, which deletes it.
    chart->m_references = 1;
    registry[fileName] = chart;
    chart->Open(window, fileName, [chart, done](bool ok) {
        if (done)
            done(chart, ok);
    });
    // The chart may be deleted by now, so only its address is compared and nothing is read through
    // it. A chart that failed to open is still returned, unless the callback released it.
    const auto found = registry.find(fileName);
    return found != registry.end() && found->second == chart ? chart : nullptr;
}

void CQuickChart::Release(CQuickChart* chart)
{
    if (!chart || chart->m_references == 0 || --chart->m_references != 0)
        return;
    auto& registry = Registry();
    const auto found = registry.find(chart->m_fileName);
    // A changed chart may have been replaced under the same name; comparing the pointers keeps its
    // last release from removing the newer chart's entry.
    if (found != registry.end() && found->second == chart)
        registry.erase(found);
    delete chart;
}

// Counts registry entries: a chart that failed to open counts until it is released, while a
// changed one that Acquire dropped does not.
std::size_t CQuickChart::OpenChartCount()
{
    return Registry().size();
}

CQuickChart* CQuickChart::Construct(const std::string& fileName)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    std::uint32_t words[2] = { 0, 0 };
    const qint64 got = file.read(reinterpret_cast<char*>(words), sizeof words);
    file.close();
    // Setting the lowest bit before comparing accepts two signatures that differ only in that bit.
    // A file shorter than eight bytes is refused here too.
    if (got != static_cast<qint64>(sizeof words) || (words[0] | 1) != kChartMagic)
        return nullptr;
    CQuickChart* chart = nullptr;
    // The type is the top byte of the second word: 0x02001234 would give type 2.
    switch (static_cast<std::uint8_t>(words[1] >> 24)) {
    case kChartTypeClassic:
        chart = new CQuickChart1;
        break;
    case kChartTypeChunked:
    case kChartTypeChunkedAlt:
        chart = new CQuickChart3;
        break;
    default:
        return nullptr;
    }
    chart->m_fileName = fileName;
    return chart;
}

// Neither registers the chart nor sets its reference count, so Acquire cannot hand it out to
// others. The pointer is returned without a check that it still exists, so the callback must not
// delete the chart if the caller goes on to use the result. Null means that Construct refused the
// file, and then the callback is not called.
CQuickChart* CQuickChart::CreateNew(VT_HWND window, const std::string& fileName, const OpenCallback& done)
{
    CQuickChart* chart = Construct(fileName);
    if (chart) {
        chart->Open(window, fileName, [chart, done](bool ok) {
            if (done)
                done(chart, ok);
        });
    }
    return chart;
}

// Closes the chart before the callback runs, so the callback sees it closed. The callback comes
// last because it may delete the chart, after which no member may be touched. An empty text fails
// without a message box.
void CQuickChart::Fail(VT_HWND window, const std::string& text, const std::function<void(bool)>& done)
{
    if (!text.empty())
        MessageBoxInfoStr(window, kProblemTitle, text);
    Close();
    if (done)
        done(false);
}

void CQuickChart::Open(VT_HWND window, const std::string& fileName, const std::function<void(bool)>& done)
{
    Close();
    m_fileName = fileName;
    if (!m_file.Open(fileName) || m_file.Size() == 0 || m_file.Size() > 0xFFFFFFFFu)
        return Fail(window, {}, done);

    m_header = CChartHeader::Read(m_file);
    ChartProblem problem = m_header.Check();
    if (problem == ChartProblem::None && !m_header.HoldTileTable())
        problem = ChartProblem::Incomplete; // cut while it was read
    if (problem != ChartProblem::None)
        return Fail(window, m_header.ProblemText(problem, fileName), done);

    m_width = m_header.WidthPixels();
    m_height = m_header.HeightPixels();
    m_extensionString = m_header.ExtensionString();
    m_palette = m_header.Palette();
    m_mixing = m_header.MixingTable();
    m_georef.Init(m_header);

    // Set before OpenChunkFile runs; if that fails, Fail clears it again through Close.
    m_open = true;
    if (!OpenChunkFile())
        return Fail(window, {}, done);
    if (done)
        done(true);
}

// Keeps m_fileName, which Release needs to find the registry entry even after a failed opening.
// The mixing table pointer is dropped before the header it was taken from is replaced.
void CQuickChart::Close()
{
    m_resolver.reset();
    m_mixing = nullptr;
    m_header = CChartHeader();
    m_fileBlocks.Clear();
    m_file.Close();
    m_changed = false;
    m_georef.Clear();
    m_open = false;
}

bool CQuickChart::IsInsideOutline(double lat, double lon)
{
    if (!m_open)
        return false;
    // Built at the first query only, and once even if several threads ask together.
    std::call_once(m_outlineBuilt, [this] {
        for (const ChartOutlinePoint& point : BuildChartOutline(m_header, m_georef))
            m_outline.push_back({ point.longitude, point.latitude });
    });
    // The outline stores longitude first, so the two coordinates change places here.
    return PointInPolygon(m_outline, lon, lat);
}

bool CQuickChart::IsStale() const
{
    return m_open && (HasChangedOnDisk() || FilesChanged() || !m_file.IsAt(m_fileName));
}

void CQuickChart::MarkChanged()
{
    // Only the first caller to set the flag goes on, so writes are stopped and the status text is
    // shown once even when several threads notice the change.
    if (m_changed.exchange(true, std::memory_order_acq_rel))
        return;
    StopWrites();
    // As the list of maps names it.
    const std::string name = m_header.WordString(kWordName);
    SetStatusText(FormatString(kChangedText, (name.empty() ? m_fileName : name).c_str()));
}

void CQuickChart::FillMissing(std::uint8_t* out, int level)
{
    // A reduced tile has fewer rows but keeps 64 bytes per row: level 1 has 32 rows, 2048 bytes.
    // The top row and left column get another index, which draws a grid over missing areas.
    std::memset(out, kMissingIndex, static_cast<std::size_t>(kTileBytes) >> level);
    std::memset(out, kMissingEdgeIndex, kTileSize); // stored row 0 is the top row
    for (int row = 0; row < (kTileSize >> level); ++row)
        out[row * kTileSize] = kMissingEdgeIndex;
}

// Returns true when it has filled the tile, so that nothing needs to be read for it. Only whole
// tiles count as inside: a width of 640 pixels gives columns 0 to 9.
bool CQuickChart::FillTileOutsideGrid(int x, int y, int level, std::uint8_t* out) const
{
    if (x >= 0 && y >= 0 && x < m_width / kTileSize && y < m_height / kTileSize)
        return false;
    std::memset(out, kOutsideIndex, static_cast<std::size_t>(kTileBytes) >> level);
    return true;
}

// Returns 0 when the area was drawn and 1 when the chart is closed, the arguments are out of range
// or a tile could not be fetched.
int CQuickChart::RenderTile(int x0, int y0, int w, int h, int stride, int z, std::uint32_t* out, RenderContext& context)
{
    if (!m_open || w <= 0 || h <= 0 || z < -kMaxTileLevel || z > kMaxTileLevel)
        return 1;
    // Tiles read after the files changed may hold another edition's bytes
    // (read now or kept from before), so then none is kept.
    const bool changedBefore = HasChangedOnDisk();
    const int result = RenderLevel(x0, y0, w, h, stride, z, out, context);
    // A chart already known as changed needs no second pass.
    if (changedBefore || !FilesChanged())
        return result;
    MarkChanged();
    return RenderLevel(x0, y0, w, h, stride, z, out, context);
}

int CQuickChart::RenderLevel(
    int x0, int y0, int w, int h, int stride, int z, std::uint32_t* out, RenderContext& context)
{
    if (z < 0)
        return RenderMagnified(x0, y0, w, h, stride, z, out, context);
    if (z == 0)
        return RenderFull(x0, y0, w, h, stride, out, context);
    return RenderReduced(x0, y0, w, h, stride, z, out, context);
}

// Enlarges each chart pixel to a block of m by m output pixels; at z = -2, m is 4 and a width of
// 256 covers 64 chart pixels. The origin need not lie on a tile edge: from x0 = 100 those 64
// pixels take columns 100 to 127 from tile 1 and 128 to 163 from tile 2.
int CQuickChart::RenderMagnified(
    int x0, int y0, int w, int h, int stride, int z, std::uint32_t* out, RenderContext& context)
{
    const int shift = -z;
    const int m = 1 << shift;
    const int sourceWidth = w >> shift;
    const int sourceHeight = h >> shift;
    std::uint8_t* tile = context.tile.data();
    for (int ty = TileOf(y0); ty <= TileOf(y0 + sourceHeight - 1); ++ty) {
        for (int tx = TileOf(x0); tx <= TileOf(x0 + sourceWidth - 1); ++tx) {
            if (FetchTile(tx, ty, 0, tile, context) != 0)
                return 1;
            const int top = std::max(ty * kTileSize, y0);
            const int bottom = std::min(ty * kTileSize + kTileSize, y0 + sourceHeight);
            const int left = std::max(tx * kTileSize, x0);
            const int right = std::min(tx * kTileSize + kTileSize, x0 + sourceWidth);
            for (int sy = top; sy < bottom; ++sy) {
                const std::uint8_t* row = tile + TileImageRow(sy - ty * kTileSize) * kTileSize;
                // The stride counts output pixels, not bytes.
                std::uint32_t* target = out + static_cast<std::ptrdiff_t>(sy - y0) * m * stride;
                for (int sx = left; sx < right; ++sx) {
                    const std::uint32_t colour = m_palette[row[sx - tx * kTileSize] & 127];
                    std::uint32_t* block = target + (sx - x0) * m;
                    for (int i = 0; i < m; ++i)
                        block[i] = colour;
                }
                // Only the first line of each block row is coloured pixel by pixel; the m - 1
                // lines below are copies of it, at 4 bytes per pixel.
                for (int i = 1; i < m; ++i)
                    std::memcpy(target + static_cast<std::ptrdiff_t>(i) * stride + (left - x0) * m,
                        target + (left - x0) * m, static_cast<std::size_t>(right - left) * m * 4);
            }
        }
    }
    return 0;
}

// Draws whole tiles only: the origin is rounded down to a tile edge and a remainder of w or h
// below 64 is left undrawn, so callers should pass multiples of 64.
int CQuickChart::RenderFull(int x0, int y0, int w, int h, int stride, std::uint32_t* out, RenderContext& context)
{
    std::uint8_t* tile = context.tile.data();
    for (int ty = 0; ty < h / kTileSize; ++ty) {
        for (int tx = 0; tx < w / kTileSize; ++tx) {
            if (FetchTile(TileOf(x0) + tx, TileOf(y0) + ty, 0, tile, context) != 0)
                return 1;
            std::uint32_t* target = out + static_cast<std::ptrdiff_t>(ty) * kTileSize * stride + tx * kTileSize;
            for (int r = 0; r < kTileSize; ++r) {
                const std::uint8_t* row = tile + TileImageRow(r) * kTileSize;
                std::uint32_t* line = target + static_cast<std::ptrdiff_t>(r) * stride;
                for (int c = 0; c < kTileSize; ++c)
                    line[c] = m_palette[row[c] & 127];
            }
        }
    }
    return 0;
}

// Turns each square of 2^z by 2^z chart pixels into one output pixel from four samples. At z = 2 a
// tile gives 16 by 16 pixels, and a width of 256 spans 16 tiles.
int CQuickChart::RenderReduced(
    int x0, int y0, int w, int h, int stride, int z, std::uint32_t* out, RenderContext& context)
{
    const int side = kTileSize >> z; // output pixels per tile
    const int half = 1 << (z - 1);
    const int tilesAcross = (w << z) / kTileSize;
    const int tilesDown = (h << z) / kTileSize;
    const std::uint8_t* mix = m_mixing;
    std::uint8_t* tile = context.tile.data();
    for (int ty = 0; ty < tilesDown; ++ty) {
        for (int tx = 0; tx < tilesAcross; ++tx) {
            // Level z - 1 is enough, because the sampled rows are multiples of half. This relies
            // on TileImageRow placing those rows within the shortened tile.
            if (FetchTile(TileOf(x0) + tx, TileOf(y0) + ty, z - 1, tile, context) != 0)
                return 1;
            std::uint32_t* target = out + static_cast<std::ptrdiff_t>(ty) * side * stride + tx * side;
            for (int k = 0; k < side; ++k) {
                const int r0 = k << z;
                const std::uint8_t* row0 = tile + TileImageRow(r0) * kTileSize;
                const std::uint8_t* row1 = tile + TileImageRow(r0 + half) * kTileSize;
                std::uint32_t* line = target + static_cast<std::ptrdiff_t>(k) * stride;
                for (int j = 0; j < side; ++j) {
                    const int c0 = j << z;
                    const int c1 = c0 + half;
                    // Palette indices cannot be averaged, so the table gives the index for each
                    // pair. The two diagonals are mixed first, then their results. At z = 2, k = 3
                    // and j = 5, the samples lie in rows 12 and 14 and columns 20 and 22.
                    const std::uint8_t first = mix[(row0[c0] & 127) * kPaletteSize + (row1[c1] & 127)];
                    const std::uint8_t second = mix[(row1[c0] & 127) * kPaletteSize + (row0[c1] & 127)];
                    line[j] = m_palette[mix[(first & 127) * kPaletteSize + (second & 127)] & 127];
                }
            }
        }
    }
    return 0;
}

void CQuickChart::GetRedirectedDownloadPath(const LocationCallback& done)
{
    // Created at the first request and kept for later ones until Close drops it.
    if (!m_resolver)
        m_resolver = std::make_unique<CChartLocationResolver>(m_fileName, m_header.ServerUrl());
    m_resolver->Resolve(done);
}

void CQuickChart::estimate_whole_map_size(const std::function<void(std::int64_t size)>& done)
{
    // The callback uses m_resolver, so the chart must stay open until the location arrives. A
    // location without a host is reported as size -1.
    GetRedirectedDownloadPath([this, done](const ChartDownloadLocation& location) {
        if (location.host.empty()) {
            done(-1);
            return;
        }
        m_resolver->Head(location, done);
    });
}
