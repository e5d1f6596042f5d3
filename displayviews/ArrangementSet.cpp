/*
 * Keeps the list of page sets and decides which one is current by comparing their stored sizes
 * with a window's size. The list owns the page sets while m_current is a plain pointer into it, so
 * whatever takes the current set out must first clear that pointer. SelectPageSetForSize only
 * picks a set; SwitchToPageSet makes it current, numbers its items and looks for the page matching
 * savedSignature. Sizes are compared in scaled units, so pixels go through ToScaledUnits first.
 */
#include "displayviews/ArrangementSet.h"

#include "displayviews/DisplayWindow.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "shell/ScreenResolution.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

CDisplayViewArrangementSet::Persistant g_section;

std::uint32_t ToPageSetSize(std::int64_t units)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(units, 0, std::numeric_limits<std::uint32_t>::max()));
}

bool IsLandscape(std::int64_t width, std::int64_t height)
{
    // A square counts as landscape, so a set stored as 500 x 500 costs a landscape window no
    // orientation penalty.
    return width >= height;
}

} // namespace

CDisplayViewArrangementSet::Persistant::Persistant()
    : PersistantData("CDisplayViewArrangementSet")
{ }

void CDisplayViewArrangementSet::Persistant::Transfer()
{
    TransferBool("shown_layout_hint", shownLayoutHint);
}

CDisplayViewArrangementSet::Persistant& CDisplayViewArrangementSet::Section()
{
    return g_section;
}

CDisplayViewArrangementSet::CDisplayViewArrangementSet()
    : m_scale(kDefaultPhysicalDpi)
{ }

CDisplayViewArrangementSet::~CDisplayViewArrangementSet()
{
    Clear();
}

CDisplayViewPageSet* CDisplayViewArrangementSet::AppendPageSet(std::uint32_t width, std::uint32_t height)
{
    auto pageSet = std::make_unique<CDisplayViewPageSet>(this);
    pageSet->width = width;
    pageSet->height = height;
    m_pageSets.push_back(std::move(pageSet));
    return m_pageSets.back().get();
}

CDisplayViewPageSet* CDisplayViewArrangementSet::GetCurrentPageSet()
{
    if (m_current)
        return m_current;
    if (m_pageSets.empty())
        m_pageSets.push_back(std::make_unique<CDisplayViewPageSet>(this));
    // Only the pointer is set here: no numbering and no signature search, unlike SwitchToPageSet.
    m_current = m_pageSets.front().get();
    return m_current;
}

CDisplayViewPageSet* CDisplayViewArrangementSet::SelectPageSetForSize(std::int64_t width, std::int64_t height)
{
    if (width < 1 || height < 1)
        return nullptr;
    if (m_pageSets.empty()) {
        CDisplayViewPageSet* pageSet = AppendPageSet(ToPageSetSize(width), ToPageSetSize(height));
        pageSet->GetCurrentPage();
        return pageSet;
    }
    const auto distance = [&](const CDisplayViewPageSet& pageSet) {
        const std::int64_t w = pageSet.width;
        const std::int64_t h = pageSet.height;
        const std::int64_t d = std::llabs(width - w) + std::llabs(height - h);
        // For a 600 x 400 window, a 400 x 600 set is 200 + 200 = 400 units off, doubled to 800
        // because the orientation differs.
        return IsLandscape(width, height) == IsLandscape(w, h) ? d : 2 * d;
    };
    CDisplayViewPageSet* best = m_current;
    // The current set starts with a lead. At distance 100 the bar is 80, so another set needs 79
    // or less; at distance 10 the bar is negative and none can win. This stops small resizes from
    // flipping between two similar sets. Without a current set the nearest one wins.
    std::int64_t bestDistance
        = m_current ? distance(*m_current) - kSwitchMargin : std::numeric_limits<std::int64_t>::max();
    for (const auto& pageSet : m_pageSets) {
        const std::int64_t d = distance(*pageSet);
        // The strict comparison leaves a tie with the earlier set in the list.
        if (d < bestDistance) {
            best = pageSet.get();
            bestDistance = d;
        }
    }
    return best;
}

void CDisplayViewArrangementSet::SelectArrangement(std::int64_t width, std::int64_t height)
{
    SwitchToPageSet(SelectPageSetForSize(width, height));
}

void CDisplayViewArrangementSet::SwitchToPageSet(CDisplayViewPageSet* pageSet)
{
    if (!pageSet)
        return;
    m_current = pageSet;
    pageSet->NumberFlaggedItems();
    // When no page matches the signature, the set keeps the page it already had current.
    if (CDisplayView* page = pageSet->FindPageBySignature(savedSignature))
        pageSet->SetCurrentPage(page);
}

void CDisplayViewArrangementSet::NewPageSetForWindow()
{
    CDisplayView* shown = GetCurrentPageSet()->GetCurrentPage();
    CDisplayView::IWindow* window = shown->Window();
    if (!window)
        return;
    double width = 0.0;
    double height = 0.0;
    window->GetSize(width, height);
    // Appending may move the list's storage, but each page set is its own heap object, so the page
    // about to be hidden stays valid.
    CDisplayViewPageSet* pageSet
        = AppendPageSet(ToPageSetSize(ToScaledUnits(width)), ToPageSetSize(ToScaledUnits(height)));
    // Hide drops the page's window, so the window has to be measured before this.
    shown->Hide();
    pageSet->AddPage();
    m_current = pageSet;
}

void CDisplayViewArrangementSet::DeletePageSet(CDisplayViewPageSet* pageSet)
{
    const auto it = std::find_if(
        m_pageSets.begin(), m_pageSets.end(), [pageSet](const auto& owned) { return owned.get() == pageSet; });
    // The search compares addresses only, so a pointer to a set not in the list is ignored without
    // being followed.
    if (it == m_pageSets.end())
        return;
    if (pageSet != m_current) {
        m_pageSets.erase(it);
        // The deleted set can no longer carry the change, so the current one is marked instead.
        if (m_current)
            m_current->MarkModified();
        return;
    }
    if (m_pageSets.size() < 2)
        return;
    CDisplayView* page = m_current->GetCurrentPage();
    // The page is destroyed along with its set below, so its size is taken while it still exists.
    const std::int64_t width = ToScaledUnits(page->Arrangement().TotalWidth());
    const std::int64_t height = ToScaledUnits(page->Arrangement().TotalHeight());
    page->Hide();
    // Cleared before the erase so that the selection below neither measures a destroyed set nor
    // grants it the switch margin.
    m_current = nullptr;
    m_pageSets.erase(it);
    SelectArrangement(width, height);
    // A size below one unit selects nothing; GetCurrentPageSet then falls back to the first
    // remaining set, so there is one to mark.
    GetCurrentPageSet()->MarkModified();
}

void CDisplayViewArrangementSet::AdoptPageSets(std::vector<std::unique_ptr<CDisplayViewPageSet>>& pageSets)
{
    for (auto& pageSet : pageSets) {
        // Each set must point back to its new owner, since its pages reach the scale and the
        // editing state through that pointer. The current set does not change.
        pageSet->SetArrangementSet(this);
        m_pageSets.push_back(std::move(pageSet));
    }
    pageSets.clear();
}

std::vector<std::unique_ptr<CDisplayViewPageSet>> CDisplayViewArrangementSet::TakePageSets()
{
    m_current = nullptr;
    return std::exchange(m_pageSets, {});
}

CDisplayViewPageSet* CDisplayViewArrangementSet::FindPageSet(std::uint64_t serial) const
{
    const auto found = std::find_if(
        m_pageSets.begin(), m_pageSets.end(), [serial](const auto& owned) { return owned->Serial() == serial; });
    return found != m_pageSets.end() ? found->get() : nullptr;
}

void CDisplayViewArrangementSet::SaveCurrentSignature()
{
    if (m_current)
        savedSignature = m_current->GetCurrentPage()->ComputeSignature();
}

void CDisplayViewArrangementSet::Clear()
{
    m_current = nullptr;
    // The list is emptied before the sets are destroyed, so anything that calls back here during
    // their destruction finds no half-destroyed set.
    std::vector<std::unique_ptr<CDisplayViewPageSet>> doomed;
    doomed.swap(m_pageSets);
}

std::int64_t CDisplayViewArrangementSet::ToScaledUnits(double pixels) const
{
    // At 96 dots per inch, 960 pixels give 1000 units. Fractions are cut towards zero.
    const double units = std::trunc(pixels * 100.0 / m_scale);
    // Converting a NaN or an infinity to an integer is undefined, so these become 0 first.
    if (!std::isfinite(units))
        return 0;
    // The limit fits the integer type and leaves room for the sums and the doubling in
    // SelectPageSetForSize.
    return static_cast<std::int64_t>(std::clamp<double>(units, -1e15, 1e15));
}

void CDisplayViewArrangementSet::SetScale(double physicalDpi)
{
    m_scale = UsablePhysicalDpi(physicalDpi);
}
