// A page of six items drawn by the real QML engine: offscreen, and (as a
// test of its own) on a virtual X display, where Qt Quick would render on
// a thread of its own unless start-up chose the basic render loop.

#include "app/Startup.h"
#include "app/adaptors/PaintAdaptor.h"
#include "tests/app/QmlPageFixture.h"

#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace ostrel::test;

struct Cells {
    std::int32_t row;
    std::int32_t column;
    std::int32_t height;
    std::int32_t width;
};

TEST(DisplayPageGrab, EveryItemIsDrawnWhereTheGridPutsItOnTheUserInterfaceThread)
{
    UseBasicRenderLoop();
    // A page set of 640 x 320 units: 51 columns and 25 rows of 10 x 10
    // pixels in a window of 510 x 250.
    QmlPageFixture fixture(640, 320, 510, 250);
    const Cells cells[] = {
        { 0, 0, 8, 17 },
        { 0, 18, 8, 16 },
        { 0, 35, 12, 16 },
        { 9, 0, 16, 17 },
        { 13, 35, 6, 16 },
        { 20, 35, 5, 16 },
    };
    std::vector<CDisplayView::CItemSettings*> settings;
    const auto place = [&](std::unique_ptr<CDisplayView::CItemSettings> placed, const Cells& at) {
        placed->row = at.row;
        placed->column = at.column;
        placed->height = at.height;
        placed->width = at.width;
        settings.push_back(&fixture.Add(std::move(placed)));
    };
    auto wind = std::make_unique<TextSettings>();
    wind->caption = "Wind";
    wind->value = "14";
    place(std::move(wind), cells[0]);
    place(std::make_unique<PlainTextSettings>(), cells[1]);
    place(std::make_unique<MultilineSettings>(), cells[2]);
    place(std::make_unique<PaintSettings>(), cells[3]);
    place(std::make_unique<ButtonSettings>(), cells[4]);
    place(std::make_unique<PlainTextSettings>(), cells[5]);
    fixture.Attach();
    ASSERT_TRUE(fixture.ShowWindow());

    const QImage grab = fixture.window->grabWindow();
    ASSERT_FALSE(grab.isNull());
    if (const char* folder = std::getenv("OSTREL_TEST_GRAB_DIR"))
        grab.save(QString::fromLocal8Bit(folder) + "/display_page_" + QGuiApplication::platformName() + ".png");
    ASSERT_EQ(grab.width(), 510);

    // Counts the pixels of the rectangle that differ from the background.
    const auto drawn = [&](int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x)
                count += grab.pixelColor(x, y) != QmlPageFixture::kBackground;
        }
        return count;
    };
    const auto& grid = fixture.page->Arrangement();
    for (std::size_t i = 0; i < settings.size(); ++i) {
        CDisplayView::CItem& item = fixture.Live(*settings[i]);
        const auto rect = grid.ItemRect(item);
        EXPECT_EQ(rect.left, cells[i].column * 10 + 3) << i;
        EXPECT_EQ(rect.top, cells[i].row * 10 + 3) << i;
        auto* window = qobject_cast<QQuickItem*>(item.GetItemHwnd().item);
        ASSERT_NE(window, nullptr) << i;
        EXPECT_EQ(window->x(), rect.left) << i;
        EXPECT_EQ(window->y(), rect.top) << i;
        EXPECT_EQ(window->width(), rect.right - rect.left) << i;
        EXPECT_EQ(window->height(), rect.bottom - rect.top) << i;
        const int left = static_cast<int>(rect.left);
        const int top = static_cast<int>(rect.top);
        const int right = static_cast<int>(rect.right);
        const int bottom = static_cast<int>(rect.bottom);
        EXPECT_GT(drawn(left, top, right, bottom), (right - left) * (bottom - top) / 100) << "item " << i;
    }
    // Nothing is drawn where no item is: the cells between the painted item
    // and the shadow of the button in the right-hand column, and the gaps
    // between the text items.
    EXPECT_EQ(drawn(175, 90, 335, 250), 0);
    EXPECT_EQ(drawn(171, 0, 182, 80), 0);
    EXPECT_EQ(drawn(0, 81, 170, 92), 0);

    auto& painted = static_cast<TestPaintItem&>(fixture.Live(*settings[3]));
    EXPECT_GT(painted.draws, 0);
    EXPECT_EQ(painted.paintThread, QThread::currentThread());
    EXPECT_EQ(grab.pixelColor(85, 170), QColor(0, 0, 255));
}

} // namespace
