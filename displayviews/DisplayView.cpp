/*
 * Runs one page, whose item settings persist while its live items exist only as long as a window
 * is attached. Show attaches the window and creates the items, Hide undoes both, and a resize
 * either lays the items out again or hands over to a page set that fits better. The signature, the
 * type ids of the largest items, lets the arrangement set find a similar page after such a switch.
 * The item searches go through the settings or the live items depending on whether a hidden page
 * should answer.
 */
#include "displayviews/DisplayView.h"

#include "core/serialization/SerializableChunk.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/DisplayWindow.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/PageSet.h"
#include "shell/OpenDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

CDisplayView::CDisplayView(CDisplayViewPageSet* pageSet)
    : m_pageSet(pageSet)
    , m_arrangement(std::make_unique<CItemArrangement>(*this))
{ }

CDisplayView::~CDisplayView()
{
    // Hiding here destroys the live items while the members they call back into still exist.
    Hide();
}

bool CDisplayView::Serialize(IOStream& stream)
{
    bool contents = false;
    {
        Chunk chunk(stream);
        if (chunk.IsReading()) {
            // The selection points at a live item, so it is dropped before the contents are
            // replaced.
            ClearSelection();
            m_arrangement->Clear();
        } else {
            // Recomputed so that the stored signature describes the items being written.
            ComputeSignature();
        }
        // A name or signature that cannot be read does not fail the page.
        chunk.TransferString(name);
        for (std::uint32_t& id : m_signature)
            chunk.Transfer(id);
        contents = m_arrangement->Serialize(stream);
    }
    // A stream that is neither reading nor writing by now counts as a failure, whatever the
    // contents reported.
    if (!stream.IsReading())
        return contents && stream.IsWriting();
    // Reading into a page that is on show rebuilds its live items at once; if its window has no
    // area the page is hidden instead.
    if (contents && m_window) {
        double width = 0.0;
        double height = 0.0;
        m_window->GetSize(width, height);
        if (m_pageSet)
            m_pageSet->insets = m_window->insets;
        if (width > 0.0 && height > 0.0)
            CreateItems();
        else
            Hide();
    }
    return contents;
}

void CDisplayView::Show(IWindow* window)
{
    if (!window)
        return;
    // Moving to another window detaches the old one first. Showing again in the same window skips
    // this and just creates the items.
    if (m_window && m_window != window)
        Hide();
    m_window = window;
    // A height of 0 marks a page set without a size yet; it takes the size of the first window
    // that shows one of its pages.
    if (m_pageSet && m_pageSet->height == 0) {
        double width = 0.0;
        double height = 0.0;
        window->GetSize(width, height);
        if (const CDisplayViewArrangementSet* arrangementSet = m_pageSet->ArrangementSet()) {
            const auto units = [&](double pixels) {
                return static_cast<std::uint32_t>(std::clamp<std::int64_t>(
                    arrangementSet->ToScaledUnits(pixels), 0, std::numeric_limits<std::uint32_t>::max()));
            };
            m_pageSet->width = units(width);
            m_pageSet->height = units(height);
        }
    }
    // Must come before the items are created, as they are placed on this grid.
    m_arrangement->EnsureUsableGrid();
    CreateItems();
}

void CDisplayView::Hide()
{
    IWindow* window = m_window;
    // Cleared before the window is told, so a nested Hide finds no window and does not detach it
    // twice.
    m_window = nullptr;
    if (window)
        window->DetachView();
    m_arrangement->ClearLiveItems();
    m_selectedItem = nullptr;
}

void CDisplayView::CreateItems()
{
    if (m_window)
        m_arrangement->CreateLiveItems(*m_window);
}

// Answers true when this page needs no further layout: it has no window, was hidden, or gave way
// to another page set. False means it was laid out at the new size.
bool CDisplayView::OnWindowResized(bool allowSwitch)
{
    if (!m_window)
        return true;
    double width = 0.0;
    double height = 0.0;
    m_window->GetSize(width, height);
    if (m_pageSet)
        m_pageSet->insets = m_window->insets;
    // Written as a negation so that a NaN size also hides the page.
    if (!(width > 0.0 && height > 0.0)) {
        Hide();
        return true;
    }
    CDisplayViewArrangementSet* arrangementSet = m_pageSet ? m_pageSet->ArrangementSet() : nullptr;
    // An open dialog holds off the switch, and the page is only laid out again.
    if (allowSwitch && arrangementSet && !IsDialogOpen()) {
        // Saved before switching, because SwitchToPageSet uses it to open the page most like this
        // one.
        arrangementSet->savedSignature = m_signature;
        CDisplayViewPageSet* chosen = arrangementSet->SelectPageSetForSize(
            arrangementSet->ToScaledUnits(width), arrangementSet->ToScaledUnits(height));
        // A window smaller than one unit yields no set, in which case this page stays and is laid
        // out.
        if (chosen && chosen != m_pageSet) {
            arrangementSet->SwitchToPageSet(chosen);
            return true;
        }
    }
    m_arrangement->Layout(width, height);
    if (IsArranging() && m_selectedItem) {
        // The box is in window coordinates, which the layout has just changed.
        const CItemArrangement::Rect rect = m_arrangement->ItemRect(*m_selectedItem);
        m_selectionBox = { rect.left, rect.top, rect.right, rect.bottom };
    }
    return false;
}

const CDisplayView::Signature& CDisplayView::ComputeSignature()
{
    // Area keys need a usable grid; without one the last known signature stands.
    if (!m_arrangement->HasUsableGrid())
        return m_signature;
    std::vector<std::pair<std::int64_t, std::uint32_t>> keyed;
    for (const auto& settings : m_arrangement->Settings()) {
        if (settings->GetTypeId() != kBackgroundImageTypeId)
            keyed.emplace_back(m_arrangement->AreaKey(*settings), settings->GetTypeId());
    }
    // Largest first, with equal keys kept in the order of the settings so that the signature is
    // repeatable: keys 4, 9, 4 for types A, B, C give B, A, C.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < keyed.size() && i < m_signature.size(); ++i)
        m_signature[i] = keyed[i].second;
    return m_signature;
}

std::string CDisplayView::GetTitle()
{
    if (!name.empty())
        return name;
    // A first id of 0 means no signature yet, so one is computed on demand; if it is still 0 the
    // page has no item to name.
    if (m_signature[0] == 0)
        ComputeSignature();
    if (m_signature[0] == 0)
        return "Empty page";
    std::string title = ItemKindName(m_signature[0]);
    if (m_signature[1] != 0)
        title += ", " + ItemKindName(m_signature[1]) + " etc";
    return title;
}

// bestKey is both input and output, so one search can run over several pages. Only a strictly
// larger key counts: with 40 passed in, items of 30 and 40 give null and leave it at 40.
CDisplayView::CItemSettings* CDisplayView::FindLargestItemOfType(std::uint32_t typeId, std::int64_t& bestKey)
{
    if (!m_arrangement->HasUsableGrid())
        return nullptr;
    CItemSettings* largest = nullptr;
    for (const auto& settings : m_arrangement->Settings()) {
        if (settings->GetTypeId() != typeId)
            continue;
        const std::int64_t key = m_arrangement->AreaKey(*settings);
        if (key > bestKey) {
            bestKey = key;
            largest = settings.get();
        }
    }
    return largest;
}

void CDisplayView::ForEachItemOfType(std::uint32_t typeId, const std::function<void(CItem&)>& visit)
{
    // Goes through live items, so a hidden page visits nothing.
    for (const auto& [layer, item] : m_arrangement->LiveItemsByLayer()) {
        if (item->Settings().GetTypeId() == typeId)
            visit(*item);
    }
}

CDisplayView::CItem* CDisplayView::FindNearestItemOfType(std::uint32_t typeId, int row, int column)
{
    // Cells between a position and the span start .. start + size - 1.
    const auto gap = [](std::int64_t position, std::int64_t start, std::int64_t size) -> std::int64_t {
        if (position < start)
            return start - position;
        // A span starting at 4 with size 3 covers 4 to 6: position 8 gives 8 - 7 + 1 = 2, position
        // 2 also gives 2, and 5 gives 0.
        if (position >= start + size)
            return position - (start + size) + 1;
        return 0;
    };
    CItem* nearest = nullptr;
    std::int64_t nearestDistance = std::numeric_limits<std::int64_t>::max();
    for (const auto& [layer, item] : m_arrangement->LiveItemsByLayer()) {
        const CItemSettings& settings = item->Settings();
        if (settings.GetTypeId() != typeId)
            continue;
        const std::int64_t distance
            = gap(column, settings.column, settings.width) + gap(row, settings.row, settings.height);
        // At equal distance the item nearer the front wins, which matters where items overlap and
        // both are at 0. The first match is always below the starting distance, so nearest is set
        // before its layer is read.
        if (distance < nearestDistance || (distance == nearestDistance && settings.layer > nearest->Settings().layer)) {
            nearest = item.get();
            nearestDistance = distance;
        }
    }
    return nearest;
}

bool CDisplayView::NeedsRegrid() const
{
    if (!m_pageSet)
        return false;
    // Eight cells make 100 units, multiplied first to keep precision. With 80 rows the grid is
    // 1000 units high and the tolerance is 62, so a page set height of 1062 is accepted and 1063
    // asks for a new grid. Either direction alone is enough.
    const std::int64_t gridHeight = std::int64_t { m_arrangement->Rows() } * 100 / 8;
    const std::int64_t gridWidth = std::int64_t { m_arrangement->Columns() } * 100 / 8;
    return std::llabs(gridHeight - m_pageSet->height) > gridHeight / 16
        || std::llabs(gridWidth - m_pageSet->width) > gridWidth / 16;
}

bool CDisplayView::IsArranging() const
{
    const CDisplayViewArrangementSet* arrangementSet = m_pageSet ? m_pageSet->ArrangementSet() : nullptr;
    return arrangementSet && arrangementSet->arranging;
}

void CDisplayView::ClearSelection()
{
    m_selectedItem = nullptr;
    m_selectionBox = {};
}

void CDisplayView::ForgetSelectedItem(const CItem* item)
{
    // Called for each item as it is destroyed, so the selection of a different item must survive.
    if (m_selectedItem == item)
        ClearSelection();
}

bool CDisplayView::TakeModified()
{
    // Reading the flag also resets it, so each change is reported once.
    return std::exchange(m_modified, false);
}
