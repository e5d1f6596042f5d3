// The find place dialog open in the main window over a chart, as the user
// types: from onChangedSearch to the end of the list it builds, over a
// place-name file of 1,000,000 names and 6,000 marks spread over the world
// whose names come from the same syllables. Each keystroke adds the text's
// last letter to the text before it ("LO" then "LON"), so the time holds
// the walk of the file, the marks that match, the deletion of the list
// before, the new tree ordered by distance from the middle of the view, and
// the tree view's reading of it. Targets: every keystroke of "LON", "QXZ"
// and "A" (the widest search, 757,133 places) under 50 ms, the first one
// ("" to "A" in a fresh dialog) too, and peak_MB under 100. Counters:
// nodes, the rows built at all levels (closed categories make none);
// peak_MB, the memory above the dialog with an empty list at its peak while
// the text is typed; first_ms, the first keystroke, which may take memory
// the process never had before. As the floor, in the same run, the bare
// walk of the same file for the same text. KeystrokeCategoryOpen: the
// same keystrokes once the user opened "Category 0" (and closed the
// dialog, which keeps it open), so that each keystroke makes all the rows
// of that category that match (94,000 for "A"), reading their names.
//
// Runs offscreen with the software renderer in a home folder of its own, in
// a window of 1024 x 768. Times are real times.

#include "Gazetteer.h"
#include "MainWindowDialogs.h"
#include "ProcessMemory.h"
#include "QuickBenchmarks.h"

#include "app/DlgFindPlace.h"
#include "app/VeltropeAppModel.h"
#include "app/adaptors/ItemCreators.h"
#include "app/dialogs/CreateDialog.h"
#include "charts/maplist/ChartList.h"
#include "charts/view/QuickChartView.h"
#include "charts/writer/ChartGeorefFit.h"
#include "charts/writer/ChartImage.h"
#include "charts/writer/ChartWriter.h"
#include "core/files/PathUtils.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayMark.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/NumericLocale.h"
#include "shell/TreeModel.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchplaces::Data;

constexpr int kMarks = 6000;
// The middle of the chart and of the view.
constexpr double kLat = 52.0;
constexpr double kLon = 4.2;
constexpr int kChartPixels = 512;

std::string MapPath()
{
    return GetAppDataPath() + "/maps/bench.vtc";
}

// A chart of 512 x 512 pixels of stripes, 0.7 degrees on every side, in
// the data folder's "maps", where the list of installed maps finds it.
void WriteChart()
{
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(kChartPixels) * kChartPixels);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>(10 + (i / 37) % 5);
    chartwriter::ChartOptions options;
    options.name = "bench";
    options.mapType = "Topo";
    options.polynomials = chartwriter::MakeChartPolynomials({ kLat - 0.7, kLat + 0.7, kLon - 0.7, kLon + 0.7 },
        kChartPixels, kChartPixels, chartwriter::Projection::Linear);
    if (!CreateDirectoryRecursive(GetFolder(MapPath()))
        || !chartwriter::WriteFileBytes(MapPath(),
            chartwriter::ClassicChartBytes(
                chartwriter::ImageFromIndices(kChartPixels, kChartPixels, indices), options)))
        qFatal("the chart could not be written");
}

// Marks of the manager named from the syllables, between 70 S and 70 N.
void AddMarks()
{
    CMarkManager& manager = MarkManager();
    std::uint32_t state = 6000;
    for (int i = 0; i < kMarks; ++i) {
        auto mark = std::make_unique<COverlayMark>(manager.DefaultMark(), benchplaces::MakeName(state));
        mark->latitude = -70 + (state % 14000) / 100.0;
        mark->longitude = -180 + (state % 36000) / 100.0;
        manager.AppendMark(std::move(mark));
    }
}

// The main window over a page of one chart item showing the chart at the
// middle, with the find place dialog open over the place file.
class FindPlaceWindow {
public:
    FindPlaceWindow()
    {
        static const std::string chart = (WriteChart(), CChartList::CreateInstance(), MapPath());
        CDisplayViewArrangementSet layout;
        benchwindow::MainWindow::OneChartItem(layout);
        layout.SaveToFile(CDisplayViewArrangementSet::LayoutPath());
        m_engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
        auto* window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().value(0));
        if (!window)
            qFatal("no main window");
        window->resize(1024, 768);
        RunEventsUntil([] {
            CVeltropeAppModel* model = CVeltropeAppModel::Instance();
            return model && model->CurrentPageItem() && model->CurrentPageItem()->Page();
        });
        CDisplayViewQuickChart* item = CVeltropeAppModel::FindChartView(false);
        if (!item)
            qFatal("no chart item");
        item->openMapFile(chart);
        item->View()->GotoLocation({}, kLat, kLon, true);
        CBounds shown;
        CVeltropeAppModel::GetViewBounds(shown, false);
        if (shown.IsEmpty())
            qFatal("the chart shows no place");
        AddMarks();
        OpenDialog();
    }

    ~FindPlaceWindow()
    {
        if (m_dialog)
            m_dialog->closeDialog(1);
        RunEventsUntil([this] { return m_dialog.isNull(); });
        MarkManager().DeleteAll();
    }

    FindPlaceWindow(const FindPlaceWindow&) = delete;
    FindPlaceWindow& operator=(const FindPlaceWindow&) = delete;

    CDlgFindPlace& Dialog() { return *m_dialog; }

    // Types the text, opens the category's row as the user would and
    // closes the dialog, which saves the open row; then opens the dialog
    // again, which opens that category at every keystroke.
    void OpenCategoryOnce(const QString& text, const std::string& category)
    {
        m_dialog->onChangedSearch(text);
        CTreeModel& model = *m_dialog->Model();
        for (TreeViewNode* row : model.root.children) {
            if (row->text.starts_with(category))
                model.onExpanded(model.indexOfNode(row), true);
        }
        m_dialog->closeDialog(1);
        RunEventsUntil([this] { return m_dialog.isNull(); });
        OpenDialog();
    }

private:
    void OpenDialog()
    {
        m_dialog = CreateDialog<CDlgFindPlace>(VT_HWND {}, [](CDlgFindPlace& dialog) { dialog.init(Data().path); });
        if (!m_dialog || !m_dialog->Model())
            qFatal("no find place dialog");
    }

    QQmlApplicationEngine m_engine;
    QPointer<CDlgFindPlace> m_dialog;
};

int CountNodes(const TreeViewNode& node)
{
    int count = 0;
    for (const TreeViewNode* child : node.children)
        count += 1 + CountNodes(*child);
    return count;
}

// The memory above the dialog with an empty list, at its peak while the
// text before and then the text are typed.
double PeakBytesOfTyping(CDlgFindPlace& dialog, const QString& before, const QString& typed)
{
    dialog.onChangedSearch(QString());
    ResetPeakMemory();
    const double resident = StatusBytes("VmRSS:");
    dialog.onChangedSearch(before);
    dialog.onChangedSearch(typed);
    return StatusBytes("VmHWM:") - resident;
}

// The keystroke of the text in the dialog of the window.
void TimeKeystroke(benchmark::State& state, FindPlaceWindow& window, const char* text)
{
    CDlgFindPlace& dialog = window.Dialog();
    const QString typed = QString::fromLatin1(text);
    const QString before = typed.chopped(1);
    const auto secondsToType = [&] {
        dialog.onChangedSearch(before);
        QElapsedTimer timer;
        timer.start();
        dialog.onChangedSearch(typed);
        return static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    };
    state.counters["first_ms"] = secondsToType() * 1e3;
    for (auto _ : state)
        state.SetIterationTime(secondsToType());
    state.counters["nodes"] = CountNodes(dialog.Model()->root);
    state.counters["peak_MB"] = PeakBytesOfTyping(dialog, before, typed) / 1e6;
}

void BM_Keystroke(benchmark::State& state, const char* text)
{
    FindPlaceWindow window;
    TimeKeystroke(state, window, text);
}

// The same once the user opened a category, which each keystroke opens
// again, making all its rows that match.
void BM_KeystrokeCategoryOpen(benchmark::State& state, const char* text)
{
    FindPlaceWindow window;
    window.OpenCategoryOnce(QStringLiteral("A"), "Category 0");
    TimeKeystroke(state, window, text);
}

// The floor: the walk of the file alone, as the keystroke makes it.
void BM_Walk(benchmark::State& state, const char* text)
{
    CGeoNameDatabase database;
    if (!database.Open(Data().path)) {
        state.SkipWithError("cannot open the place file");
        return;
    }
    int hits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = benchplaces::CountMatches(database, -1, text));
    state.counters["hits"] = hits;
}

} // namespace

BENCHMARK_CAPTURE(BM_Keystroke, LON, "LON")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, LON, "LON")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, QXZ, "QXZ")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, QXZ, "QXZ")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, A, "A")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, A, "A")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeCategoryOpen, A, "A")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeCategoryOpen, LO, "LO")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeCategoryOpen, LON, "LON")->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::string home;
    return RunQuickBenchmarksInOwnHome(argc, argv, home, [] {
        UseCNumericLocale();
        InstallDisplayWindowFactory();
    });
}
