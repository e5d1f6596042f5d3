#pragma once

#include "charts/quickchart/ChartGeoref.h"
#include "charts/quickchart/ChartHeader.h"
#include "charts/quickchart/ChartLayout.h"
#include "charts/tiles/TileKey.h"
#include "core/geo/PlaneGeometry.h"
#include "platform/FileBlockCache.h"
#include "platform/ReadOnlyFile.h"
#include "shell/VtHwnd.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CChartLocationResolver;
class CChunkDownloader;
class CChunkFile;

// Where a chart's chunk file lies on a server. An empty host means none.
struct ChartDownloadLocation {
    bool secure = false;
    std::string host;
    std::string path;
    int port = 0; // 0: the scheme's default port
};

// An open chart file: its validated header, palette and georeference, and
// the rendering of chart pixels from tiles. The header tables are held in
// memory; everything else is read from the file (never mapped, so a file
// that another program cuts or rewrites while it is open never faults),
// the blocks holding tile records kept for later renders. Each render
// looks after its reads whether the files are still as they were opened:
// once they are not, no tile is read from them again (every tile shows as
// missing, so none is drawn from another edition, read now or kept) and
// the status line says so once. Charts are shared by file
// name through a registry with a reference count (Acquire / Release,
// user-interface thread only); a chart whose files changed is not given
// out again. RenderTile and FetchTile run on tile worker threads; what
// they read of the chart stays unchanged until it is deleted, so they take
// no lock of their own.
class CQuickChart {
public:
    // Called by a chunked chart's tile fetch when a chunk holds less detail
    // than wanted (presentLevel greater than wantedLevel); worker thread.
    using MissingChunk
        = bool (*)(void* argument, CChunkFile* chunkFile, int row, int column, int presentLevel, int wantedLevel);

    // Per-worker state handed to FetchTile.
    struct RenderContext {
        MissingChunk missingChunk = nullptr;
        void* argument = nullptr;
        std::uint8_t notDecoded = 0;
        std::uint32_t largestLevelGap = 0;
        // Bytes read from the chart's files: a chunk's words, a classic
        // tile's record, read through the chart file's block last read.
        std::vector<std::uint32_t> readBuffer;
        CFileBlockCache::Reader fileBlock;
        std::array<std::uint8_t, kTileBytes> tile {};
    };

    using OpenCallback = std::function<void(CQuickChart* chart, bool opened)>;
    using LocationCallback = std::function<void(const ChartDownloadLocation& location)>;

    virtual ~CQuickChart();
    CQuickChart(const CQuickChart&) = delete;
    CQuickChart& operator=(const CQuickChart&) = delete;

    // The one chart object of a file, with one more reference. A chart that
    // exists already is given to the callback at once with its open flag;
    // a new one is opened and given to the callback when opening ends
    // (possibly before Acquire returns). A chart whose files changed or were
    // replaced since it opened stays with those who hold it, and a new one
    // is opened. Null, without a callback, when
    // the file cannot be read or is no chart of a known type; null as well
    // when the callback released the chart while it opened.
    static CQuickChart* Acquire(VT_HWND window, const std::string& fileName, const OpenCallback& done);
    // Drops one reference; the last one deletes the chart.
    static void Release(CQuickChart* chart);
    // Number of charts in the registry.
    static std::size_t OpenChartCount();

    // A new chart object for the file, opened, outside the registry; null
    // (without a callback) when the file is no chart of a known type.
    static CQuickChart* CreateNew(VT_HWND window, const std::string& fileName, const OpenCallback& done);

    bool IsOpen() const { return m_open; }
    // Whether a render found the chart's files changed since they were
    // opened (written again, cut or grown by another program): its tiles
    // then show as missing until it is opened again. Any thread.
    bool HasChangedOnDisk() const { return m_changed.load(std::memory_order_acquire); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::string& FileName() const { return m_fileName; }
    const CChartHeader& Header() const { return m_header; }
    const CChartGeoref& Georef() const { return m_georef; }
    std::uint32_t PaletteColour(int index) const { return m_palette[static_cast<std::size_t>(index & 127)]; }
    const std::string& ExtensionString() const { return m_extensionString; }
    // The NUL-terminated string at a file offset; empty for 0 or past the end.
    std::string ReadHeaderString(std::uint32_t offset) const { return m_header.String(offset); }

    void LatLongToPixel(double lat, double lon, double& x, double& y) const
    {
        m_georef.LatLongToPixelXY(lat, lon, x, y);
    }
    void PixelToLatLong(double x, double y, double& lat, double& lon) const { m_georef.PixelToLatLong(x, y, lat, lon); }
    double ScaleAt(double x, double y) const { return m_georef.ScaleAt(x, y); }
    // Whether a position lies inside the chart's outline.
    bool IsInsideOutline(double lat, double lon);

    virtual void FlushChunkCache() { }
    virtual void InvalidateChunk(TileKey /*chunk*/) { }
    virtual bool IsChunkFileWritable() const { return false; }
    // Next run of downloaded chunks after the cursor; see CQuickChart3.
    virtual bool NextPresentRun(std::int64_t& /*cursor*/, double /*outline*/[8]) { return false; }
    // Next chunk begun but not complete after the cursor; see CQuickChart3.
    virtual bool NextPartialChunk(std::int64_t& /*cursor*/, double /*outline*/[8]) { return false; }
    // Whether a box (two longitudes, then two latitudes) is downloaded.
    virtual bool IsAreaPresent(const double /*box*/[4]) { return true; }
    // The companion chunk file of a chunked chart, null for a classic one.
    virtual CChunkFile* ChunkFile() { return nullptr; }
    // What fills that chunk file from its server, null for a classic chart.
    virtual CChunkDownloader* ChunkDownloader() { return nullptr; }

    // Tile (x, y) at `level` (0..6) into `out` (4096 >> level bytes in
    // stored row order); a missing tile once the chart changed on disk. 0 on
    // success, 1 when a chunked chart has no chunk file.
    virtual int FetchTile(int x, int y, int level, std::uint8_t* out, RenderContext& context) = 0;

    // Renders w x h output pixels at zoom z (-2..3; one output pixel covers
    // 2^z chart pixels) starting at chart pixel (x0, y0) into `out`
    // (row length `stride` pixels, 0xFFRRGGBB). For z >= 0, x0 and y0 are
    // multiples of 64 and w, h multiples of 64 >> z. 1 when a fetch failed
    // (rendering stops there), else 0. When the files changed before the
    // render's reads ended, every tile is rendered as missing.
    int RenderTile(int x0, int y0, int w, int h, int stride, int z, std::uint32_t* out, RenderContext& context);

    // The server location of the chart's chunk file, resolved once (a
    // failed resolution is tried again on the next call); callers arriving
    // while it is pending get its answer. The callback runs on the
    // user-interface thread, never after the chart is deleted.
    void GetRedirectedDownloadPath(const LocationCallback& done);
    // Size of the chunk file on its server, or -1 when it has no location
    // or the server does not answer.
    void estimate_whole_map_size(const std::function<void(std::int64_t size)>& done);

protected:
    CQuickChart();

    // Maps and validates the file; problems are shown under "Problem".
    void Open(VT_HWND window, const std::string& fileName, const std::function<void(bool)>& done);
    void Close();
    virtual bool OpenChunkFile() { return true; }

    const CReadOnlyFile& File() const { return m_file; }
    // Bytes of the chart file through the blocks of it kept while it is
    // open, as CFileBlockCache::Read; any thread.
    std::size_t ReadFileBytes(RenderContext& context, std::uint64_t offset, void* buffer, std::size_t length)
    {
        return m_fileBlocks.Read(context.fileBlock, offset, buffer, length);
    }
    // Whether the files are no longer as they were opened; any thread.
    virtual bool FilesChanged() const { return m_file.HasChanged(); }
    // Marks the chart changed on disk and says so in the status line, once;
    // any thread.
    void MarkChanged();
    // Called once when the chart is marked changed: nothing is written into
    // its files any more.
    virtual void StopWrites() { }

    // A tile that cannot be read: blank (index 1) with its top and left
    // edges in index 0, as an absent chunk shows.
    static void FillMissing(std::uint8_t* out, int level);

    // For FetchTile: true, with `out` filled with index 1, when tile (x, y)
    // lies outside the chart's grid.
    bool FillTileOutsideGrid(int x, int y, int level, std::uint8_t* out) const;

private:
    // A chart object of the file's type, not yet opened; null when the file
    // cannot be read or is no chart of a known type.
    static CQuickChart* Construct(const std::string& fileName);
    int RenderLevel(int x0, int y0, int w, int h, int stride, int z, std::uint32_t* out, RenderContext& context);
    int RenderMagnified(int x0, int y0, int w, int h, int stride, int z, std::uint32_t* out, RenderContext& context);
    int RenderFull(int x0, int y0, int w, int h, int stride, std::uint32_t* out, RenderContext& context);
    int RenderReduced(int x0, int y0, int w, int h, int stride, int z, std::uint32_t* out, RenderContext& context);
    void Fail(VT_HWND window, const std::string& text, const std::function<void(bool)>& done);
    // Open, and its files are no longer those it opened.
    bool IsStale() const;

    bool m_open = false;
    int m_width = 0;
    int m_height = 0;
    std::array<std::uint32_t, kPaletteSize> m_palette {};
    std::string m_extensionString;
    std::string m_fileName;
    CReadOnlyFile m_file;
    // 4 MB: the records of the tiles on a large screen, for every render.
    CFileBlockCache m_fileBlocks { m_file, 64 };
    std::atomic<bool> m_changed { false };
    std::uint32_t m_references = 0; // registry, user-interface thread
    CChartHeader m_header;
    CChartGeoref m_georef;
    const std::uint8_t* m_mixing = nullptr;
    std::once_flag m_outlineBuilt;
    std::vector<PlanePoint> m_outline; // (longitude, latitude), built on first use
    std::unique_ptr<CChartLocationResolver> m_resolver;
};
