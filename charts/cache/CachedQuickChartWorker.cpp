/*
 * Renders queued tiles on pool threads. Queue files a tile under its chunk, GetJob moves the first
 * one into the thread's job, and DoJob renders it and appends it to the done list for TakeDone.
 * The pool mutex guards the queue and the jobs' tiles, a second mutex the done list.
 */
#include "charts/cache/CachedQuickChartWorker.h"

#include "charts/chunks/ChunkCache.h"

#include <algorithm>

namespace {

constexpr int kLowPriority = 2;

int ThreadsFor(const CQuickChart* chart)
{
    return chart->Header().IsClassic() ? 1 : CCachedQuickChart::CWorker::kJobSlots;
}

// Chart pixel of a display coordinate at `level`.
int ChartPixel(double display, int level)
{
    // Display pixel 256 is chart pixel 1024 at level 2 and 128 at level -1.
    return level >= 0 ? static_cast<int>(display) << level : static_cast<int>(display) >> -level;
}

// Jobs are keyed by the chunk that holds their first chart pixel.
TileKey JobKey(const CachedTile* tile)
{
    const int x = ChartPixel(tile->X(), tile->key.level);
    const int y = ChartPixel(tile->Y(), tile->key.level);
    // Tiles that begin left of or above the chart are clamped to the first chunk column or row.
    return ChunkKey(std::max(y, 0) / kChunkSize, std::max(x, 0) / kChunkSize);
}

} // namespace

CCachedQuickChart::CWorker::CWorker(CQuickChart* chart)
    : CWorkerThread(kLowPriority, ThreadsFor(chart))
    , m_chart(chart)
{
    for (Job& job : m_jobs) {
        job.worker = this;
        job.context.missingChunk = &CCachedQuickChart::CheckAutoDownload;
        job.context.argument = &job;
    }
    // Comes last, as the threads use the jobs wired above.
    Start();
}

CCachedQuickChart::CWorker::~CWorker()
{
    // Must come first: the deletes below take no lock and rely on no thread touching the tiles.
    Stop();
    for (auto& entry : m_jobMap)
        delete entry.second;
    for (CachedTile* tile : m_done)
        delete tile;
    for (Job& job : m_jobs)
        delete job.tile;
}

void CCachedQuickChart::CWorker::Queue(CachedTile* tile)
{
    QMutexLocker locker(&Mutex());
    m_jobMap.emplace(JobKey(tile), tile);
    WakeCondition().wakeOne();
}

std::list<CachedTile*> CCachedQuickChart::CWorker::TakeDone()
{
    std::list<CachedTile*> done;
    QMutexLocker locker(&m_doneMutex);
    done.swap(m_done);
    return done;
}

bool CCachedQuickChart::CWorker::HasDone()
{
    QMutexLocker locker(&m_doneMutex);
    return !m_done.empty();
}

bool CCachedQuickChart::CWorker::IsBusy()
{
    QMutexLocker locker(&Mutex());
    if (!m_jobMap.empty())
        return true;
    return std::any_of(m_jobs.begin(), m_jobs.end(), [](const Job& job) { return job.tile != nullptr; });
}

bool CCachedQuickChart::CWorker::Job::GetJob()
{
    // Takes no lock itself; the pool mutex must already be held.
    auto& jobs = worker->m_jobMap;
    if (jobs.empty())
        return false;
    tile = jobs.begin()->second;
    jobs.erase(jobs.begin());
    return true;
}

void CCachedQuickChart::CWorker::Job::DoJob()
{
    CachedTile* rendering = tile;
    if (rendering->image.isNull())
        rendering->image = QImage(CachedTile::kSize, CachedTile::kSize, QImage::Format_RGB32);
    rendering->converted = false;
    rendering->state = CachedTile::kReady;
    // The context is reused from job to job, so the previous tile's gap must not carry over.
    context.largestLevelGap = 0;
    const int level = rendering->key.level;
    auto* pixels = reinterpret_cast<std::uint32_t*>(rendering->image.bits());
    worker->m_chart->RenderTile(ChartPixel(rendering->X(), level), ChartPixel(rendering->Y(), level), CachedTile::kSize,
        CachedTile::kSize, CachedTile::kSize, level, pixels, context);
    rendering->missing = context.largestLevelGap;
    {
        QMutexLocker locker(&worker->m_doneMutex);
        worker->m_done.push_back(rendering);
    }
    // Cleared only after the tile is in the done list, so that IsBusy cannot report idle while a
    // finished tile is in neither place.
    QMutexLocker locker(&worker->Mutex());
    tile = nullptr;
}
