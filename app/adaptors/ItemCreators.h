#pragma once

#include "displayviews/DialWindows.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "displayviews/ImageWindow.h"
#include "displayviews/ProfileWindow.h"

class CDisplayProfileItem;

// The windows of display items, made under the page item that shows the
// item's page and linked to the item. The text, button and chart windows
// come from their QML files (one cached component each, made with the page
// item's engine), as does the picture window; the painted window is made
// directly. Each returns null, with the reason in the log, when the window
// cannot be made.

CDisplayView::ITxtWindow* CreateDisplayViewTextItem(CDisplayView::CItem& item, CDisplayView::IWindow& page);
CDisplayView::ITxtWindow* CreateDisplayViewMultilineTextItem(CDisplayView::CItem& item, CDisplayView::IWindow& page);
CDisplayView::CItemButton::IButtonWindow* CreateDisplayViewButtonItem(
    CDisplayView::CItemButton& item, CDisplayView::IWindow& page);
CDisplayView::IWindow* CreatePaintAdaptor(CDisplayView::CItemDraw& item, CDisplayView::IWindow& page);
// From "qrc:/DVI_QuickChart.qml".
CDisplayViewQuickChart::IChartWindow* CreateQuickChartWindow(CDisplayViewQuickChart& item, CDisplayView::IWindow& page);
// From "qrc:/DVI_Profile.qml".
IProfileWindow* CreateProfileWindow(CDisplayProfileItem& item, CDisplayView::IWindow& page);

// From "qrc:/DVImageItem.qml".
IImageWindow* CreateImageItem(CDisplayView::CItem& item, CDisplayView::IWindow& page);

// From "qrc:/WindDial.qml" and "qrc:/Speedometer.qml".
IWindDialWindow* CreateWindDial(CDisplayView::CItem& item, CDisplayView::IWindow& page);
ISpeedometerWindow* CreateSpeedometer(CDisplayView::CItem& item, CDisplayView::IWindow& page);

// Installs the creators above as the display views' window factory.
void InstallDisplayWindowFactory();
