#pragma once

#include "charts/cache/CachedQuickChart.h"
#include "charts/chunks/ChunkDownloader.h"

#include <QMutex>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class CWebServer_NB_sliced;

// Downloads the chunks that rendered tiles found lacking, coarse levels
// first, with six web clients. Tiles report chunks from worker threads;
// everything else runs on the user-interface thread. The mutex guards the
// wanted and arrived maps, the minimum level and the chart and its
// downloader.
class CCachedQuickChart::CWebWorker {
public:
    static constexpr int kSlots = 6;
    static constexpr int kMaxFailures = 3;

    struct WebChunkSlot {
        std::unique_ptr<CWebServer_NB_sliced> client;
        TileKey chunk; // the chunk downloaded
        int level = -1; // level fetched; -1 when idle
        CWebWorker* owner = nullptr;
        DownloadChunk_context context;
    };

    CWebWorker();
    ~CWebWorker();

    // Worker thread: a chunk holds `heldLevel` where a tile wants `wantedLevel`.
    void Want(CQuickChart* chart, int row, int column, int heldLevel, int wantedLevel);
    // Starts the web clients when a chunk is wanted, and idle ones on their
    // next chunk. True when chunks arrived since the last TakeArrived.
    bool StartWorkersIfNeeded();

    // Arrived chunks (to the level fetched), emptied.
    std::unordered_map<TileKey, int> TakeArrived();
    // Drops wanted chunks outside the visible chunk rectangle (inclusive
    // rows and columns) or no coarser than the new minimum level.
    void DropStale(int minimumLevel, int firstRow, int lastRow, int firstColumn, int lastColumn);

    int Failures() const { return m_failures; }
    int Running() const;
    bool IsReady() const { return m_ready; }
    std::size_t WantedCount();

private:
    void OnLocation(const ChartDownloadLocation& location);
    void FeedIdleSlots();
    bool PickChunk(WebChunkSlot& slot);
    void OnChunkDone(WebChunkSlot& slot, bool ok, int level);

    std::vector<std::unique_ptr<WebChunkSlot>> m_slots;
    QMutex m_mutex;
    int m_minimumLevel = 0;
    // Chunk to the level it holds: chunks that lack the same detail are
    // fetched column by column.
    std::map<TileKey, int, TileColumnOrder> m_wanted;
    std::unordered_map<TileKey, int> m_arrived; // chunk to the level fetched
    CQuickChart* m_chart = nullptr;
    CChunkDownloader* m_downloader = nullptr; // the chart's
    int m_failures = 0;
    bool m_ready = false;
    // Lets the chart's location answer find out whether this object still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
