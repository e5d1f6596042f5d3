// The map list over 2,000 maps on the device (20 folders of 100, five map
// types, all around one place): from the press of "Everywhere", and from
// the press of "Current View", to the next frame of the main window with
// the new tree shown (target under 50 ms); and the floor, the chart list
// adding the same maps to a tree alone. Counters: the rows of the tree.
//
// Runs offscreen with the software renderer in a home folder of its own, in
// a main window of 1024 x 768 over a page of one chart item. Times are real
// times.

#include "MainWindowDialogs.h"
#include "QuickBenchmarks.h"

#include "app/VeltropeAppModel.h"
#include "app/adaptors/ItemCreators.h"
#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/Dlg_map_list.h"
#include "charts/maplist/ChartList.h"
#include "charts/view/QuickChartView.h"
#include "charts/writer/ChartGeorefFit.h"
#include "charts/writer/ChartImage.h"
#include "charts/writer/ChartWriter.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/NumericLocale.h"
#include "shell/TreeModel.h"

#include <QPointer>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kFolders = 20;
constexpr int kMapsPerFolder = 100;
constexpr int kChartPixels = 64;
constexpr double kLat = 52.0;
constexpr double kLon = 4.2;
const char* const kTypes[] = { "Topo", "Basemap", "4WD", "Aerial", "Nautical|Holland" };

// The maps, each a little apart, in the data folder's "maps" folders.
std::string WriteMaps()
{
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(kChartPixels) * kChartPixels, 10);
    const auto image = chartwriter::ImageFromIndices(kChartPixels, kChartPixels, indices);
    std::string first;
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string dir = GetAppDataPath() + "/maps/region " + std::to_string(folder);
        if (!CreateDirectoryRecursive(dir))
            qFatal("no map folder");
        for (int i = 0; i < kMapsPerFolder; ++i) {
            const int n = folder * kMapsPerFolder + i;
            const double half = 0.05 + 0.001 * (n % 50);
            const double lat = kLat + 0.0004 * (n % 37);
            const double lon = kLon + 0.0004 * (n % 41);
            chartwriter::ChartOptions options;
            options.name = "Chart " + std::to_string(n);
            options.mapType = kTypes[n % 5];
            options.polynomials = chartwriter::MakeChartPolynomials({ lat - half, lat + half, lon - half, lon + half },
                kChartPixels, kChartPixels, chartwriter::Projection::Linear);
            const std::string path = dir + "/chart" + std::to_string(n) + ".vtc";
            if (!chartwriter::WriteFileBytes(path, chartwriter::ClassicChartBytes(image, options)))
                qFatal("a chart could not be written");
            if (first.empty())
                first = path;
        }
    }
    return first;
}

const std::string& FirstMap()
{
    static const std::string first = [] {
        std::string path = WriteMaps();
        CChartList::CreateInstance();
        InstallMapListDialog();
        return path;
    }();
    return first;
}

int CountRows(const TreeViewNode& node)
{
    int count = 0;
    for (const TreeViewNode* child : node.children)
        count += 1 + CountRows(*child);
    return count;
}

// The press of the scope button to the next frame, `everywhere` or the view.
void BM_DeviceMapsToShownTree(benchmark::State& state, bool everywhere)
{
    const std::string& first = FirstMap();
    benchwindow::MainWindow window(benchwindow::MainWindow::OneChartItem);
    CDisplayViewQuickChart* item = CVeltropeAppModel::FindChartView(false);
    if (!item)
        qFatal("no chart item");
    item->openMapFile(first);
    item->View()->GotoLocation({}, kLat, kLon, true);
    item->ShowMapListDialog(VT_HWND {}, {});
    RunEventsUntil([&] { return window.Shown<CDlg_map_list>() != nullptr; });
    CDlg_map_list* list = window.Shown<CDlg_map_list>();
    const auto press = [&] {
        // The other scope first, so that each press builds the tree anew.
        if (everywhere)
            list->clickedMapsAtView();
        else
            list->clickedMapsEverywhere();
        RunEventsUntil([] { return true; });
        return SecondsToNextFrame(*window.window, [&] {
            if (everywhere)
                list->clickedMapsEverywhere();
            else
                list->clickedMapsAtView();
        });
    };
    state.counters["first_ms"] = press() * 1e3;
    for (auto _ : state)
        state.SetIterationTime(press());
    state.counters["rows"] = CountRows(list->Model()->root);
    list->closeDialog(1);
}

// The floor: the chart list's tree of every map alone.
void BM_ChartListTreeAlone(benchmark::State& state)
{
    FirstMap();
    int rows = 0;
    for (auto _ : state) {
        TreeViewNode root;
        CChartList::Instance()->AddMapsToTree(root, std::string(), false);
        benchmark::DoNotOptimize(rows = CountRows(root));
    }
    state.counters["rows"] = rows;
}

} // namespace

BENCHMARK_CAPTURE(BM_DeviceMapsToShownTree, Everywhere, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeviceMapsToShownTree, CurrentView, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartListTreeAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::string home;
    return RunQuickBenchmarksInOwnHome(argc, argv, home, [] {
        UseCNumericLocale();
        InstallDisplayWindowFactory();
    });
}
