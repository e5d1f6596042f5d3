// The main window: from RunMainWindow to its first frame with an empty
// profile (target under 300 ms), beside the floor, a bare engine loading a
// one-line Material ApplicationWindow; and from nextPage() to the next frame
// with 20 text items on the page (target under 16.7 ms, one frame at 60 Hz).
//
// Runs offscreen with the software renderer, in a home folder of its own
// that every start-up iteration empties first. Times are real times.

#include "QuickBenchmarks.h"

#include "app/Startup.h"
#include "app/VeltropeAppModel.h"
#include "app/adaptors/DisplayViewPage.h"
#include "app/adaptors/ItemCreators.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/NumericLocale.h"
#include "tests/displayviews/TestKinds.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

std::string g_home;

// Calls `onFirstFrame` once, when the first window of the application has
// swapped its first frame. Watches the events of the application, so that
// the window is seen before it draws.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(std::function<void(QQuickWindow&)> onFirstFrame)
        : m_onFirstFrame(std::move(onFirstFrame))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FirstFrameWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent*) override
    {
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (window && !m_watching) {
            m_watching = true;
            connect(window, &QQuickWindow::frameSwapped, this, [this, window] {
                if (const auto callback = std::exchange(m_onFirstFrame, nullptr))
                    callback(*window);
            });
        }
        return false;
    }

private:
    std::function<void(QQuickWindow&)> m_onFirstFrame;
    bool m_watching = false;
};

void EmptyTheHome()
{
    DeleteRecursive(g_home);
    CreateDirectoryRecursive(g_home);
}

void BM_StartupToFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        EmptyTheHome();
        QElapsedTimer elapsed;
        double seconds = 0.0;
        FirstFrameWatch watch([&](QQuickWindow& window) {
            seconds = elapsed.nsecsElapsed() * 1e-9;
            QTimer::singleShot(0, &window, [&window] { window.close(); });
        });
        elapsed.start();
        if (RunMainWindow(CommandLine {}) != 0)
            state.SkipWithError("the main window failed");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareMaterialWindowToFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer elapsed;
        double seconds = 0.0;
        QEventLoop loop;
        FirstFrameWatch watch([&](QQuickWindow&) {
            seconds = elapsed.nsecsElapsed() * 1e-9;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        elapsed.start();
        {
            QQmlApplicationEngine engine;
            engine.loadData("import QtQuick.Controls.Material\nApplicationWindow { visible: true }\n");
            loop.exec();
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_BareMaterialWindowToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Two pages of 20 text items each in a 5 x 4 block.
void WriteTwoPagesOfTwentyTexts()
{
    CDisplayViewArrangementSet layout;
    CDisplayViewPageSet* pageSet = layout.GetCurrentPageSet();
    pageSet->width = 1000;
    pageSet->height = 600;
    for (int page = 0; page < 2; ++page) {
        CDisplayView* added = pageSet->AddPage();
        for (int i = 0; i < 20; ++i) {
            auto settings = std::make_unique<ostrel::test::TextSettings>();
            settings->row = (i / 4) * 9;
            settings->column = (i % 4) * 20;
            settings->height = 9;
            settings->width = 20;
            added->Arrangement().AppendSettings(std::move(settings));
        }
    }
    layout.SaveToFile(CDisplayViewArrangementSet::LayoutPath());
}

void BM_NextPageToNextFrame(benchmark::State& state)
{
    EmptyTheHome();
    WriteTwoPagesOfTwentyTexts();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    if (!window || !model)
        qFatal("no main window");
    window->resize(1000, 600);
    RunEventsUntil([&] { return model->CurrentPageItem() && model->CurrentPageItem()->Page(); });
    const auto pageItems = window->findChildren<CDisplayViewPage*>();

    for (auto _ : state) {
        // The last slide ends first: only the current page item shows a page.
        RunEventsUntil([&] {
            return std::count_if(pageItems.begin(), pageItems.end(), [](auto* item) { return item->Page(); }) == 1;
        });
        QEventLoop loop;
        const auto swapped = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QElapsedTimer elapsed;
        elapsed.start();
        model->nextPage();
        loop.exec();
        state.SetIterationTime(elapsed.nsecsElapsed() * 1e-9);
        QObject::disconnect(swapped);
    }
}
BENCHMARK(BM_NextPageToNextFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQuickBenchmarksInOwnHome(argc, argv, g_home, [] {
        UseCNumericLocale();
        InstallDisplayWindowFactory();
    });
}
