/*
 * Makes the windows of display items as children of the page's item. The factory's overrides pass
 * each request to a free function, and all of these but the paint one go through CreateFromQml
 * with a file, an adaptor class and a lambda that links the item. The paint window is built
 * directly in C++. InstallDisplayWindowFactory has to run before the factory is asked for through
 * its registration. Each function can return null, so callers have to test the result.
 */
#include "app/adaptors/ItemCreators.h"

#include "app/adaptors/ButtonAdaptor.h"
#include "app/adaptors/ComponentCache.h"
#include "app/adaptors/ImageItem.h"
#include "app/adaptors/PaintAdaptor.h"
#include "app/adaptors/ProfileWindow.h"
#include "app/adaptors/QuickChartWindow.h"
#include "app/adaptors/Speedometer.h"
#include "app/adaptors/TextViewAdaptor.h"
#include "app/adaptors/WindDial.h"
#include "displayviews/DisplayWindowFactory.h"

namespace {

QQuickItem* PageItem(CDisplayView::IWindow& page)
{
    // The cast passes null through, so a page without an item gives null here, as does an object
    // of another type.
    return qobject_cast<QQuickItem*>(page.GetHwnd().item);
}

// Makes the QML item of the file under the page item; `attach` links it to
// its display item before its bindings are first evaluated.
template <class Adaptor, class Attach>
Adaptor* CreateFromQml(const char* url, CDisplayView::IWindow& page, Attach attach)
{
    QQuickItem* pageItem = PageItem(page);
    // The null test also protects the dereference below, where the page item becomes a reference.
    if (!pageItem || !qmlEngine(pageItem)) {
        qWarning("A display item's window needs a page item made by QML");
        return nullptr;
    }
    return CreateItemFromQml<Adaptor>(QLatin1String(url), *pageItem, attach);
}

// Each file belongs to one adaptor class used below, and its root has to be of that class.
// Otherwise the cast in CreateItemFromQml fails, the new object is deleted and the caller gets
// null. Change a file's root type and the template argument together.
const char* const kTextItem = "qrc:/DisplayViewTextItem.qml";
const char* const kMultilineTextItem = "qrc:/DisplayViewMultilineTextItem.qml";
const char* const kButtonItem = "qrc:/DisplayViewButtonItem.qml";
const char* const kChartItem = "qrc:/DVI_QuickChart.qml";
const char* const kImageItem = "qrc:/DVImageItem.qml";
const char* const kProfileItem = "qrc:/DVI_Profile.qml";
const char* const kWindDial = "qrc:/WindDial.qml";
const char* const kSpeedometer = "qrc:/Speedometer.qml";

// Holds no state: a window made through the factory is the same as one made by calling the free
// function directly.
class QmlDisplayWindowFactory : public IDisplayWindowFactory {
public:
    CDisplayView::ITxtWindow* CreateTextWindow(CDisplayView::CItem& item, CDisplayView::IWindow& page) override
    {
        return CreateDisplayViewTextItem(item, page);
    }
    CDisplayView::ITxtWindow* CreateMultilineTextWindow(CDisplayView::CItem& item, CDisplayView::IWindow& page) override
    {
        return CreateDisplayViewMultilineTextItem(item, page);
    }
    CDisplayView::CItemButton::IButtonWindow* CreateButtonWindow(
        CDisplayView::CItemButton& item, CDisplayView::IWindow& page) override
    {
        return CreateDisplayViewButtonItem(item, page);
    }
    CDisplayView::IWindow* CreatePaintWindow(CDisplayView::CItemDraw& item, CDisplayView::IWindow& page) override
    {
        return CreatePaintAdaptor(item, page);
    }
    CDisplayViewQuickChart::IChartWindow* CreateChartWindow(
        CDisplayViewQuickChart& item, CDisplayView::IWindow& page) override
    {
        return CreateQuickChartWindow(item, page);
    }
    IImageWindow* CreateImageWindow(CDisplayView::CItem& item, CDisplayView::IWindow& page) override
    {
        return CreateImageItem(item, page);
    }

    IProfileWindow* CreateProfileWindow(CDisplayProfileItem& item, CDisplayView::IWindow& page) override
    {
        // The leading :: is needed. Without it the name would find this member, which takes the
        // same parameters, and the call would repeat without end.
        return ::CreateProfileWindow(item, page);
    }

    IWindDialWindow* CreateWindDialWindow(CDisplayView::CItem& item, CDisplayView::IWindow& page) override
    {
        return CreateWindDial(item, page);
    }
    ISpeedometerWindow* CreateSpeedometerWindow(CDisplayView::CItem& item, CDisplayView::IWindow& page) override
    {
        return CreateSpeedometer(item, page);
    }
};

// Has static storage, so the pointer given out on installation stays valid while the program runs
// and nobody may delete it.
QmlDisplayWindowFactory g_factory;

} // namespace

CDisplayView::ITxtWindow* CreateDisplayViewTextItem(CDisplayView::CItem& item, CDisplayView::IWindow& page)
{
    // The lambda runs inside this call, between beginCreate and completeCreate, so capturing the
    // local reference is enough.
    return CreateFromQml<CTextViewAdaptor>(
        kTextItem, page, [&](CTextViewAdaptor& adaptor) { adaptor.AttachDisplayItem(&item); });
}

CDisplayView::ITxtWindow* CreateDisplayViewMultilineTextItem(CDisplayView::CItem& item, CDisplayView::IWindow& page)
{
    return CreateFromQml<CTextViewAdaptor>(
        kMultilineTextItem, page, [&](CTextViewAdaptor& adaptor) { adaptor.AttachDisplayItem(&item); });
}

CDisplayView::CItemButton::IButtonWindow* CreateDisplayViewButtonItem(
    CDisplayView::CItemButton& item, CDisplayView::IWindow& page)
{
    // Uses AttachButton, not AttachDisplayItem as the text windows do: it makes the base link and
    // also stores the typed pointer that onClicked needs. With the base link alone a click would
    // do nothing.
    return CreateFromQml<CButtonAdaptor_q>(
        kButtonItem, page, [&](CButtonAdaptor_q& adaptor) { adaptor.AttachButton(&item); });
}

CDisplayView::IWindow* CreatePaintAdaptor(CDisplayView::CItemDraw& item, CDisplayView::IWindow& page)
{
    QQuickItem* pageItem = PageItem(page);
    if (!pageItem)
        return nullptr;
    // Made with new, not from a file, so the page item needs no QML engine and only null is ruled
    // out. The item is linked right after construction, before the caller gets the window.
    auto* adaptor = new CPaintAdaptor_q(pageItem);
    adaptor->AttachDisplayItem(&item);
    return adaptor;
}

CDisplayViewQuickChart::IChartWindow* CreateQuickChartWindow(CDisplayViewQuickChart& item, CDisplayView::IWindow& page)
{
    // As with the button, the window has its own attach call that takes the item by its full type;
    // the profile window below does the same.
    return CreateFromQml<CDVI_QuickChart_Window>(
        kChartItem, page, [&](CDVI_QuickChart_Window& window) { window.AttachChartItem(&item); });
}

IImageWindow* CreateImageItem(CDisplayView::CItem& item, CDisplayView::IWindow& page)
{
    return CreateFromQml<CImageItem>(kImageItem, page, [&](CImageItem& adaptor) { adaptor.AttachDisplayItem(&item); });
}

IProfileWindow* CreateProfileWindow(CDisplayProfileItem& item, CDisplayView::IWindow& page)
{
    return CreateFromQml<CDVI_ProfileWindow>(
        kProfileItem, page, [&](CDVI_ProfileWindow& window) { window.AttachProfileItem(&item); });
}

IWindDialWindow* CreateWindDial(CDisplayView::CItem& item, CDisplayView::IWindow& page)
{
    return CreateFromQml<CWindDial>(kWindDial, page, [&](CWindDial& dial) { dial.AttachDisplayItem(&item); });
}

ISpeedometerWindow* CreateSpeedometer(CDisplayView::CItem& item, CDisplayView::IWindow& page)
{
    return CreateFromQml<CSpeedometer>(
        kSpeedometer, page, [&](CSpeedometer& speedometer) { speedometer.AttachDisplayItem(&item); });
}

void InstallDisplayWindowFactory()
{
    // Calling this again registers the same object.
    SetDisplayWindowFactory(&g_factory);
}
