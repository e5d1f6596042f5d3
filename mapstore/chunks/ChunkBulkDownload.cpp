/*
 * Downloads the chunks of a chart that a route or polygon selects, several at a time. The entry
 * functions turn the selection into chart pixels and hand a downloader to Start, which counts the
 * wanted chunks, looks up the server and calls Begin; that secures the file's header before
 * StartJobs gives the jobs their first chunks. Each completion returns to OnChunkDone, which
 * retries, takes the next chunk or lets the job go idle. The jobs advance one shared cursor, so no
 * two get the same chunk. Once begun, a downloader ends through FinishWhenIdle, which deletes it.
 */
#include "mapstore/chunks/ChunkBulkDownload.h"

#include "charts/chunks/ChunkFile.h"
#include "charts/chunks/ChunkFormat.h"
#include "charts/quickchart/QuickChart.h"
#include "core/web/WebServerSliced.h"
#include "shell/ProgressDialogData.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Bit of the chart header's flags word: the map is never downloaded whole.
constexpr std::uint32_t kNotWholeFlag = 0x40;

// The chunk index of a pixel coordinate, within -1..limit + 1.
double ChunkIndexOf(double pixel, int limit)
{
    // The clamp keeps the later cast to int in range, yet leaves room outside the grid on either
    // side, so a box beyond the grid gives an empty range. NaN passes through and is caught by
    // ChunkRangeOfBox.
    return std::clamp(std::floor(pixel / kChunkSize), -1.0, static_cast<double>(limit) + 1);
}

PlaneBounds Widened(PlaneBounds box, double by)
{
    return { box.minX - by, box.maxX + by, box.minY - by, box.maxY + by };
}

std::vector<PlanePoint> ToChartPixels(const CQuickChart& chart, std::span<const PlanePoint> positions)
{
    std::vector<PlanePoint> pixels;
    pixels.reserve(positions.size());
    for (const PlanePoint& position : positions) {
        PlanePoint pixel {};
        // Positions hold longitude in x and latitude in y, while LatLongToPixel takes latitude
        // first.
        chart.LatLongToPixel(position.y, position.x, pixel.x, pixel.y);
        pixels.push_back(pixel);
    }
    return pixels;
}

bool HasChunks(CQuickChart& chart)
{
    // The CQC3Downloader constructor dereferences both, so the entry functions test this before
    // creating one.
    return chart.ChunkFile() && chart.ChunkDownloader();
}

void EndWithNothingSelected(CProgressDialogData& progress)
{
    progress.total = 0;
    progress.errorText = kNothingSelected;
    progress.finished = true;
}

ChunkRange RangeInChart(const CQuickChart& chart, const PlaneBounds& box)
{
    const ChunkGrid grid = ChunkGrid::OfChart(chart.Header().WidthTiles(), chart.Header().HeightTiles());
    return ChunkRangeOfBox(box, static_cast<int>(grid.columns), static_cast<int>(grid.rows));
}

void DownloadPixelPolygon(CQuickChart& chart, std::vector<PlanePoint> corners, CProgressDialogData& progress)
{
    if (!HasChunks(chart)) {
        EndWithNothingSelected(progress);
        return;
    }
    CQC3Downloader::Start(std::make_unique<CPolygonDownloader>(chart, std::move(corners), progress), chart);
}

} // namespace

ChunkRange ChunkRangeOfBox(const PlaneBounds& box, int columns, int rows)
{
    // With 4 columns of 1024 pixels, a box from x 5000 to 6000 gives first column 4 and last
    // min(3, 5) = 3, which is empty; one from -900 to -10 gives 0 and -1, empty too.
    const double first[2] = { ChunkIndexOf(box.minY, rows), ChunkIndexOf(box.minX, columns) };
    const double last[2] = { ChunkIndexOf(box.maxY, rows), ChunkIndexOf(box.maxX, columns) };
    if (std::isnan(first[0]) || std::isnan(first[1]) || std::isnan(last[0]) || std::isnan(last[1]))
        return {};
    return { std::max(0, static_cast<int>(first[0])), std::max(0, static_cast<int>(first[1])),
        std::min(rows - 1, static_cast<int>(last[0])), std::min(columns - 1, static_cast<int>(last[1])) };
}

// ---- CQC3Downloader -------------------------------------------------------

CQC3Downloader::CQC3Downloader(CQuickChart& chart, CProgressDialogData& progress, const PlaneBounds& box)
    : m_fetcher(*chart.ChunkDownloader())
    , m_file(*chart.ChunkFile())
    , m_progress(progress)
    , m_range(RangeInChart(chart, box))
{
    for (Job& job : m_jobs) {
        job.client = std::make_unique<CWebServer_NB_sliced>();
        job.context.client = job.client.get();
        job.context.level = 0;
        // The callback keeps the address of its job, which stays put because m_jobs is part of
        // this uncopyable object.
        job.context.done = [this, &job](bool ok, int /*level*/) { OnChunkDone(job, ok); };
    }
}

// Defined here because the jobs' unique_ptr needs the complete CWebServer_NB_sliced type, which
// the header only declares.
CQC3Downloader::~CQC3Downloader() = default;

void CQC3Downloader::Start(std::unique_ptr<CQC3Downloader> downloader, CQuickChart& chart)
{
    CProgressDialogData& progress = downloader->m_progress;
    // A write that failed before (a full disk) does not stop a new download.
    downloader->m_file.File().ClearWriteError();
    progress.done = 0;
    progress.finished = false;
    // Counting calls the virtual IsChunkWanted, so it happens here and not in the base
    // constructor, where the derived part does not exist yet. Chunks already on disk are counted
    // as well.
    progress.total = downloader->CountChunks();
    if (progress.total == 0) {
        EndWithNothingSelected(progress);
        return;
    }
    // Dropped, with the downloader, when the chart goes before it answers.
    auto pending = std::make_shared<std::unique_ptr<CQC3Downloader>>(std::move(downloader));
    // Cancel while the server is looked for ends the download without
    // waiting for the answer, which then finds nothing to start; from the
    // event loop, since the callback must not replace itself while it runs.
    progress.cancelCallback = [pending] {
        QTimer::singleShot(0, [pending] {
            // Ownership is released because FinishWhenIdle deletes the downloader by itself.
            // Whichever of Cancel and the server's answer comes second finds the pointer empty.
            if (*pending)
                pending->release()->FinishWhenIdle();
        });
    };
    chart.GetRedirectedDownloadPath([pending](const ChartDownloadLocation& location) {
        if (!*pending)
            return;
        if (location.host.empty()) {
            (*pending)->m_progress.finished = true;
            pending->reset();
            return;
        }
        pending->release()->Begin(location);
    });
}

void CQC3Downloader::ResetCursor()
{
    m_cursorRow = m_range.firstRow;
    // One column before the first, because NextChunk advances before it tests.
    m_cursorColumn = m_range.firstColumn - 1;
}

// Rows 2 to 3 and columns 5 to 6 are visited as (2,5), (2,6), (3,5), (3,6). At the end the cursor
// stays on the last chunk, so further calls from other jobs also return false.
bool CQC3Downloader::NextChunk()
{
    if (m_range.IsEmpty())
        return false;
    for (;;) {
        if (m_cursorColumn >= m_range.lastColumn) {
            if (m_cursorRow >= m_range.lastRow)
                return false;
            m_cursorColumn = m_range.firstColumn;
            ++m_cursorRow;
        } else {
            ++m_cursorColumn;
        }
        if (IsChunkWanted(m_cursorRow, m_cursorColumn))
            return true;
    }
}

int CQC3Downloader::CountChunks()
{
    int count = 0;
    ResetCursor();
    while (NextChunk())
        ++count;
    return count;
}

void CQC3Downloader::Begin(const ChartDownloadLocation& location)
{
    if (m_progress.cancelled) { // while the server was looked for
        FinishWhenIdle();
        return;
    }
    m_fetcher.remotePath = location.path;
    for (Job& job : m_jobs)
        job.client->SetServer(location.host, location.secure, location.port);
    // Replaces the callback set by Start, which can no longer reach the downloader now that it is
    // released.
    m_progress.cancelCallback = [this] { AbortRequests(); };
    m_fetcher.EnsureHeader(*m_jobs[0].client, [this](bool ok) {
        if (!ok && !m_progress.cancelled)
            m_progress.errorText = FailureText(*m_jobs[0].client);
        if (ok)
            StartJobs();
        else
            FinishWhenIdle();
    });
}

void CQC3Downloader::StartJobs()
{
    // CountChunks ran the cursor to its end, so the range is walked again. While m_starting is set
    // FinishWhenIdle does nothing, so the end is judged only after each job had its turn, even
    // when none found a chunk to fetch.
    ResetCursor();
    m_starting = true;
    for (Job& job : m_jobs)
        OnChunkDone(job, true);
    m_starting = false;
    FinishWhenIdle();
}

void CQC3Downloader::OnChunkDone(Job& job, bool ok)
{
    // After Cancel a failure is the aborted request: nothing is tried again.
    if (!ok && !m_progress.cancelled) {
        // The first four failures try the same chunk again, the fifth gives up. While the job
        // waits for the cache its row stays set, which keeps FinishWhenIdle from deleting the
        // downloader that the callback refers to.
        if (++job.failures < kAttempts) {
            m_fetcher.serverOffsets.ClearWhenIdle([this, &job] {
                if (m_progress.cancelled)
                    OnChunkDone(job, false);
                else
                    Fetch(job);
            });
            return;
        }
        m_progress.errorText = FailureText(*job.client);
        // Raising the cancelled flag stops the other jobs from taking more chunks as theirs
        // complete, and keeps their later failures from overwriting this error text.
        m_progress.cancelled = true;
    }
    job.row = -1;
    job.column = -1;
    if (!m_progress.cancelled && TakeNextChunk(job))
        return;
    FinishWhenIdle();
}

std::string CQC3Downloader::FailureText(const CWebServer_NB_sliced& client) const
{
    if (const int error = m_file.File().LastWriteError(); error != 0)
        return std::string("Download failed. Could not write the map file: ") + std::strerror(error);
    return "Download failed. " + client.ErrorText();
}

bool CQC3Downloader::TakeNextChunk(Job& job)
{
    for (int tested = 0; NextChunk(); ++tested) {
        // Skipped chunks count as done too, since the total includes them. After 101 present
        // chunks in a row the 102nd goes to the fetcher untested, and the job goes on from that
        // completion.
        ++m_progress.done;
        if (tested < kPresenceTestsPerTake && m_file.IsChunkPresent(m_cursorRow, m_cursorColumn))
            continue;
        job.row = m_cursorRow;
        job.column = m_cursorColumn;
        job.failures = 0;
        Fetch(job);
        return true;
    }
    return false;
}

void CQC3Downloader::Fetch(Job& job)
{
    job.context.row = job.row;
    job.context.column = job.column;
    m_fetcher.DownloadChunk(job.context);
}

void CQC3Downloader::AbortRequests()
{
    for (Job& job : m_jobs) {
        // Only running requests are stopped here; a job waiting for the index cache sees the
        // cancelled flag when its wait ends.
        if (job.client->IsBusy())
            job.client->Abort();
    }
}

void CQC3Downloader::FinishWhenIdle()
{
    if (m_starting || m_ended)
        return;
    if (std::any_of(m_jobs.begin(), m_jobs.end(), [](const Job& job) { return job.row >= 0; }))
        return;
    // Keeps another call, made before the deferred delete runs, from scheduling a second one.
    m_ended = true;
    // A Cancel pressed from now on must not reach this downloader.
    m_progress.cancelCallback = nullptr;
    m_progress.finished = true;
    // Later, since this runs inside a completion of a job's own client.
    QTimer::singleShot(0, [this] { delete this; });
}

// ---- Selection rules -------------------------------------------------------

CRouteDownloader::CRouteDownloader(
    CQuickChart& chart, std::vector<PlanePoint> points, double widthPixels, CProgressDialogData& progress)
    : CQC3Downloader(chart, progress, Widened(BoundingBoxOfPoints(points), widthPixels + kSideReach))
    , m_points(std::move(points))
    , m_toleranceSquared((widthPixels + kCentreReach) * (widthPixels + kCentreReach))
{ }

double CRouteDownloader::WidthInPixels(const CQuickChart& chart, double metres)
{
    const CChartHeader& header = chart.Header();
    // The scale is used as nautical miles per pixel: 0.001 gives 1.852 metres per pixel, so 1852
    // metres become 1000 pixels.
    const double metresPerPixel = chart.ScaleAt(header.WidthTiles() * 32.0, header.HeightTiles() * 32.0) * 1852.0;
    const double pixels = metres / metresPerPixel;
    // A scale of 0 divides to infinity or NaN, which becomes 0; the route then still selects the
    // chunks within kCentreReach of it.
    return std::isfinite(pixels) && pixels > 0 ? pixels : 0;
}

bool CRouteDownloader::IsChunkWanted(int row, int column) const
{
    // The chunk's centre is tested. With a width of 100 pixels it may lie 824 pixels from the
    // route, its nearest side then about 312, which is how far the constructor widened the box.
    return PointNearPolyline(
        m_points, column * kChunkSize + kChunkSize / 2.0, row * kChunkSize + kChunkSize / 2.0, m_toleranceSquared);
}

CPolygonDownloader::CPolygonDownloader(
    CQuickChart& chart, std::vector<PlanePoint> corners, CProgressDialogData& progress)
    : CQC3Downloader(chart, progress, BoundingBoxOfPoints(corners))
    , m_corners(std::move(corners))
{ }

bool CPolygonDownloader::IsChunkWanted(int row, int column) const
{
    const double x = column * kChunkSize;
    const double y = row * kChunkSize;
    return SquareOverlapsPolygon(m_corners, x, y, kChunkSize) || PolygonEdgeCrossesSquare(m_corners, x, y, kChunkSize);
}

// ---- The chart's downloads -------------------------------------------------

void DownloadRoute(CQuickChart& chart, std::span<const PlanePoint> route, double width, CProgressDialogData& progress)
{
    if (!HasChunks(chart)) {
        EndWithNothingSelected(progress);
        return;
    }
    CQC3Downloader::Start(std::make_unique<CRouteDownloader>(chart, ToChartPixels(chart, route),
                              CRouteDownloader::WidthInPixels(chart, width), progress),
        chart);
}

void DownloadPolygon(CQuickChart& chart, std::span<const PlanePoint> area, CProgressDialogData& progress)
{
    DownloadPixelPolygon(chart, ToChartPixels(chart, area), progress);
}

bool CanDownloadWhole(const CQuickChart& chart)
{
    return (chart.Header().Word(kWordFlags) & kNotWholeFlag) == 0;
}

void DownloadActivatedChunks(CQuickChart& chart, CProgressDialogData& progress)
{
    if (!CanDownloadWhole(chart)) {
        EndWithNothingSelected(progress);
        return;
    }
    // The corners are chart pixels already, so the full chart rectangle goes in without a
    // conversion from positions.
    const double width = chart.Header().WidthTiles() * double { kTileSize };
    const double height = chart.Header().HeightTiles() * double { kTileSize };
    DownloadPixelPolygon(chart, { { 0, 0 }, { width, 0 }, { width, height }, { 0, height } }, progress);
}
