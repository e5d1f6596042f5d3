// Switching the page shown by the program's page item and rendering the
// next frame: a page of 20 text items, 2 buttons and a painted item, made
// again on every switch as the program does. Beside it, the floor: 20 plain
// QML Text items made by a Repeater and rendered. A frame at 60 Hz lasts
// 16.7 ms.
//
// A frame counts as rendered when the window has swapped it; real time
// includes OpenGL rendering on other threads, CPU time is the user-interface
// thread's. Renders
// offscreen with the software renderer unless a display is given
// (QT_QPA_PLATFORM=xcb under xvfb-run renders with OpenGL).

#include "QuickBenchmarks.h"

#include "app/adaptors/DisplayViewPage.h"
#include "app/adaptors/ItemCreators.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "tests/displayviews/TestKinds.h"

#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace ostrel::test;

constexpr int kWidth = 1000;
constexpr int kHeight = 600;

// Asks for a frame and runs the event loop until the window swapped it.
void RenderNextFrame(QQuickWindow& window)
{
    SecondsToNextFrame(window, [&window] { window.update(); });
}

std::unique_ptr<QQuickWindow> MakeWindow()
{
    auto window = std::make_unique<QQuickWindow>();
    window->resize(kWidth, kHeight);
    window->show();
    RenderNextFrame(*window);
    return window;
}

template <class Item> std::unique_ptr<Item> MakeQml(QQmlEngine& engine, const char* document, QQuickWindow& window)
{
    QQmlComponent component(&engine);
    component.setData(document, QUrl(QStringLiteral("qrc:/bench.qml")));
    std::unique_ptr<Item> item(qobject_cast<Item*>(component.create()));
    if (!item)
        qFatal("%s", qPrintable(component.errorString()));
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(kWidth, kHeight));
    return item;
}

// A page of 20 text items in a 5 x 4 block, two buttons and a painted item
// on a grid of 80 columns and 48 rows.
void FillPage(CDisplayView& page)
{
    auto place
        = [&](std::unique_ptr<CDisplayView::CItemSettings> settings, int row, int column, int height, int width) {
              settings->row = row;
              settings->column = column;
              settings->height = height;
              settings->width = width;
              page.Arrangement().AppendSettings(std::move(settings));
          };
    for (int i = 0; i < 20; ++i)
        place(std::make_unique<TextSettings>(), (i / 4) * 8, (i % 4) * 12, 8, 12);
    place(std::make_unique<ButtonSettings>(), 42, 0, 6, 10);
    place(std::make_unique<ButtonSettings>(), 42, 12, 6, 10);
    place(std::make_unique<PaintSettings>(), 0, 50, 40, 30);
}

void BM_PageSwitch(benchmark::State& state)
{
    QQmlEngine engine;
    const auto window = MakeWindow();
    CDisplayViewArrangementSet layout;
    CDisplayViewPageSet* pageSet = layout.GetCurrentPageSet();
    pageSet->width = 1000;
    pageSet->height = 600;
    CDisplayView* pages[2] = { pageSet->AddPage(), pageSet->AddPage() };
    FillPage(*pages[0]);
    FillPage(*pages[1]);
    auto pageItem = MakeQml<CDisplayViewPage>(engine, "import QtQuick\nDisplayViewPage {}\n", *window);

    int next = 0;
    for (auto _ : state) {
        pageItem->AttachPage(pages[next]);
        next = 1 - next;
        RenderNextFrame(*window);
    }
    pageItem.reset();
    layout.Clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_PageSwitch)->Unit(benchmark::kMillisecond);

void BM_RepeaterOf20TextItems(benchmark::State& state)
{
    QQmlEngine engine;
    const auto window = MakeWindow();
    auto page = MakeQml<QQuickItem>(engine,
        "import QtQuick\n"
        "Item {\n"
        "  property int count: 0\n"
        "  Repeater {\n"
        "    model: parent.count\n"
        "    Text { x: (index % 4) * 150; y: Math.floor(index / 4) * 100; width: 140; height: 90\n"
        "           text: \"5.2\"; font.family: \"Roboto\"; font.bold: true; font.pointSize: 300\n"
        "           minimumPointSize: 10; fontSizeMode: Text.Fit }\n"
        "  }\n"
        "}\n",
        *window);
    for (auto _ : state) {
        page->setProperty("count", 0);
        page->setProperty("count", 20);
        RenderNextFrame(*window);
    }
}
BENCHMARK(BM_RepeaterOf20TextItems)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQuickBenchmarks(argc, argv, [] {
        for (const char* font : { ":/Roboto-Regular.ttf", ":/Roboto-Bold.ttf" })
            QFontDatabase::addApplicationFont(QString::fromLatin1(font));
        InstallDisplayWindowFactory();
    });
}
