/*
 * Fetches the chunks that rendered tiles lacked and collects what arrived. Want files a chunk
 * under the level it holds, where a lower level means finer detail. StartWorkersIfNeeded builds
 * the slots once, asks the chart for its download location and has the header fetched. Only then
 * does FeedIdleSlots let PickChunk fill the idle slots. OnChunkDone records each result and feeds
 * the slots again, so one download leads to the next until TakeArrived hands the results over.
 */
#include "charts/cache/CachedQuickChartWebWorker.h"

#include "charts/chunks/ChunkCache.h"
#include "core/web/WebServerSliced.h"

#include <algorithm>

// Defined here because the header only forward-declares the web client, and the slots' unique_ptr
// needs the complete type to destroy it.
CCachedQuickChart::CWebWorker::CWebWorker() = default;

CCachedQuickChart::CWebWorker::~CWebWorker()
{
    // Deleting a client cancels its request without a completion; then the
    // slot's index waiter goes too, and an index fetch that it carried for
    // other views of the chart starts again on theirs.
    for (auto& slot : m_slots) {
        slot->client.reset();
        if (m_downloader)
            m_downloader->serverOffsets.DropPending(&slot->context);
    }
}

void CCachedQuickChart::CWebWorker::Want(CQuickChart* chart, int row, int column, int heldLevel, int wantedLevel)
{
    QMutexLocker locker(&m_mutex);
    // Written once: the user-interface thread reads them without the mutex
    // after it has seen them under it.
    if (!m_downloader) {
        m_chart = chart;
        m_downloader = chart->ChunkDownloader();
    }
    m_minimumLevel = wantedLevel;
    // A later report for the same chunk replaces the earlier one, so the map has one entry per
    // chunk with the level last reported.
    m_wanted[ChunkKey(row, column)] = heldLevel;
}

std::size_t CCachedQuickChart::CWebWorker::WantedCount()
{
    QMutexLocker locker(&m_mutex);
    return m_wanted.size();
}

int CCachedQuickChart::CWebWorker::Running() const
{
    return static_cast<int>(std::ranges::count_if(m_slots, [](const auto& slot) { return slot->level >= 0; }));
}

std::unordered_map<TileKey, int> CCachedQuickChart::CWebWorker::TakeArrived()
{
    std::unordered_map<TileKey, int> arrived;
    QMutexLocker locker(&m_mutex);
    arrived.swap(m_arrived);
    return arrived;
}

void CCachedQuickChart::CWebWorker::DropStale(
    int minimumLevel, int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    QMutexLocker locker(&m_mutex);
    m_minimumLevel = minimumLevel;
    for (auto it = m_wanted.begin(); it != m_wanted.end();) {
        const int row = it->first.row;
        const int column = it->first.column;
        const bool outside = row < firstRow || row > lastRow || column < firstColumn || column > lastColumn;
        // With a minimum level of 2, a chunk that holds level 2 goes and one that holds level 3
        // stays.
        if (outside || it->second <= minimumLevel)
            it = m_wanted.erase(it);
        else
            ++it;
    }
}

bool CCachedQuickChart::CWebWorker::StartWorkersIfNeeded()
{
    CQuickChart* chart = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        // Empty slots mean not started yet. They are filled before the location is requested, so
        // later calls do not request it again.
        if (m_downloader && m_slots.empty())
            chart = m_chart;
    }
    if (chart) {
        for (int i = 0; i < kSlots; ++i) {
            auto slot = std::make_unique<WebChunkSlot>();
            slot->client = std::make_unique<CWebServer_NB_sliced>();
            slot->owner = this;
            m_slots.push_back(std::move(slot));
        }
        std::weak_ptr<int> alive = m_alive;
        chart->GetRedirectedDownloadPath([this, alive](const ChartDownloadLocation& location) {
            if (!alive.expired())
                OnLocation(location);
        });
    }
    if (m_ready)
        FeedIdleSlots();
    QMutexLocker locker(&m_mutex);
    return !m_arrived.empty();
}

void CCachedQuickChart::CWebWorker::OnLocation(const ChartDownloadLocation& location)
{
    if (location.host.empty() || location.path.empty()) {
        // The slots exist and m_ready stays false, so this object downloads nothing from here on.
        m_failures = 1;
        return;
    }
    for (auto& slot : m_slots) {
        slot->client->SetServer(location.host, location.secure, location.port);
        WebChunkSlot* target = slot.get();
        slot->context.client = slot->client.get();
        slot->context.done = [target](bool ok, int level) { target->owner->OnChunkDone(*target, ok, level); };
    }
    m_downloader->remotePath = location.path;
    // Borrows the first slot's client. No chunk download can claim it meanwhile, because slots are
    // fed only once m_ready is set.
    m_downloader->EnsureHeader(*m_slots.front()->client, [this](bool ok) {
        if (!ok) {
            ++m_failures;
            return;
        }
        m_ready = true;
        FeedIdleSlots();
    });
}

void CCachedQuickChart::CWebWorker::FeedIdleSlots()
{
    for (auto& slot : m_slots) {
        if (slot->level >= 0)
            continue;
        if (!PickChunk(*slot))
            return;
        m_downloader->DownloadChunk(slot->context);
    }
}

bool CCachedQuickChart::CWebWorker::PickChunk(WebChunkSlot& slot)
{
    slot.level = -1;
    // Three failures in a row still allow another try; the fourth stops all slots until a download
    // still running succeeds and resets the count.
    if (m_failures > kMaxFailures)
        return false;
    QMutexLocker locker(&m_mutex);
    auto chosen = m_wanted.end();
    for (auto it = m_wanted.begin(); it != m_wanted.end();) {
        bool fetching = false;
        for (const auto& other : m_slots)
            fetching = fetching || (other.get() != &slot && other->level >= 0 && other->chunk == it->first);
        // A chunk under way in another slot leaves the map, so two slots never fetch the same one;
        // Want may enter it again.
        if (it->second <= m_minimumLevel || fetching) {
            it = m_wanted.erase(it);
            continue;
        }
        // The coarsest chunk wins. The strict comparison keeps the first of equals in map order:
        // of held levels 5, 3 and 5, the first 5 is taken.
        if ((chosen == m_wanted.end() || it->second > chosen->second)
            && m_downloader->IsOffsetFetchIdle(it->first.row, it->first.column))
            chosen = it;
        ++it;
    }
    if (chosen == m_wanted.end())
        return false;
    slot.chunk = chosen->first;
    // Detail improves one level per download: with a minimum of 2, a chunk holding 5 is fetched at
    // 4, then 3, then 2 while it stays wanted. A level of 0 or more also marks the slot busy.
    slot.level = chosen->second - 1;
    slot.context.row = slot.chunk.row;
    slot.context.column = slot.chunk.column;
    slot.context.level = slot.level;
    return true;
}

void CCachedQuickChart::CWebWorker::OnChunkDone(WebChunkSlot& slot, bool ok, int level)
{
    {
        QMutexLocker locker(&m_mutex);
        if (!ok) {
            // A failed client leaves the wanted entry alone, so the chunk can be tried again.
            if (slot.client->Failed())
                ++m_failures;
            else
                m_wanted.erase(slot.chunk); // the server has no such chunk: do not ask again and again
        } else {
            m_failures = 0;
            auto wanted = m_wanted.find(slot.chunk);
            if (wanted != m_wanted.end()) {
                // No progress ends the chunk's downloads as well.
                if (level <= m_minimumLevel || level < 0 || level >= wanted->second)
                    m_wanted.erase(wanted);
                else
                    wanted->second = level;
            }
            // Recorded even when the chunk is no longer wanted; a finer level arriving before
            // TakeArrived replaces the coarser one.
            m_arrived[slot.chunk] = level;
        }
    }
    slot.level = -1;
    // The mutex must be released by now, since PickChunk locks it again and QMutex is not
    // recursive.
    FeedIdleSlots();
}
