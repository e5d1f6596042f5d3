#pragma once

#include "charts/cache/CachedQuickChart.h"
#include "charts/cache/CachedQuickChartWebWorker.h"
#include "core/threads/WorkerThread.h"

#include <QMutex>

#include <array>
#include <list>
#include <map>
#include <vector>

// The tile worker pool of a cached chart: one thread for a classic chart,
// four for a chunked one. Jobs are ordered by chunk key so the tiles of one
// chunk are rendered one after another.
class CCachedQuickChart::CWorker : public CWorkerThread {
public:
    static constexpr int kJobSlots = 4;

    struct Job : CWorkerThread::JobData {
        bool GetJob() override;
        void DoJob() override;

        CWorker* worker = nullptr;
        CachedTile* tile = nullptr; // guarded by the pool mutex
        CQuickChart::RenderContext context;
    };

    explicit CWorker(CQuickChart* chart);
    ~CWorker() override;

    // Queues a tile (already taken out of the tile list) and wakes a thread.
    void Queue(CachedTile* tile);
    std::list<CachedTile*> TakeDone();
    bool HasDone();
    // Tiles queued or being rendered.
    bool IsBusy();

    // Under the pool mutex: every tile queued or being rendered.
    template <typename Function> void ForEachQueuedTile(Function function)
    {
        QMutexLocker locker(&Mutex());
        for (Job& job : m_jobs) {
            if (job.tile)
                function(job.tile);
        }
        for (auto& entry : m_jobMap)
            function(entry.second);
    }
    // Under the pool mutex: removes the queued (not running) tiles for which
    // `stale` is true and returns them.
    template <typename Predicate> std::vector<CachedTile*> RemoveQueued(Predicate stale)
    {
        std::vector<CachedTile*> removed;
        QMutexLocker locker(&Mutex());
        for (auto it = m_jobMap.begin(); it != m_jobMap.end();) {
            if (stale(it->second)) {
                removed.push_back(it->second);
                it = m_jobMap.erase(it);
            } else {
                ++it;
            }
        }
        return removed;
    }

    CWebWorker& Web() { return m_web; }
    CQuickChart* Chart() const { return m_chart; }

protected:
    JobData* InitThread(int index) override { return &m_jobs[static_cast<std::size_t>(index)]; }

private:
    std::array<Job, kJobSlots> m_jobs;
    CQuickChart* m_chart;
    std::multimap<TileKey, CachedTile*> m_jobMap; // by the chunk of the tile's first pixel; pool mutex
    QMutex m_doneMutex;
    std::list<CachedTile*> m_done;
    CWebWorker m_web;
};
