/*
 * Owns the pages laid out for one screen size, keeps track of which one is current, and reads and
 * writes them as a tagged header followed by the pages. m_pages holds ownership while m_current is
 * a plain pointer into it, so code that removes or reloads pages must also correct m_current. It
 * may be null, in which case GetCurrentPage picks the first page, creating one if needed, and the
 * navigation methods rely on that. Changes to the page list are recorded in m_modified or on the
 * page itself, and TakeModified gathers both. Separate searches find a page by signature or by
 * identical contents.
 */
#include "displayviews/PageSet.h"

#include "core/serialization/SerializableChunk.h"
#include "core/serialization/SerializableStream.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/ItemCatalogue.h"

#include <algorithm>
#include <utility>

namespace {

// The smallest page record: an empty chunk.
constexpr std::int64_t kMinPageBytes = 5;

// Settings with the same kind and cells.
bool SamePlace(const CDisplayView::CItemSettings& a, const CDisplayView::CItemSettings& b)
{
    // Layer and lock state are not compared, so pages differing just in those count as identical
    // in FindIdenticalPage.
    return a.GetTypeId() == b.GetTypeId() && a.row == b.row && a.column == b.column && a.height == b.height
        && a.width == b.width;
}

} // namespace

CDisplayViewPageSet::CDisplayViewPageSet(CDisplayViewArrangementSet* arrangementSet)
    : m_arrangementSet(arrangementSet)
{ }

CDisplayViewPageSet::~CDisplayViewPageSet() = default;

bool CDisplayViewPageSet::Serialize(IOStream& stream)
{
    std::uint32_t tag = stream.IsReading() ? 0 : kTag;
    auto count = static_cast<std::uint32_t>(m_pages.size());
    {
        Chunk chunk(stream);
        // These transfers serve reading and writing alike, so their order is the format. On
        // reading, width, height and name are overwritten before the tag is checked.
        if (!chunk.Transfer(tag) || !chunk.Transfer(count) || !chunk.Transfer(width) || !chunk.Transfer(height)
            || !chunk.TransferString(name))
            return false;
    }
    if (stream.IsWriting()) {
        for (const auto& page : m_pages) {
            if (!page->Serialize(stream))
                return false;
        }
        return true;
    }
    if (!stream.IsReading() || tag != kTag)
        return false;
    // m_current points into m_pages, so it is reset before the pages are destroyed.
    m_current = nullptr;
    m_pages.clear();
    const auto pageCount = std::max(static_cast<std::int32_t>(count), 0);
    // Rejects a count that the rest of the file cannot hold before pages are allocated: with 400
    // bytes left, at most 400 / 5 = 80 pages are possible, so a count of 100 fails.
    if (pageCount > kMaxPages || pageCount > stream.BytesLeftInFile() / kMinPageBytes)
        return false;
    for (std::int32_t i = 0; i < pageCount; ++i)
        m_pages.push_back(std::make_unique<CDisplayView>(this));
    for (const auto& page : m_pages) {
        if (!page->Serialize(stream))
            return false;
    }
    return true;
}

// GetCurrentPage creates a page if there are none, so the list is not empty when it is searched.
int CDisplayViewPageSet::CurrentIndex()
{
    const CDisplayView* current = GetCurrentPage();
    const auto it
        = std::find_if(m_pages.begin(), m_pages.end(), [current](const auto& page) { return page.get() == current; });
    return static_cast<int>(it - m_pages.begin());
}

// Does not return null: an empty set gets a fresh page, which becomes current.
CDisplayView* CDisplayViewPageSet::GetCurrentPage()
{
    if (m_current)
        return m_current;
    if (m_pages.empty())
        m_pages.push_back(std::make_unique<CDisplayView>(this));
    m_current = m_pages.front().get();
    return m_current;
}

CDisplayView* CDisplayViewPageSet::NextPage()
{
    const int count = static_cast<int>(m_pages.size());
    const int index = CurrentIndex();
    // Wraps round: with 3 pages, index 2 leads to 0. In an empty set count is read as 0 before
    // CurrentIndex creates the first page, so max avoids a division by zero and yields index 0.
    m_current = m_pages[(index + 1) % std::max(count, 1)].get();
    return m_current;
}

CDisplayView* CDisplayViewPageSet::PreviousPage()
{
    const int count = static_cast<int>(m_pages.size());
    const int index = CurrentIndex();
    // Adding count keeps the index from going negative: with 3 pages, index 0 gives (0 + 3 - 1) %
    // 3 = 2.
    m_current = m_pages[(index + count - 1) % std::max(count, 1)].get();
    return m_current;
}

void CDisplayViewPageSet::SetCurrentPage(CDisplayView* page)
{
    // Pages the set does not own, and null, are ignored, so m_current cannot be pointed outside
    // m_pages here.
    if (std::any_of(m_pages.begin(), m_pages.end(), [page](const auto& owned) { return owned.get() == page; }))
        m_current = page;
}

CDisplayView* CDisplayViewPageSet::AddPage()
{
    auto page = std::make_unique<CDisplayView>(this);
    page->Arrangement().Regrid(width, height);
    // The new page goes after the current one, or at the end when none is set. Testing m_current
    // first matters: without a current page, CurrentIndex could add a page and invalidate the
    // iterators being computed.
    const auto position = m_current ? m_pages.begin() + CurrentIndex() + 1 : m_pages.end();
    m_current = m_pages.insert(position, std::move(page))->get();
    return m_current;
}

// Takes ownership of a page that must not be null, and leaves the current page as it is.
CDisplayView* CDisplayViewPageSet::AppendPage(std::unique_ptr<CDisplayView> page)
{
    page->SetPageSet(this);
    m_modified = true;
    return m_pages.emplace_back(std::move(page)).get();
}

std::vector<std::unique_ptr<CDisplayView>>::iterator CDisplayViewPageSet::FindPage(const CDisplayView* page)
{
    return std::find_if(m_pages.begin(), m_pages.end(), [page](const auto& owned) { return owned.get() == page; });
}

bool CDisplayViewPageSet::HasPage(const CDisplayView* page) const
{
    return std::any_of(m_pages.begin(), m_pages.end(), [page](const auto& owned) { return owned.get() == page; });
}

CDisplayView* CDisplayViewPageSet::InsertPageAfter(const CDisplayView* after, std::unique_ptr<CDisplayView> page)
{
    page->SetPageSet(this);
    m_modified = true;
    // If the page to insert after is not in this set, the new one goes to the end.
    auto position = FindPage(after);
    if (position != m_pages.end())
        ++position;
    return m_pages.insert(position, std::move(page))->get();
}

bool CDisplayViewPageSet::MovePage(const CDisplayView* page, int offset)
{
    const auto from = FindPage(page);
    const auto index = from - m_pages.begin();
    const auto to = index + offset;
    // An offset leading outside the list is refused rather than clamped, and the test comes before
    // the page is taken out.
    if (from == m_pages.end() || to < 0 || to >= static_cast<std::ptrdiff_t>(m_pages.size()))
        return false;
    auto moved = std::move(*from);
    m_pages.erase(from);
    moved->MarkModified();
    // The target index counts with the page already removed: moving B by 1 in A, B, C leaves A, C,
    // and inserting at 2 gives A, C, B. The page object itself stays where it is, so m_current
    // remains valid.
    m_pages.insert(m_pages.begin() + to, std::move(moved));
    return true;
}

void CDisplayViewPageSet::RemovePage(const CDisplayView* page)
{
    const auto it = FindPage(page);
    if (it == m_pages.end())
        return;
    // Holds the page until the function ends, so m_current is corrected before the page is
    // destroyed.
    std::unique_ptr<CDisplayView> doomed = std::move(*it);
    const auto next = m_pages.erase(it);
    if (m_current == page)
        m_current = next != m_pages.end() ? next->get() : m_pages.empty() ? nullptr : m_pages.back().get();
    m_modified = true;
}

CDisplayView* CDisplayViewPageSet::FindPageBySignature(const CDisplayView::Signature& signature) const
{
    CDisplayView* best = nullptr;
    int bestScore = 0;
    for (const auto& page : m_pages) {
        const CDisplayView::Signature& own = page->GetSignature();
        int score = 0;
        for (const std::uint32_t id : signature) {
            if (id != 0 && std::find(own.begin(), own.end(), id) != own.end())
                ++score;
        }
        // One point per shared id can add up to 5, so a shared non-zero first id, worth 1 + 5 = 6,
        // outweighs five matches in other positions. For 7, 8, 9 a page with 7, 1, 2 scores 6 and
        // one with 8, 9, 7 scores 3.
        if (signature[0] == own[0])
            score += 5;
        // The strict comparison keeps the earliest page on a tie, and returns null when no page
        // scores.
        if (score > bestScore) {
            best = page.get();
            bestScore = score;
        }
    }
    return best;
}

CDisplayView* CDisplayViewPageSet::FindIdenticalPage(const CDisplayView& page) const
{
    const auto& wanted = page.Arrangement().Settings();
    for (const auto& candidate : m_pages) {
        const auto& settings = candidate->Arrangement().Settings();
        if (settings.size() != wanted.size())
            continue;
        // The items may be stored in a different order on the two pages, so each is looked up
        // among the others. Two pages without items are identical.
        const bool identical = std::all_of(settings.begin(), settings.end(), [&](const auto& own) {
            return std::any_of(
                wanted.begin(), wanted.end(), [&](const auto& other) { return SamePlace(*own, *other); });
        });
        if (identical)
            return candidate.get();
    }
    return nullptr;
}

// Without a name the size stands in: 800 by 600 units read as 20.3cm w x 15.2cm h, or as 8.0 by
// 6.0 inches.
std::string CDisplayViewPageSet::GetName() const
{
    if (!name.empty())
        return name;
    const bool metric = ScreenSizesInCentimetres();
    const double factor = ShownUnitsPerScaledUnit(metric);
    const char* unit = metric ? "cm" : "\"";
    return FormatString("%.1f%s w x %.1f%s h", width * factor, unit, height * factor, unit);
}

void CDisplayViewPageSet::NumberFlaggedItems()
{
    for (const CItemMenuRecord* record = FirstItemMenuRecord(); record; record = record->Next()) {
        if (record->flag == 0)
            continue;
        // The counter starts anew for each flagged kind but runs on across pages: two items on the
        // first page get 0 and 1, and the first on the next page gets 2. Pages without a usable
        // grid use up no numbers.
        std::uint32_t counter = 0;
        for (const auto& page : m_pages) {
            const CDisplayView::CItemArrangement& arrangement = page->Arrangement();
            if (!arrangement.HasUsableGrid())
                continue;
            std::vector<std::pair<std::int64_t, CDisplayView::CItemSettings*>> keyed;
            for (const auto& settings : arrangement.Settings()) {
                if (settings->GetTypeId() == record->typeId)
                    keyed.emplace_back(arrangement.NumberingKey(*settings), settings.get());
            }
            // Higher keys are numbered first; the stable sort keeps items with equal keys in their
            // stored order, so repeated runs give the same numbers.
            std::stable_sort(
                keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
            for (const auto& [key, settings] : keyed)
                settings->SetIndex(counter++);
        }
    }
}

void CDisplayViewPageSet::RegridAll()
{
    for (const auto& page : m_pages)
        page->Arrangement().Regrid(width, height);
}

bool CDisplayViewPageSet::TakeModified()
{
    bool modified = std::exchange(m_modified, false);
    for (const auto& page : m_pages)
        modified = page->TakeModified() || modified;
    return modified;
}

bool ScreenSizesInCentimetres()
{
    return g_units->distanceUnit == CUnits::kKilometres || g_units->distanceUnit == CUnits::kMetres;
}

double ShownUnitsPerScaledUnit(bool centimetres)
{
    // A scaled unit is a hundredth of an inch: 100 units are 1 inch or 2.54 cm.
    return centimetres ? 0.0254 : 0.01;
}
