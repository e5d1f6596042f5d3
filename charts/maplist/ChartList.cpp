/*
 * Looks up, adds and deletes entries in the sorted list of installed charts. Entries and their
 * boxes sit in two vectors that must stay in step index by index, so additions and removals here
 * go through Insert and EraseAt. A position lookup tries the cheap box first and the chart's
 * outline last, since the outline may have to be read from the file. Duplicate removal groups
 * entries by file name, picks the losers and hands them to DeleteMapFiles.
 */
#include "charts/maplist/ChartList.h"

#include "charts/maplist/MapListSettings.h"
#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/text/StringUtils.h"
#include "shell/OpenChartsHooks.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr double kSmallestWantedScale = 1e-8;
constexpr double kMoreDetailedFactor = 0.97;
constexpr double kLessDetailedFactor = 1.03;

// wanted / key, or its reciprocal when that exceeds 1: 1 is a perfect fit.
double Fit(double wanted, double key)
{
    // Wanted 0.02 gives 0.5 for a key of 0.04 and also for 0.01, so twice too coarse and twice too
    // fine rank alike. The key must not be 0; BestMap skips such entries.
    const double ratio = wanted / key;
    return ratio > 1 ? 1 / ratio : ratio;
}

bool IsCopyOf(const CChartOutline& a, const CChartOutline& b)
{
    return a.name == b.name && a.bounds.maxLon >= b.bounds.minLon && b.bounds.maxLon >= a.bounds.minLon
        && a.bounds.maxLat >= b.bounds.minLat && b.bounds.maxLat >= a.bounds.minLat;
}

} // namespace

CChartList::CChartList()
{
    LoadMapFolders();
}

namespace {

CChartList* g_chartList = nullptr;

} // namespace

CChartList* CChartList::Instance()
{
    return g_chartList;
}

CChartList* CChartList::CreateInstance()
{
    // The pointer is set after the constructor returns, so Instance() still gives null during the
    // first scan.
    if (!g_chartList)
        g_chartList = new CChartList;
    return g_chartList;
}

bool CChartList::IsMapTypeShown(const CChartOutline& entry)
{
    return MapTypeSettings().show.count(entry.mapType) != 0;
}

std::size_t CChartList::IndexOf(const CChartOutline* entry) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].get() == entry)
            return i;
    }
    return m_entries.size();
}

void CChartList::Insert(std::unique_ptr<CChartOutline> entry)
{
    const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry->scaleKey,
        [](double key, const std::unique_ptr<CChartOutline>& other) { return key < other->scaleKey; });
    // The box is copied before the move below, which leaves entry empty; inserting into m_boxes
    // does not disturb the iterator into m_entries.
    const CBounds& b = entry->bounds;
    m_boxes.insert(m_boxes.begin() + (at - m_entries.begin()), EntryBox { b.minLon, b.maxLon, b.minLat, b.maxLat });
    m_entries.insert(at, std::move(entry));
}

void CChartList::EraseAt(std::size_t index)
{
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    m_boxes.erase(m_boxes.begin() + static_cast<std::ptrdiff_t>(index));
}

bool CChartList::BoxMayCover(std::size_t index, double lat, double lon) const
{
    const EntryBox& box = m_boxes[index];
    if (lat < box.minLat || lat > box.maxLat)
        return false;
    // Longitudes more than half a turn from the box centre are brought round: for a box from 170
    // to 190 and a longitude of -178 the offset is -358, the remainder 2, and 182 is tested.
    const double centre = (box.minLon + box.maxLon) / 2;
    const double offset = lon - centre;
    if (offset > 180 || offset < -180)
        lon = centre + std::remainder(offset, 360.0);
    return lon >= box.minLon && lon <= box.maxLon;
}

CChartOutline* CChartList::BestMap(double lat, double lon, double wantedScale, bool shownOnly)
{
    CChartOutline* best = nullptr;
    double bestFit = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!BoxMayCover(i, lat, lon))
            continue;
        CChartOutline& entry = *m_entries[i];
        if (entry.scaleKey == 0)
            continue;
        const double fit = Fit(wantedScale, entry.scaleKey);
        // The strict comparison lets the smaller key win a tie, and Covers comes last because it
        // may read the file.
        if (fit > bestFit && (!shownOnly || IsMapTypeShown(entry)) && entry.Covers(lat, lon)) {
            best = &entry;
            bestFit = fit;
        }
    }
    return best;
}

CChartOutline* CChartList::FindBestMap(double lat, double lon, double wantedScale, bool anyType)
{
    // A wanted scale of 0 would make each fit 0, which cannot beat the starting best of 0, so no
    // map would be found; a tiny value makes the smallest key fit best.
    if (wantedScale == 0)
        wantedScale = kSmallestWantedScale;
    CChartOutline* best = BestMap(lat, lon, wantedScale, !anyType);
    if (!best && !anyType)
        best = BestMap(lat, lon, wantedScale, false);
    return best;
}

CChartOutline* CChartList::FindMoreDetailedMap(double lat, double lon, double currentScale)
{
    // With keys 0.01, 0.02 and 0.04 and a current scale of 0.04 the threshold is 0.0388, the
    // search gives index 2, and the loop tries 0.02, then 0.01. The margin also keeps the current
    // map itself out.
    const double threshold = kMoreDetailedFactor * currentScale;
    // The first entry whose key is not below the threshold; before it come
    // the more detailed maps, the largest key first.
    std::size_t start = static_cast<std::size_t>(
        std::lower_bound(m_entries.begin(), m_entries.end(), threshold,
            [](const std::unique_ptr<CChartOutline>& entry, double key) { return entry->scaleKey < key; })
        - m_entries.begin());
    while (start-- > 0) {
        CChartOutline& entry = *m_entries[start];
        if (BoxMayCover(start, lat, lon) && IsMapTypeShown(entry) && entry.Covers(lat, lon))
            return &entry;
    }
    return nullptr;
}

CChartOutline* CChartList::FindLessDetailedMap(double lat, double lon, double currentScale)
{
    const double threshold = kLessDetailedFactor * currentScale;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        CChartOutline& entry = *m_entries[i];
        if (entry.scaleKey > threshold && BoxMayCover(i, lat, lon) && IsMapTypeShown(entry) && entry.Covers(lat, lon))
            return &entry;
    }
    return nullptr;
}

void CChartList::ListMapsAt(double lat, double lon, std::vector<CChartOutline*>& list)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (BoxMayCover(i, lat, lon) && m_entries[i]->Covers(lat, lon))
            list.push_back(m_entries[i].get());
    }
}

CChartOutline* CChartList::AddMap(const std::string& path, double scaleHint)
{
    for (const auto& entry : m_entries) {
        if (entry->scaleKey >= scaleHint && entry->path == path)
            return entry.get();
    }
    auto entry = std::make_unique<CChartOutline>();
    if (!entry->ReadHeader(path))
        return nullptr;
    CChartOutline* added = entry.get();
    Insert(std::move(entry));
    return added;
}

void CChartList::DeleteMapFiles(CChartOutline* entry)
{
    const std::size_t index = IndexOf(entry);
    if (index == m_entries.size())
        return;
    // Files go first, because EraseAt frees the entry whose path is used here. Both spellings of
    // the extension are tried for file systems that tell case apart.
    DeleteRecursive(entry->path);
    DeleteRecursive(ReplaceFileExtension(entry->path, ".vc3"));
    DeleteRecursive(ReplaceFileExtension(entry->path, ".VC3"));
    EraseAt(index);
}

long long GetTrailingNumber(const std::string& text)
{
    if (text.size() < 2)
        return 0;
    std::size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1])))
        --digits;
    if (digits == text.size())
        return GetTrailingNumber(GetFolder(text));
    // Eighteen digits fit a long long, so stoll cannot overflow; of a longer run the first
    // eighteen count. A text such as "set12" gives 12.
    const std::string number = text.substr(digits, 18);
    return std::stoll(number);
}

int CChartList::DeleteDuplicateMaps()
{
    std::multimap<std::string, CChartOutline*> byFileName;
    for (const auto& entry : m_entries)
        byFileName.emplace(GetFileName(entry->path), entry.get());

    // Which of two copies goes: the older date, else the smaller trailing
    // number of the path in its map folder, else the older file.
    const auto loser = [this](CChartOutline* kept, CChartOutline* later) {
        // An unknown date is 0 and therefore loses to a known one.
        if (kept->date != later->date)
            return kept->date < later->date ? kept : later;
        // Paths are taken relative to the map folder so that digits in that folder's own path do
        // not count.
        const long long keptNumber = GetTrailingNumber(GetPathInMapFolder(kept->path));
        const long long laterNumber = GetTrailingNumber(GetPathInMapFolder(later->path));
        if (keptNumber >= 1 && laterNumber >= 1 && keptNumber != laterNumber)
            return keptNumber < laterNumber ? kept : later;
        return IsFileOlder(later->path, kept->path) ? later : kept;
    };

    // Losers are collected first: deleting at once would free entries that copies and byFileName
    // still point to.
    std::vector<CChartOutline*> doomed;
    for (auto run = byFileName.begin(); run != byFileName.end();) {
        const auto end = byFileName.upper_bound(run->first);
        std::vector<CChartOutline*> copies;
        for (auto it = run; it != end; ++it)
            copies.push_back(it->second);
        for (std::size_t i = 0; i < copies.size(); ++i) {
            for (std::size_t j = i + 1; copies[i] && j < copies.size(); ++j) {
                if (!copies[j] || !IsCopyOf(*copies[i], *copies[j]))
                    continue;
                CChartOutline* gone = loser(copies[i], copies[j]);
                doomed.push_back(gone);
                // The winner takes over slot i and goes on against the rest, while the emptied
                // slot j is skipped later, so no entry is doomed twice.
                if (gone == copies[i]) {
                    copies[i] = copies[j];
                    copies[j] = nullptr;
                } else {
                    copies[j] = nullptr;
                }
            }
        }
        run = end;
    }

    if (doomed.empty())
        return 0;
    closeAllMapsPendingDownload();
    for (CChartOutline* entry : doomed)
        DeleteMapFiles(entry);
    reopenAllMapsAfterDownload();
    return static_cast<int>(doomed.size());
}
