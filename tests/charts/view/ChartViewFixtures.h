#pragma once

#include "charts/drawing/DrawingHelpers.h"
#include "charts/maplist/ChartList.h"
#include "charts/view/ChartViewServices.h"
#include "charts/view/QuickChartView.h"
#include "charts/writer/ChartGeorefFit.h"
#include "charts/writer/ChartWriter.h"
#include "core/clock/ProgramClock.h"
#include "core/files/PathUtils.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/base/ScreenShape.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "tests/charts/ChartFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace viewtest {

using ostrel::test::WaitUntil;

// Every map lies around this place.
inline constexpr double kLat = 52.0;
inline constexpr double kLon = 4.2;
inline constexpr int kChartPixels = 512;

// A map of the fixtures: its file in the data folder's "maps" folder, scale
// key (nautical miles per pixel), map type and format.
struct MapSpec {
    const char* file;
    double key;
    const char* type;
    bool chunked = false;
    std::uint32_t flags = 0;
    std::uint32_t seed = 1; // of the test image
};

// Three shown maps, one at each scale, of three types and both formats,
// and a map of a type that is not shown.
inline const MapSpec kHarbour { "harbour.vtc", 0.005, "Topo", false, 0, 1 };
inline const MapSpec kCoast { "coast.vtc", 0.02, "Basemap", true, 0, 2 };
inline const MapSpec kOcean { "ocean.vtc", 0.08, "4WD", false, 0, 3 };
inline const MapSpec kAerial { "aerial.vtc", 0.03, "Aerial", false, 0, 4 };
// A detailed map never shown beyond level 2.
inline const MapSpec kNoLevel3 { "nolevel3.vtc", 0.005, "Topo", false, CQuickChartView::kNoLevel3Flag, 5 };

inline std::string MapPath(const MapSpec& map)
{
    return GetAppDataPath() + "/maps/" + map.file;
}

// Writes the map centred on the position: a linear chart of kChartPixels
// square whose latitude span gives the key, with the same span of longitude.
inline void WriteViewMap(const MapSpec& map, double lat = kLat, double lon = kLon)
{
    const std::string path = MapPath(map);
    ASSERT_TRUE(CreateDirectoryRecursive(GetFolder(path)));
    const double half = map.key * kChartPixels / 60.0 / 2;
    chartwriter::ChartOptions options = charttest::FixtureOptions();
    options.polynomials = chartwriter::MakeChartPolynomials({ lat - half, lat + half, lon - half, lon + half },
        kChartPixels, kChartPixels, chartwriter::Projection::Linear);
    options.name = GetFileTitle(map.file);
    options.mapType = map.type;
    options.flags = map.flags;
    const auto image = charttest::MakeTestImage(kChartPixels, kChartPixels, map.seed);
    if (map.chunked)
        charttest::WriteChunkedChart(path, image, true, options);
    else
        charttest::WriteClassicChart(path, image, options);
}

// Writes the maps and makes the program's installed-map list, which scans
// them. Once per test process.
inline CChartList& InstallMaps(std::initializer_list<MapSpec> maps)
{
    for (const MapSpec& map : maps)
        WriteViewMap(map);
    return *CChartList::CreateInstance();
}

// The item a view belongs to: the width and height a window item has, and
// the repaints asked for it.
class ViewItem : public QObject {
public:
    explicit ViewItem(double width = 400, double height = 300)
    {
        setProperty("width", width);
        setProperty("height", height);
        s_repaints = 0;
        SetPaintedItemRepaintHandler([](QObject*) { ++s_repaints; });
    }
    ~ViewItem() override { SetPaintedItemRepaintHandler(nullptr); }

    VT_HWND Window() { return { this, 0, 0 }; }
    static int Repaints() { return s_repaints; }

private:
    static inline int s_repaints = 0;
};

// The wall and monotonic clocks as the test sets them: press times run on
// the monotonic one, the zoom hint on the wall one.
class TestClock {
public:
    explicit TestClock(double start = 1'700'000'000.0)
    {
        s_now = start;
        s_monotonic = 0.0;
        SetWallClockSource([] { return s_now; });
        SetMonotonicClockSource([] { return s_monotonic; });
    }
    ~TestClock()
    {
        SetWallClockSource(nullptr);
        SetMonotonicClockSource(nullptr);
    }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    // Time passes on both clocks.
    void Advance(double seconds)
    {
        s_now += seconds;
        s_monotonic += seconds;
    }
    // The computer's clock is set: only the wall clock moves.
    void StepWallClock(double seconds) { s_now += seconds; }
    double Now() const { return s_now; }

private:
    static inline double s_now = 0.0;
    static inline double s_monotonic = 0.0;
};

// Paints the view as the display item does: view rectangle, then Paint.
inline QImage PaintView(CQuickChartView& view, int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(0xFFFF00FF);
    view.SetViewRect(0, 0, width, height);
    QPainter painter(&image);
    view.Paint(&painter, 0, 0, width, height);
    return image;
}

// Paints, stepping the view as the heartbeat does, until a paint after the
// view came to rest that started with every tile rendered queued nothing
// new; that paint's image.
inline QImage PaintSettled(CQuickChartView& view, int width, int height)
{
    QImage image;
    const bool settled = WaitUntil([&] {
        view.AnimateStep();
        const bool still = !view.IsAnimating();
        const bool idle = !view.Cache().IsRendering();
        image = PaintView(view, width, height);
        return still && idle && !view.Cache().IsRendering();
    });
    EXPECT_TRUE(settled) << "tiles still rendering";
    return image;
}

// Opens a map file and expects it to open at once.
inline void OpenMap(CQuickChartView& view, const std::string& path)
{
    bool opened = false;
    view.onOpen({}, path, false, [&opened](bool ok) { opened = ok; });
    ASSERT_TRUE(opened) << path;
    ASSERT_FALSE(view.IsOpening());
}

// Shows the map in a view rectangle of the size given, the fixtures' place
// in its middle at level 0.
inline void ShowMapAtPlace(CQuickChartView& view, const MapSpec& map, int width = 400, int height = 300)
{
    view.SetViewRect(0, 0, width, height);
    OpenMap(view, MapPath(map));
    view.GotoLocation({}, kLat, kLon, true);
}

// The position under a view point; fails the test without a georeference.
struct LatLon {
    double lat = 999;
    double lon = 999;
};
inline LatLon PositionAt(const CQuickChartView& view, double x, double y)
{
    LatLon position;
    EXPECT_TRUE(view.ScreenToLatLong(x, y, position.lat, position.lon));
    return position;
}

// Answers free-map searches with a name and counts them.
struct FreeMaps {
    explicit FreeMaps(std::string answer)
    {
        SetFreeMapSearch([this, answer](double lat, double lon, std::function<void(const std::string&)> done) {
            searches.push_back({ lat, lon });
            done(answer);
        });
    }
    ~FreeMaps() { SetFreeMapSearch(nullptr); }
    std::vector<LatLon> searches;
};

// An overlay object with one point at a position, hit within the radius,
// that records what the view hands it.
class PointObject : public COverlayObject {
public:
    PointObject(double latitude, double longitude, std::uint32_t kind = kMark)
        : COverlayObject(kind, kStandaloneMark)
        , lat(latitude)
        , lon(longitude)
    { }
    ~PointObject() override { NotifyChanged(kDeleted); }

    void Project(ScreenShape& shape, const CChartGeoref& georef) override
    {
        shape.Clear();
        double x = 0;
        double y = 0;
        georef.LatLongToPixelXY(lat, lon, x, y);
        shape.worldPoints.push_back({ x, y });
        shape.kind = ScreenShape::kPoints;
        shape.pointLimit = 1;
        shape.ComputeBounds();
        ++projections;
    }
    void Draw(QPainter& painter, IOverlayView&, ScreenShape&) override
    {
        ++draws;
        lastTransform = painter.transform();
    }
    bool OnTap(IOverlayView&, const OverlayPointer&) override
    {
        ++taps;
        return takesTaps;
    }
    bool OnPress(IOverlayView&, const OverlayPointer&) override
    {
        ++presses;
        return takesPresses;
    }
    void OnRelease(IOverlayView&) override { ++releases; }
    bool OffersMenuAt(IOverlayView&, const OverlayPointer&) override { return offersMenu; }
    void onMenuDown(VT_HWND window) override
    {
        ++menus;
        menuWindow = window;
    }

    double lat;
    double lon;
    bool takesTaps = true;
    bool takesPresses = false;
    bool offersMenu = false;
    int projections = 0;
    int draws = 0;
    int taps = 0;
    int presses = 0;
    int releases = 0;
    int menus = 0;
    VT_HWND menuWindow;
    QTransform lastTransform;
};

// A chart tool that edits one object at a screen position and records
// what the view hands it; counts its end.
class TestTool final : public COverlayTool {
public:
    TestTool(const IOverlayView& view, COverlayObject* object, int* ended, PlanePoint screen = { 0, 0 })
        : COverlayTool(view)
        , m_object(object)
        , m_ended(ended)
    {
        SetScreenPosition(screen);
    }
    ~TestTool() override { ++*m_ended; }
    COverlayObject* EditedObject() const override { return m_object; }
    void Place(QPainter&, const ScreenShape& shape) override { placedAt = shape.screenPoints.at(0); }
    void Drag(double x, double y) override { drags.push_back({ x, y }); }
    bool IsRouteDrawing() const override { return routeDrawing; }

    PlanePoint placedAt { -1, -1 };
    std::vector<PlanePoint> drags;
    bool routeDrawing = false;

private:
    COverlayObject* m_object;
    int* m_ended;
};

} // namespace viewtest
