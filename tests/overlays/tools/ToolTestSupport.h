#pragma once

#include "charts/drawing/DrawingHelpers.h"
#include "charts/view/QuickChartView.h"
#include "core/units/Units.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/base/OverlayToolItem.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/tracks/TrackManager.h"
#include "overlays/tracks/TrackServices.h"
#include "shell/DoneButton.h"
#include "shell/MainWindowHooks.h"
#include "shell/PointerInput.h"
#include "shell/StatusText.h"
#include "tests/charts/view/ChartViewFixtures.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tooltest {

using namespace viewtest;

// The tool item the user would see, as the tool drives it; its handle
// moves as a finger or pen would move it.
class FakeToolItem final : public IOverlayToolItem {
public:
    FakeToolItem(COverlayTool& tool, double ratio)
        : m_tool(tool)
        , m_ratio(ratio)
    {
        s_current = this;
        ++s_made;
    }
    ~FakeToolItem() override
    {
        if (s_current == this)
            s_current = nullptr;
    }

    bool SetLabel(const std::string& label) override
    {
        if (label == m_label)
            return false;
        m_label = label;
        return true;
    }
    const std::string& Label() const override { return m_label; }
    void SetLocked(bool isLocked) override { locked = isLocked; }
    bool IsDragging() const override { return false; }
    double Width() const override { return 120.0; }
    void MoveTo(double x, double y) override { position = { x, y }; }
    double DevicePixelRatio() const override { return m_ratio; }

    // The handle moved by item pixels, as the item reports it.
    void MoveHandle(double dx, double dy)
    {
        if (locked)
            return;
        m_tool.Drag(dx * m_ratio, dy * m_ratio);
        position.x += dx;
        position.y += dy;
    }

    static FakeToolItem* Current() { return s_current; }
    static int Made() { return s_made; }

    bool locked = false;
    PlanePoint position { -1000.0, -1000.0 };

private:
    COverlayTool& m_tool;
    double m_ratio;
    std::string m_label;
    static inline FakeToolItem* s_current = nullptr;
    static inline int s_made = 0;
};

// Where a chart tool's view of the world is: the marks, routes and tracks
// announced to chart views, the fake item factory, pointer input of the
// kind the test sets, the status text and the interactive requests; units
// nautical and true. Ends what it started.
class ToolWorld {
public:
    explicit ToolWorld(double ratio = 1.0)
        : m_ratio(ratio)
    {
        InstallMarkServices();
        InstallTrackServices();
        SetDevicePixelRatio(ratio);
        SetOverlayToolItemFactory([ratio](VT_HWND, COverlayTool& tool) -> std::unique_ptr<IOverlayToolItem> {
            return std::make_unique<FakeToolItem>(tool, ratio);
        });
        SetPointerInputHandler([this] { return input; });
        SetControlKeyHandler([this] { return control; });
        QCoreApplication::processEvents(); // texts still queued are not this world's
        SetStatusTextHandler([this](const std::string& text) { status = text; });
        MainWindowHooks hooks;
        hooks.requestInteractive = [this] { ++interactiveRequests; };
        SetMainWindowHooks(hooks);
        m_units = *g_units;
        g_units->distanceUnit = CUnits::kNauticalMiles;
        g_units->bearingReference = CUnits::kTrueNorth;
        CQuickChartView::SetDragThresholds(81.0 * ratio * ratio, 225.0 * ratio * ratio);
    }
    ~ToolWorld()
    {
        COverlayTool::EndActiveTool();
        MarkManager().DeleteAll();
        TrackManager().DiscardAll();
        *g_units = m_units;
        SetMainWindowHooks({});
        SetStatusTextHandler(nullptr);
        SetControlKeyHandler(nullptr);
        SetPointerInputHandler(nullptr);
        SetOverlayToolItemFactory(nullptr);
        SetDevicePixelRatio(1.0);
        ClearDoneButtonAction();
    }
    ToolWorld(const ToolWorld&) = delete;
    ToolWorld& operator=(const ToolWorld&) = delete;

    // The status text once the queued texts arrived.
    const std::string& Status()
    {
        QCoreApplication::processEvents();
        return status;
    }

    PointerInputKind input = PointerInputKind::Mouse;
    bool control = false;
    std::string status;
    int interactiveRequests = 0;

private:
    double m_ratio;
    CUnits m_units;
};

// A map of the tool tests around (52.003 N, 5.003 E), where the labelled
// route lies.
inline const MapSpec kToolMap { "tools.vtc", 0.005, "Topo", false, 0, 7 };
inline constexpr double kMapLat = 52.003;
inline constexpr double kMapLon = 5.003;

// A chart view of the tool map at level 0, its centre at the map's centre
// (a linear chart: positions go on beyond its edges).
struct ToolView {
    explicit ToolView(int viewWidth = 400, int viewHeight = 300)
        : width(viewWidth)
        , height(viewHeight)
    {
        WriteViewMap(kToolMap, kMapLat, kMapLon);
        CChartList::CreateInstance();
        view.SetViewRect(0, 0, width, height);
        OpenMap(view, MapPath(kToolMap));
        view.GotoLocation({}, kMapLat, kMapLon, true);
        Paint();
    }

    PlanePoint ScreenOf(double lat, double lon) const
    {
        PlanePoint point { -1, -1 };
        EXPECT_TRUE(view.LatLongToScreen(lat, lon, point.x, point.y));
        return point;
    }
    // The chart pixel of a position.
    PlanePoint PixelOf(double lat, double lon) const
    {
        double pixel[2] = { -1, -1 };
        EXPECT_TRUE(view.Georef().LatLongToPixel(lat, lon, pixel));
        return { pixel[0], pixel[1] };
    }
    // A mouse or pen click, and the paint after it.
    void Click(const PlanePoint& at)
    {
        view.leftMouseDown(at.x, at.y);
        view.leftMouseUp();
        Paint();
    }
    // A tap as the input kind gives it, a touch tap or a mouse or pen
    // click, and the paint after it.
    void Tap(PointerInputKind input, const PlanePoint& at)
    {
        if (input != PointerInputKind::Touch) {
            Click(at);
            return;
        }
        view.onSingleTouchDown(at.x, at.y);
        view.onSingleTouchUp();
        Paint();
    }
    // A press dragged by the offset (view pixels) and released.
    void DragFrom(const PlanePoint& at, double dx, double dy)
    {
        view.leftMouseDown(at.x, at.y);
        view.onMouseDragged(at.x + dx, at.y + dy);
        view.leftMouseUp();
        Paint();
    }
    QImage Paint() { return PaintView(view, width, height); }

    int width;
    int height;
    ViewItem item { 400, 300 };
    CQuickChartView view { item.Window() };
};

} // namespace tooltest
