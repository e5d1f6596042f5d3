// The pages list over a layout of 25 screens of 20 pages of 20 items each
// (20 kinds of the catalogue on three layers): building its rows afresh,
// as the list does after every change (target under 100 ms), alone and to
// the next frame of the open list; beside it, the floor: the same rows,
// texts and tree taken from the list's model, appended to a
// QStandardItemModel.
//
// Runs offscreen with the software renderer in a home folder of its own, in
// a main window of 1024 x 768 showing the list as the Pages button opens
// it. Times are real times.

#include "MainWindowDialogs.h"
#include "QuickBenchmarks.h"

#include "app/adaptors/ItemCreators.h"
#include "app/dialogs/Dlg_pages_list.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/layoutwriter/LayoutDescription.h"
#include "shell/TreeModel.h"

#include <QElapsedTimer>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kScreens = 25;
constexpr int kPagesPerScreen = 20;
constexpr int kItemsPerPage = 20;
constexpr int kSubtextRole = Qt::UserRole + 1;

// Screens of sizes about 10 x 6 inches, the first named, the others not;
// named and unnamed pages; the first 20 kinds of the catalogue on every
// page, on layers 3, 5 and 7 in a 5 x 4 block.
void FillLayout(CDisplayViewArrangementSet& layout)
{
    std::vector<std::uint32_t> kinds;
    for (CItemMenuRecord* record = FirstItemMenuRecord(); record && kinds.size() < kItemsPerPage;
         record = record->Next())
        kinds.push_back(record->typeId);
    std::ostringstream description;
    for (int s = 0; s < kScreens; ++s) {
        description << "screen " << 1000 + 4 * s << ' ' << 600 + 2 * s << (s == 0 ? " Tablet" : "") << '\n';
        for (int p = 0; p < kPagesPerScreen; ++p) {
            description << "page";
            if (p % 2 == 0)
                description << " Page " << p + 1;
            description << '\n';
            for (int i = 0; i < kItemsPerPage; ++i) {
                description << "item " << kinds[static_cast<std::size_t>(i)] << ' ' << i / 5 * 10 << ' ' << i % 5 * 16
                            << " 10 16 " << 3 + 2 * (i % 3) << '\n';
            }
        }
    }
    std::istringstream in(description.str());
    std::string error;
    if (!ReadLayoutDescription(in, layout, error))
        qFatal("%s", error.c_str());
}

// The main window over the layout with the pages list open.
class PagesListWindow : public benchwindow::MainWindow {
public:
    PagesListWindow()
        : MainWindow(FillLayout)
    {
        CVeltropeAppModel::Instance()->onPagesButton(dialogParent);
        RunEventsUntil([this] { return Shown<CDlg_pages_list>() != nullptr; });
        list = Shown<CDlg_pages_list>();
        SecondsToNextFrame(*window, [this] { window->update(); });
    }

    ~PagesListWindow() { Close<CDlg_pages_list>(1); }

    PagesListWindow(const PagesListWindow&) = delete;
    PagesListWindow& operator=(const PagesListWindow&) = delete;

    // The rows of the list's tree, the root not counted.
    int Rows() const
    {
        int rows = 0;
        const std::function<void(const TreeViewNode&)> count = [&](const TreeViewNode& node) {
            for (const TreeViewNode* child : node.children) {
                ++rows;
                count(*child);
            }
        };
        count(list->Model()->root);
        return rows;
    }

    CDlg_pages_list* list = nullptr;
};

// Each iteration builds the rows again: the call alone, or to the next
// frame of the list.
void BM_PagesListRows(benchmark::State& state)
{
    const bool toFrame = state.range(0) != 0;
    PagesListWindow main;
    for (auto _ : state) {
        if (toFrame) {
            state.SetIterationTime(SecondsToNextFrame(*main.window, [&main] { main.list->rebuildRows(); }));
        } else {
            QElapsedTimer timer;
            timer.start();
            main.list->rebuildRows();
            state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
            state.PauseTiming();
            SecondsToNextFrame(*main.window, [&main] { main.window->update(); });
            state.ResumeTiming();
        }
    }
    state.counters["rows"] = main.Rows();
}
BENCHMARK(BM_PagesListRows)->ArgName("to_frame")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A row of the list as texts, with its rows below.
struct TextRow {
    QString text;
    QString subtext;
    std::vector<TextRow> children;
};

std::vector<TextRow> TextRows(const TreeViewNode& node)
{
    std::vector<TextRow> rows;
    for (const TreeViewNode* child : node.children)
        rows.push_back(
            { QString::fromStdString(child->text), QString::fromStdString(child->subtext), TextRows(*child) });
    return rows;
}

void AppendRows(QStandardItem& parent, const std::vector<TextRow>& rows)
{
    for (const TextRow& row : rows) {
        auto* item = new QStandardItem(row.text);
        if (!row.subtext.isEmpty())
            item->setData(row.subtext, kSubtextRole);
        parent.appendRow(item);
        AppendRows(*item, row.children);
    }
}

int CountRows(const QStandardItem& parent)
{
    int rows = parent.rowCount();
    for (int i = 0; i < parent.rowCount(); ++i)
        rows += CountRows(*parent.child(i));
    return rows;
}

void BM_FloorStandardItemModel(benchmark::State& state)
{
    std::vector<TextRow> rows;
    {
        PagesListWindow main;
        rows = TextRows(main.list->Model()->root);
    }
    QStandardItemModel model;
    for (auto _ : state) {
        AppendRows(*model.invisibleRootItem(), rows);
        state.PauseTiming();
        state.counters["rows"] = CountRows(*model.invisibleRootItem());
        model.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FloorStandardItemModel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    std::string home;
    return RunQuickBenchmarksInOwnHome(argc, argv, home, InstallDisplayWindowFactory);
}
