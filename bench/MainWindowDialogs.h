#pragma once

// The main window of the dialog benchmarks, "qrc:/main.qml" over a page of
// one text item, or a layout of the benchmark's, in a window of 1024 x 768,
// with its dialogs found, closed and timed to their first frame. Needs the
// application object, the display window factory and a home folder of its
// own.

#include "QuickBenchmarks.h"

#include "app/VeltropeAppModel.h"
#include "app/adaptors/DisplayViewPage.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "tests/displayviews/TestKinds.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace benchwindow {

class MainWindow {
public:
    // `fillLayout` fills the layout the window starts with; without it the
    // layout is the page of one text item.
    explicit MainWindow(const std::function<void(CDisplayViewArrangementSet&)>& fillLayout = OneTextItem)
    {
        CDisplayViewArrangementSet layout;
        fillLayout(layout);
        layout.SaveToFile(CDisplayViewArrangementSet::LayoutPath());
        engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        if (!window)
            qFatal("no main window");
        window->resize(1024, 768);
        dialogParent = window->findChild<QQuickItem*>(QStringLiteral("dlgParent"));
        RunEventsUntil([] {
            CVeltropeAppModel* model = CVeltropeAppModel::Instance();
            return model && model->CurrentPageItem() && model->CurrentPageItem()->Page();
        });
    }

    // The dialog of the type shown and not closing; null for none.
    template <class T> T* Shown() const
    {
        for (auto* dialog : dialogParent->findChildren<T*>()) {
            if (!dialog->IsClosing())
                return dialog;
        }
        return nullptr;
    }

    // Closes the dialog of the type with the code and waits until it has
    // gone.
    template <class T> void Close(int code)
    {
        QPointer<T> dialog = Shown<T>();
        if (!dialog)
            qFatal("no dialog to close");
        dialog->closeDialog(code);
        RunEventsUntil([&dialog] { return dialog.isNull(); });
    }

    static void OneTextItem(CDisplayViewArrangementSet& layout)
    {
        CDisplayViewPageSet* pageSet = layout.GetCurrentPageSet();
        pageSet->width = 1024;
        pageSet->height = 768;
        auto text = std::make_unique<ostrel::test::TextSettings>();
        text->height = 9;
        text->width = 20;
        pageSet->AddPage()->Arrangement().AppendSettings(std::move(text));
    }

    // A page of one chart item filling the window.
    static void OneChartItem(CDisplayViewArrangementSet& layout)
    {
        CDisplayViewPageSet* pageSet = layout.GetCurrentPageSet();
        pageSet->width = 1024;
        pageSet->height = 768;
        auto settings = std::make_unique<CDisplayViewQuickChart::CSettings>();
        settings->height = 48;
        settings->width = 64;
        pageSet->AddPage()->Arrangement().AppendSettings(std::move(settings));
    }

    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QQuickItem* dialogParent = nullptr;
};

// Each iteration: `show` to the first frame after it; `close` is not
// timed. The first showing, which makes the component, does not count.
inline void TimeToFirstFrame(benchmark::State& state, QQuickWindow& window, const std::function<void()>& show,
    const std::function<void()>& close)
{
    SecondsToNextFrame(window, show);
    close();
    for (auto _ : state) {
        state.SetIterationTime(SecondsToNextFrame(window, show));
        state.PauseTiming();
        close();
        state.ResumeTiming();
    }
}

} // namespace benchwindow
