#pragma once

#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "tests/displayviews/RecordingWindows.h"
#include "tests/displayviews/TestKinds.h"

#include <memory>
#include <stdexcept>

namespace ostrel::test {

// One page of one page set, shown in a recording page window. The scale is
// 100 dots per inch, so scaled units equal window pixels.
struct PageFixture {
    PageFixture(std::uint32_t unitsWide, std::uint32_t unitsHigh)
    {
        arrangementSet.SetScale(100.0);
        pageSet = arrangementSet.GetCurrentPageSet();
        pageSet->width = unitsWide;
        pageSet->height = unitsHigh;
        page = pageSet->AddPage();
    }

    CDisplayView::CItemArrangement& Grid() { return page->Arrangement(); }

    // Appends settings at the cells.
    CDisplayView::CItemSettings& Add(std::unique_ptr<CDisplayView::CItemSettings> settings)
    {
        return Grid().AppendSettings(std::move(settings));
    }

    // Shows the page in a window of that many pixels.
    void Show(double width, double height)
    {
        window.width = width;
        window.height = height;
        window.Attach(*page);
    }

    // The live item of the settings.
    CDisplayView::CItem& Live(const CDisplayView::CItemSettings& settings)
    {
        CDisplayView::CItem* item = Grid().FindItem(settings);
        if (!item)
            throw std::logic_error("no live item");
        return *item;
    }

    RecordingWindowFactory factory;
    RecordingWindow window { RecordingWindow::Kind::Page };
    CDisplayViewArrangementSet arrangementSet;
    CDisplayViewPageSet* pageSet = nullptr;
    CDisplayView* page = nullptr;
};

} // namespace ostrel::test
