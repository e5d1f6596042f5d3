#pragma once

#include "charts/chunks/ChunkDownloader.h"
#include "core/geo/PlaneGeometry.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CChunkFile;
class CQuickChart;
class CWebServer_NB_sliced;
struct CProgressDialogData;
struct ChartDownloadLocation;

// Downloads of many chunks of a chunked chart in advance: along a route,
// inside an area, or the whole map. Each fills the progress record (done
// and total in chunks, cancelled, finished, error text) and sets its
// finished flag exactly once; a download that selects no chunk ends at once
// with kNothingSelected. The chart must stay open until then. Points are
// (longitude, latitude); the route's corridor width is in metres.
// User-interface thread only.
void DownloadRoute(CQuickChart& chart, std::span<const PlanePoint> route, double width, CProgressDialogData& progress);
void DownloadPolygon(CQuickChart& chart, std::span<const PlanePoint> area, CProgressDialogData& progress);
void DownloadActivatedChunks(CQuickChart& chart, CProgressDialogData& progress);

// Whether the chart may be downloaded whole: its header's flag 0x40 is clear.
bool CanDownloadWhole(const CQuickChart& chart);

inline constexpr const char* kNothingSelected = "No part of this map lies along the route or inside the area.";

// Chunk rows and columns, inclusive; empty when a first exceeds its last.
struct ChunkRange {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = -1;
    int lastColumn = -1;

    bool IsEmpty() const { return lastRow < firstRow || lastColumn < firstColumn; }
};

// The chunks a box of chart pixels reaches, within a grid of `columns` x `rows`.
ChunkRange ChunkRangeOfBox(const PlaneBounds& box, int columns, int rows);

// Six jobs fetch the chunks that a selection rule wants, row by row,
// skipping those already complete on disk. A failed chunk is tried again
// after the server's index cache is cleared, five attempts in all; the
// fifth failure ends the download with "Download failed. " and the reason.
// Cancel aborts the running requests and nothing is fetched after it. The
// downloader lives on its own once started and deletes itself at the end.
class CQC3Downloader {
public:
    static constexpr int kJobs = 6;
    static constexpr int kAttempts = 5;
    // Chunks found present that one job skips before it takes one unseen,
    // so that long present runs do not hold the event loop.
    static constexpr int kPresenceTestsPerTake = 101;

    virtual ~CQC3Downloader();
    CQC3Downloader(const CQC3Downloader&) = delete;
    CQC3Downloader& operator=(const CQC3Downloader&) = delete;

    // Counts the chunks of the selection into the progress total; ends the
    // download at once, deleting the downloader, when there are none.
    // Otherwise finds the chart's chunk server and starts there.
    static void Start(std::unique_ptr<CQC3Downloader> downloader, CQuickChart& chart);

protected:
    // Considers the chunks that the box of chart pixels reaches; the chart
    // has a chunk file.
    CQC3Downloader(CQuickChart& chart, CProgressDialogData& progress, const PlaneBounds& box);

private:
    struct Job {
        std::unique_ptr<CWebServer_NB_sliced> client;
        DownloadChunk_context context;
        int row = -1; // -1 while idle
        int column = -1;
        int failures = 0;
    };

    virtual bool IsChunkWanted(int row, int column) const = 0;

    void ResetCursor();
    // Moves the cursor to the next wanted chunk in row order.
    bool NextChunk();
    int CountChunks();
    // Fetches the chunk file's header from the server when the file has none.
    void Begin(const ChartDownloadLocation& location);
    void StartJobs();
    void OnChunkDone(Job& job, bool ok);
    // "Download failed. " and why: the map file's write error, else the
    // client's error.
    std::string FailureText(const CWebServer_NB_sliced& client) const;
    // Takes the next chunk not yet present; false when none is left.
    bool TakeNextChunk(Job& job);
    void Fetch(Job& job);
    void AbortRequests();
    // Ends the download once no job is busy.
    void FinishWhenIdle();

    CChunkDownloader& m_fetcher;
    CChunkFile& m_file;
    CProgressDialogData& m_progress;
    const ChunkRange m_range;
    std::array<Job, kJobs> m_jobs;
    int m_cursorRow = 0;
    int m_cursorColumn = 0;
    bool m_starting = false;
    bool m_ended = false;
};

// Chunks whose centre lies within the corridor of the route: its width
// plus half a chunk's diagonal.
class CRouteDownloader : public CQC3Downloader {
public:
    // Points in chart pixels, the width in pixels.
    CRouteDownloader(
        CQuickChart& chart, std::vector<PlanePoint> points, double widthPixels, CProgressDialogData& progress);

    // Pixels by which the corridor passes the centre of a chunk it accepts
    // (about half a chunk's diagonal), and so the chunk's nearest side.
    static constexpr double kCentreReach = 724.0704;
    static constexpr double kSideReach = kCentreReach - 512.0;

    // The width in pixels of `metres` at the chart's centre; 0 when the
    // chart gives no scale there.
    static double WidthInPixels(const CQuickChart& chart, double metres);

private:
    bool IsChunkWanted(int row, int column) const override;

    std::vector<PlanePoint> m_points;
    double m_toleranceSquared;
};

// Chunks whose square meets the polygon.
class CPolygonDownloader : public CQC3Downloader {
public:
    // Corners in chart pixels.
    CPolygonDownloader(CQuickChart& chart, std::vector<PlanePoint> corners, CProgressDialogData& progress);

private:
    bool IsChunkWanted(int row, int column) const override;

    std::vector<PlanePoint> m_corners;
};
