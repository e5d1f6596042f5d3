// A chart item painting a classic chart whose tiles its worker renders:
// offscreen, and (as a test of its own) on a virtual X display, where Qt
// Quick would paint on a render thread unless start-up chose the basic
// render loop. Also under ThreadSanitizer.

#include "tests/app/ChartItemFixture.h"

#include "app/Startup.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

using namespace ostrel::test;

// An overlay object at the fixtures' place that notes the thread it is
// drawn on; the view draws it with the chart.
class ThreadProbe final : public viewtest::PointObject {
public:
    ThreadProbe()
        : PointObject(kLat, kLon)
    { }
    void Draw(QPainter& painter, IOverlayView& view, ScreenShape& shape) override
    {
        drawnOn = QThread::currentThread();
        PointObject::Draw(painter, view, shape);
    }
    QThread* drawnOn = nullptr;
};

TEST(ChartItemPaint, TheChartsColoursShowAtTheCentreDrawnOnTheUserInterfaceThread)
{
    UseBasicRenderLoop();
    const std::string path = GetAppDataPath() + "/maps/quadrants.vtc";
    ASSERT_TRUE(CreateDirectoryRecursive(GetAppDataPath() + "/maps"));
    charttest::WriteClassicChart(path, QuadrantChart::Image(), QuadrantChart::Options("quadrants", 0.01));
    CChartList::CreateInstance();

    ChartPageFixture fixture(400, 300);
    ThreadProbe probe;
    probe.NotifyChanged(COverlayObject::kGeometryChanged);
    ASSERT_TRUE(fixture.ShowWindow());
    fixture.Item().openMapFile(path);

    const QImage grab = fixture.GrabWhen([](const QImage& shown) { return ShowsTheQuadrants(shown, 200, 150); });
    if (const char* folder = std::getenv("OSTREL_TEST_GRAB_DIR"))
        grab.save(QString::fromLocal8Bit(folder) + "/chart_item_" + QGuiApplication::platformName() + ".png");
    EXPECT_GT(probe.draws, 0);
    EXPECT_EQ(probe.drawnOn, QThread::currentThread());
}

} // namespace
