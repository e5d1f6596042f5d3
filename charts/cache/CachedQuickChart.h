#pragma once

#include "charts/cache/CachedTile.h"
#include "charts/cache/TileGrid.h"
#include "charts/quickchart/QuickChart.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

class QPainter;

// The tile cache between an open chart and the chart view: paints the chart
// at an integer zoom level from cached 256 x 256 tiles, renders missing
// tiles on the chart's worker threads, lets coarser or finer cached tiles
// stand in meanwhile and, for a chunked chart, downloads missing chunks.
// User-interface thread, except for the worker side.
class CCachedQuickChart {
public:
    class CWorker;
    class CWebWorker;

    // The window is the item that repaints when the tiles were flushed.
    explicit CCachedQuickChart(VT_HWND window = {});
    ~CCachedQuickChart();
    CCachedQuickChart(const CCachedQuickChart&) = delete;
    CCachedQuickChart& operator=(const CCachedQuickChart&) = delete;

    // Closes what was open and opens the chart file through the registry,
    // its questions and messages at the window (which repaints nothing).
    // 0 when the registry gave a chart (`done` follows when it has opened,
    // with false when opening failed), -1 when it gave none (`done` got false).
    int Open(VT_HWND window, const char* path, const std::function<void(bool)>& done);
    // Stops the workers, releases the chart and frees every cached tile.
    void Close();

    // Paints the rectangle (left, top, right, bottom in display pixels)
    // showing chart pixel `origin` at its top-left corner, at `level` (one
    // display pixel covers 2^level chart pixels). Queues missing tiles.
    // Once the chart changed on disk, the tiles rendered before go, so that
    // every tile shows as missing. False (after filling the rectangle
    // white) when no chart is open.
    bool Paint(QPainter* painter, const double rect[4], const double origin[2], int level);
    // Whether a repaint would show something new: rendered tiles waiting
    // or chunks arrived. Also keeps chunk downloads going.
    bool HasNewTiles();
    // Drops every cached tile and decoded chunk, then repaints the window.
    void FlushTiles();

    bool ContainsPosition(double lat, double lon);
    double GetScaleAtCentre() const;
    double GetScaleAt(double x, double y) const;

    CQuickChart* Chart() const { return m_chart; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::size_t CachedTileCount() const { return m_tiles.size(); }
    // The tiles in the cache, most recently useful first.
    const std::list<CachedTile*>& CachedTiles() const { return m_tiles; }
    // Threads of the worker pool; 0 before the first paint.
    int WorkerThreads() const;
    // Tiles queued or being rendered.
    bool IsRendering() const;
    // Chunks still to be downloaded for the tiles shown.
    std::size_t WantedChunks() const;
    // Chunk downloads that failed in a row; past three, no chunk is asked
    // for again.
    int DownloadFailures() const;
    // Chunk downloads under way; those started before the failures passed
    // three still end.
    int RunningDownloads() const;

    // The missing-chunk callback given to the chart's tile fetch (worker thread).
    static bool CheckAutoDownload(
        void* job, CChunkFile* chunkFile, int row, int column, int heldLevel, int wantedLevel);

private:
    void FreeTiles();
    void PlaceTiles();
    void DrawCells(QPainter* painter, double ox, double oy);
    void QueueMissing();
    void ProcessArrivedChunks();
    void DropStaleJobs();
    void DropStaleWanted();
    void MoveToBack(std::list<CachedTile*>::iterator tile);

    int m_width = 0;
    int m_height = 0;
    CQuickChart* m_chart = nullptr;
    VT_HWND m_window;
    TileGrid m_grid;
    std::list<CachedTile*> m_tiles; // most recently useful first
    std::unique_ptr<CWorker> m_worker;
    unsigned m_openGeneration = 0;
    unsigned m_arrivals = 0; // arrival batches processed
    bool m_changeSeen = false; // the chart changed on disk and its tiles went
};
