/*
 * Paints a chart from a pool of square tiles that a worker renders. Paint drives the cycle: it
 * takes back finished tiles, applies chunks that arrived from the web, drops work that left the
 * view, places the pool's tiles in a grid, draws them and queues what is missing. A tile is either
 * in the pool or with the worker, and moves between them by pointer. The pool's order matters:
 * tiles in use move to the front, and those to be reused are taken from the back. HasNewTiles
 * tells the caller when another Paint has something new to show.
 */
#include "charts/cache/CachedQuickChart.h"

#include "charts/cache/CachedQuickChartWorker.h"
#include "charts/chunks/ChunkCache.h"
#include "core/web/AutomaticDownload.h"
#include "shell/StatusText.h"

#include <QMetaObject>
#include <QObject>
#include <QPainter>

#include <atomic>
#include <cmath>

namespace {

// The "disabled" message is showing; one flag for the whole program.
std::atomic<bool> g_disabledMessageShowing { false };

constexpr const char* kDownloadDisabledText = "Automatic download of map data is disabled in the Map Settings";
constexpr int kCell = CachedTile::kSize;

// Chart pixels covered by `count` display tiles at `level`.
long long ChartSpan(long long count, int level)
{
    // Each level up doubles the chart pixels under a display pixel. Three tiles span 6 * kCell
    // chart pixels at level 1 and 3 * kCell / 2 at level -1.
    return level >= 0 ? (count * kCell) << level : (count * kCell) >> -level;
}

} // namespace

CCachedQuickChart::CCachedQuickChart(VT_HWND window)
    : m_window(window)
{ }

CCachedQuickChart::~CCachedQuickChart()
{
    // The tiles are raw pointers and the chart is held through the registry, so destroying the
    // members alone would release neither.
    Close();
}

// The worker exists only from a Paint until the next Close, FlushTiles or change of the files, so
// this and the following queries answer zero or false in between.
int CCachedQuickChart::WorkerThreads() const
{
    return m_worker ? m_worker->ThreadCount() : 0;
}

bool CCachedQuickChart::IsRendering() const
{
    return m_worker && m_worker->IsBusy();
}

std::size_t CCachedQuickChart::WantedChunks() const
{
    return m_worker ? m_worker->Web().WantedCount() : 0;
}

int CCachedQuickChart::DownloadFailures() const
{
    return m_worker ? m_worker->Web().Failures() : 0;
}

int CCachedQuickChart::RunningDownloads() const
{
    return m_worker ? m_worker->Web().Running() : 0;
}

// Returns 0 when the registry gave a chart and -1 when not. 0 does not mean that the chart opened:
// that is reported through done, which may run before this call returns.
int CCachedQuickChart::Open(VT_HWND window, const char* path, const std::function<void(bool)>& done)
{
    Close();
    if (g_disabledMessageShowing.exchange(false))
        ClearStatusText();
    // Taken after the Close above, which raised the number. Any later Close or Open raises it
    // again, and that is how the callback and the lines below recognise that this opening is out
    // of date.
    const unsigned generation = m_openGeneration;
    CQuickChart* chart
        = CQuickChart::Acquire(window, path ? path : "", [this, generation, done](CQuickChart* opened, bool ok) {
              if (generation != m_openGeneration)
                  return; // closed meanwhile, which released it
              m_chart = opened;
              if (!ok) {
                  Close(); // releases the chart that the registry gave
                  if (done)
                      done(false);
                  return;
              }
              m_width = opened->Width();
              m_height = opened->Height();
              if (done)
                  done(true);
          });
    if (!chart) {
        // Unless opening failed already and said so.
        if (generation == m_openGeneration && done)
            done(false);
        return -1;
    }
    // Kept even before the callback has reported, so that a Close in the meantime can release it.
    // If the callback already failed, its Close changed the generation and the pointer must not be
    // stored.
    if (generation == m_openGeneration) {
        m_chart = chart;
        m_width = chart->Width();
        m_height = chart->Height();
    }
    return 0;
}

void CCachedQuickChart::Close()
{
    // Raised first, so that an opening still under way finds itself out of date.
    ++m_openGeneration;
    // The worker was built on the chart, so it has to go before the chart is released.
    m_worker.reset();
    if (m_chart) {
        CQuickChart::Release(m_chart);
        m_chart = nullptr;
    }
    FreeTiles();
    m_width = 0;
    m_height = 0;
    m_changeSeen = false;
}

void CCachedQuickChart::FreeTiles()
{
    // Reaches the pool only; tiles that are with the worker are not in this list.
    for (CachedTile* tile : m_tiles)
        delete tile;
    m_tiles.clear();
}

// Discards what was rendered and the chart's chunk cache but keeps the chart open. The next Paint
// makes a new worker and fills the pool again.
void CCachedQuickChart::FlushTiles()
{
    m_worker.reset();
    FreeTiles();
    if (m_chart)
        m_chart->FlushChunkCache();
    // Queued, so the repaint is asked for from the event loop and not from within this call.
    if (m_window.item)
        QMetaObject::invokeMethod(m_window.item, "update", Qt::QueuedConnection);
}

bool CCachedQuickChart::ContainsPosition(double lat, double lon)
{
    return m_chart && m_chart->IsInsideOutline(lat, lon);
}

// Both scale queries answer 0 when no chart is held, so a caller must test for it before dividing.
double CCachedQuickChart::GetScaleAtCentre() const
{
    if (!m_chart)
        return 0;
    return m_chart->ScaleAt(m_chart->Header().WidthTiles() * 32.0, m_chart->Header().HeightTiles() * 32.0);
}

double CCachedQuickChart::GetScaleAt(double x, double y) const
{
    return m_chart ? m_chart->ScaleAt(x, y) : 0;
}

bool CCachedQuickChart::HasNewTiles()
{
    if (!m_worker)
        return false;
    // Called before the test below and not inside it: HasDone being true would otherwise skip the
    // call and leave downloads unstarted.
    const bool arrived = m_worker->Web().StartWorkersIfNeeded();
    return m_worker->HasDone() || arrived;
}

// Asks for a chunk that a tile lacks. Returns false, leaving the tile's state alone, when
// downloads are disabled. The exchange on the flag lets only the call that changes it touch the
// status text, however many tiles ask.
bool CCachedQuickChart::CheckAutoDownload(
    void* job, CChunkFile* /*chunkFile*/, int row, int column, int heldLevel, int wantedLevel)
{
    if (!AutomaticDownload()) {
        if (!g_disabledMessageShowing.exchange(true))
            SetStatusText(kDownloadDisabledText);
        return false;
    }
    if (g_disabledMessageShowing.exchange(false))
        ClearStatusText();
    auto* worker = static_cast<CWorker::Job*>(job);
    // The waiting state is what ProcessArrivedChunks later looks for to have the tile rendered
    // again.
    worker->tile->state = CachedTile::kWaiting;
    worker->worker->Web().Want(worker->worker->Chart(), row, column, heldLevel, wantedLevel);
    return true;
}

void CCachedQuickChart::MoveToBack(std::list<CachedTile*>::iterator tile)
{
    (*tile)->Free();
    // Splicing moves the list node itself, so loops over the pool must take the next iterator
    // before calling this. They meet the tile again at the end, where PlaceTiles skips it as free.
    m_tiles.splice(m_tiles.end(), m_tiles, tile);
}

// Here rect is left, top, right and bottom on the painter, and origin is the chart pixel shown at
// its top left corner. Returns false only when no chart is open, after filling the area white;
// true does not mean that every cell was drawn.
bool CCachedQuickChart::Paint(QPainter* painter, const double rect[4], const double origin[2], int level)
{
    const double width = rect[2] - rect[0];
    const double height = rect[3] - rect[1];
    if (!m_chart || !m_chart->IsOpen()) {
        painter->fillRect(QRectF(rect[0], rect[1], width, height), Qt::white);
        return false;
    }
    const double scale = DisplayScale(level);
    // Where the level's display pixel 0 falls on the painter. With scale 0.5, rect[0] 10 and
    // origin[0] 400, ox is -190, so a tile at X 200 starts at 10, the left edge.
    const double ox = rect[0] - scale * origin[0];
    const double oy = rect[1] - scale * origin[1];
    m_grid.Reset(VisibleTiles({ origin[0], origin[1], width, height }, level));

    // The flag limits this to once per opened chart; without it each Paint would throw away the
    // tiles just rendered.
    if (m_chart->HasChangedOnDisk() && !m_changeSeen) {
        // What was rendered before is of the edition the files no longer hold.
        m_changeSeen = true;
        m_worker.reset();
        FreeTiles();
    }
    if (!m_worker)
        m_worker = std::make_unique<CWorker>(m_chart);

    std::list<CachedTile*> done = m_worker->TakeDone();
    for (CachedTile* tile : done) {
        // A chunk that arrived while the tile was out was not yet in its data.
        if (tile->state == CachedTile::kWaiting && tile->arrivalsSeen != m_arrivals && tile->key.level == level)
            tile->state = CachedTile::kArrived;
    }
    m_tiles.splice(m_tiles.begin(), done);
    // Marks cells whose tile is still with the worker, so that QueueMissing does not order them
    // twice.
    m_worker->ForEachQueuedTile([this, level](const CachedTile* tile) {
        if (tile->key.level == level) {
            if (std::uint8_t* queued = m_grid.Queued(tile->key.column, tile->key.row))
                *queued = 1;
        }
    });
    // Runs once the finished tiles are back in the pool, so that they too are tested against the
    // new chunks.
    if (m_chart->ChunkFile())
        ProcessArrivedChunks();
    DropStaleJobs();
    if (m_chart->ChunkFile())
        DropStaleWanted();

    // Three tiles per cell leave room for tiles of neighbouring levels that fill gaps: a grid of 5
    // x 4 cells asks for 60. The pool is not shrunk when the grid gets smaller.
    const std::size_t wanted = static_cast<std::size_t>(m_grid.Columns()) * static_cast<std::size_t>(m_grid.Rows()) * 3;
    while (m_tiles.size() < wanted)
        m_tiles.push_back(new CachedTile);

    // The order matters: drawing needs the placed tiles, and it empties cells that QueueMissing
    // then fills.
    PlaceTiles();
    DrawCells(painter, ox, oy);
    QueueMissing();
    return true;
}

void CCachedQuickChart::ProcessArrivedChunks()
{
    const std::unordered_map<TileKey, int> arrived = m_worker->Web().TakeArrived();
    if (arrived.empty())
        return;
    // Tiles carry the value from when they were queued. One sent out at 4 that returns waiting
    // when this is 5 missed an arrival, and Paint has it rendered again.
    ++m_arrivals;
    // One box around all arrived chunks, in chart pixels. Chunks in columns 0 and 5 of a row also
    // cover columns 1 to 4, so a waiting tile there is rendered again too.
    long long left = 0, top = 0, right = 0, bottom = 0;
    bool first = true;
    for (const auto& [chunk, fetched] : arrived) {
        m_chart->InvalidateChunk(chunk);
        const long long x = static_cast<long long>(chunk.column) * kChunkSize;
        const long long y = static_cast<long long>(chunk.row) * kChunkSize;
        left = first ? x : std::min(left, x);
        top = first ? y : std::min(top, y);
        right = first ? x + kChunkSize : std::max(right, x + kChunkSize);
        bottom = first ? y + kChunkSize : std::max(bottom, y + kChunkSize);
        first = false;
    }
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        auto next = std::next(it);
        CachedTile* tile = *it;
        if (tile->state == CachedTile::kWaiting) {
            const long long x = ChartSpan(tile->key.column, tile->key.level);
            const long long y = ChartSpan(tile->key.row, tile->key.level);
            const long long span = ChartSpan(1, tile->key.level);
            const bool overlaps = x < right && x + span > left && y < bottom && y + span > top;
            if (overlaps) {
                // A tile of the shown level stays on screen until its replacement is ready; one of
                // another level is simply given up.
                if (tile->key.level == m_grid.Level())
                    tile->state = CachedTile::kArrived;
                else
                    MoveToBack(it);
            }
        }
        it = next;
    }
}

// Takes back jobs for tiles outside the view and puts them, freed, at the back of the pool, where
// QueueMissing picks first.
void CCachedQuickChart::DropStaleJobs()
{
    std::vector<CachedTile*> stale
        = m_worker->RemoveQueued([this](const CachedTile* tile) { return !m_grid.Visible().Contains(tile->key); });
    for (CachedTile* tile : stale) {
        tile->Free();
        m_tiles.push_back(tile);
    }
}

void CCachedQuickChart::DropStaleWanted()
{
    const int level = m_grid.Level();
    const long long left = ChartSpan(m_grid.FirstColumn(), level);
    const long long top = ChartSpan(m_grid.FirstRow(), level);
    const long long right = ChartSpan(m_grid.FirstColumn() + m_grid.Columns(), level);
    const long long bottom = ChartSpan(m_grid.FirstRow() + m_grid.Rows(), level);
    // Floor and not integer division, because pixels left of or above the chart are negative:
    // pixel -1 belongs to chunk -1, not 0.
    const auto chunk
        = [](long long pixel) { return static_cast<int>(std::floor(static_cast<double>(pixel) / kChunkSize)); };
    // Right and bottom are exclusive, hence the - 1: an edge at 2 * kChunkSize ends in chunk 1.
    m_worker->Web().DropStale(std::max(level - 1, 0), chunk(top), chunk(bottom - 1), chunk(left), chunk(right - 1));
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        auto next = std::next(it);
        CachedTile* tile = *it;
        // These tiles would otherwise go on waiting for chunks that are no longer requested.
        if (tile->key.level == level && tile->state == CachedTile::kWaiting && !m_grid.Visible().Contains(tile->key))
            MoveToBack(it);
        it = next;
    }
}

void CCachedQuickChart::PlaceTiles()
{
    const int level = m_grid.Level();
    const auto end = m_tiles.end();
    for (auto it = m_tiles.begin(); it != end;) {
        auto next = std::next(it);
        CachedTile* tile = *it;
        if (tile->IsFree()) {
            it = next;
            continue;
        }
        if (tile->key.level == level) {
            if (CachedTile** cell = m_grid.Cell(tile->key.column, tile->key.row)) {
                // Of two tiles for the same cell, the one with fewer missing wins: 2 replaces 5,
                // and the loser is freed. On a tie the one placed first stays.
                if (!*cell || tile->missing < (*cell)->missing) {
                    if (*cell)
                        (*cell)->Free(); // reused once it drifts to the back
                    *cell = tile;
                    m_tiles.splice(m_tiles.begin(), m_tiles, it);
                } else {
                    MoveToBack(it);
                }
            }
        } else if (tile->key.level == level + 1) {
            // Tiles one level away are only noted as substitutes and keep their place in the pool,
            // so they drift to the back as tiles of the shown level move to the front.
            if (CachedTile** cell = m_grid.Coarser(tile->key.column, tile->key.row))
                *cell = tile;
        } else if (tile->key.level == level - 1) {
            if (CachedTile** cell = m_grid.Finer(tile->key.column, tile->key.row))
                *cell = tile;
        }
        it = next;
    }
}

namespace {

const QPixmap& PixmapOf(CachedTile* tile)
{
    // Converted on the first draw and then kept, because tiles that are never shown need no
    // pixmap.
    if (!tile->converted) {
        tile->pixmap = QPixmap::fromImage(tile->image);
        tile->converted = true;
    }
    return tile->pixmap;
}

} // namespace

// Fills each cell with the best there is: its own tile, else the matching quarter of a coarser
// one, else up to four finer ones at half size. A cell with none of these is left as the painter
// had it.
void CCachedQuickChart::DrawCells(QPainter* painter, double ox, double oy)
{
    const QRectF whole(0, 0, kCell, kCell);
    for (int r = 0; r < m_grid.Rows(); ++r) {
        const int row = m_grid.FirstRow() + r;
        for (int c = 0; c < m_grid.Columns(); ++c) {
            const int column = m_grid.FirstColumn() + c;
            CachedTile** cell = m_grid.Cell(column, row);
            if (CachedTile* tile = *cell) {
                painter->drawPixmap(QPointF(ox + tile->X(), oy + tile->Y()), PixmapOf(tile));
                // The old picture is drawn, and the emptied cell then makes QueueMissing order a
                // new one. In later paints the queued mark prevents a second order while the first
                // is out.
                if (tile->state == CachedTile::kArrived)
                    *cell = nullptr; // queued again below
                continue;
            }
            // Column 5 lies in coarser column 2, and 5 - 2 * 2 = 1 selects its right half.
            CachedTile** coarser = m_grid.Coarser(TileGrid::Half(column), TileGrid::Half(row));
            if (coarser && *coarser) {
                // Only the quarter over this cell: the whole tile drawn for
                // each of its four cells scaled four times the pixels.
                const QRectF quarter((column - 2 * TileGrid::Half(column)) * kCell / 2,
                    (row - 2 * TileGrid::Half(row)) * kCell / 2, kCell / 2, kCell / 2);
                painter->drawPixmap(QRectF(ox + static_cast<double>(column) * kCell,
                                        oy + static_cast<double>(row) * kCell, kCell, kCell),
                    PixmapOf(*coarser), quarter);
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) {
                    // Column 5 is covered by finer columns 10 and 11.
                    CachedTile** finer = m_grid.Finer(2 * column + j, 2 * row + i);
                    if (finer && *finer) {
                        CachedTile* tile = *finer;
                        painter->drawPixmap(QRectF(ox + tile->X() / 2, oy + tile->Y() / 2, kCell / 2, kCell / 2),
                            PixmapOf(tile), whole);
                    }
                }
            }
        }
    }
}

void CCachedQuickChart::QueueMissing()
{
    const int level = m_grid.Level();
    for (int r = 0; r < m_grid.Rows(); ++r) {
        const int row = m_grid.FirstRow() + r;
        for (int c = 0; c < m_grid.Columns(); ++c) {
            const int column = m_grid.FirstColumn() + c;
            // When the pool is empty the cell stays unqueued, and a later Paint tries again.
            if (*m_grid.Cell(column, row) || *m_grid.Queued(column, row) || m_tiles.empty())
                continue;
            // The back holds freed tiles and those longest out of use. The grid may still point to
            // this one as a substitute, so queuing has to follow drawing.
            CachedTile* tile = m_tiles.back();
            m_tiles.pop_back();
            tile->key = { column, row, level };
            tile->state = CachedTile::kReady;
            tile->arrivalsSeen = m_arrivals;
            // The pixmap shares the image's pixels: let go of it so that the
            // worker renders into the same buffer instead of a copy.
            tile->pixmap = QPixmap();
            *m_grid.Queued(column, row) = 1;
            // Last, because from here the tile belongs to the worker until TakeDone or
            // RemoveQueued returns it.
            m_worker->Queue(tile);
        }
    }
}
