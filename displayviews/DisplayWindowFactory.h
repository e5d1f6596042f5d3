#pragma once

#include "displayviews/DialWindows.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "displayviews/DisplayWindow.h"
#include "displayviews/ImageWindow.h"
#include "displayviews/ProfileWindow.h"

class CDisplayProfileItem;

// Makes the windows of display items under a page window. The application
// installs its factory at start-up; until then, and whenever the factory
// gives none, items have no window and do nothing visible. Each window is
// linked to its item, which owns it and ends it with DestroyWindow.
class IDisplayWindowFactory {
public:
    virtual ~IDisplayWindowFactory() = default;

    virtual CDisplayView::ITxtWindow* CreateTextWindow(CDisplayView::CItem& item, CDisplayView::IWindow& page) = 0;
    virtual CDisplayView::ITxtWindow* CreateMultilineTextWindow(CDisplayView::CItem& item, CDisplayView::IWindow& page)
        = 0;
    virtual CDisplayView::CItemButton::IButtonWindow* CreateButtonWindow(
        CDisplayView::CItemButton& item, CDisplayView::IWindow& page)
        = 0;
    virtual CDisplayView::IWindow* CreatePaintWindow(CDisplayView::CItemDraw& item, CDisplayView::IWindow& page) = 0;
    // The window of a chart; none from a factory without chart windows.
    virtual CDisplayViewQuickChart::IChartWindow* CreateChartWindow(CDisplayViewQuickChart&, CDisplayView::IWindow&)
    {
        return nullptr;
    }
    // The window of a picture; none from a factory without picture windows.
    virtual IImageWindow* CreateImageWindow(CDisplayView::CItem&, CDisplayView::IWindow&) { return nullptr; }
    // The window of a profile item; none from a factory without them.
    virtual IProfileWindow* CreateProfileWindow(CDisplayProfileItem&, CDisplayView::IWindow&) { return nullptr; }
    // The windows of wind dials and speedometers; none from a factory
    // without them.
    virtual IWindDialWindow* CreateWindDialWindow(CDisplayView::CItem&, CDisplayView::IWindow&) { return nullptr; }
    virtual ISpeedometerWindow* CreateSpeedometerWindow(CDisplayView::CItem&, CDisplayView::IWindow&)
    {
        return nullptr;
    }
};

// Installs the factory (not owned; null removes it).
void SetDisplayWindowFactory(IDisplayWindowFactory* factory);
IDisplayWindowFactory* DisplayWindowFactory();
