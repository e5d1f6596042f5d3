// The tree view of the dialogs, "CustomTreeView.qml", over 10,000 rows in
// 100 categories:
// - rebuild to the first frame (target under 100 ms): the filled model
//   assigned and every category expanded at the model's request, as a
//   refilled tree model asks; beside it the same model with the categories
//   left collapsed, and a ListView given the 10,000 rows;
// - expanding a category of 10,000 rows to the next frame (target under
//   16.7 ms), beside a ListView whose model gains the same 10,000 rows.
//
// Runs offscreen with the software renderer in a window of 400 x 600, on
// the basic render loop. Times are real times.

#include "QmlWindow.h"
#include "QuickBenchmarks.h"
#include "app/treeview/TreeModelAdaptor.h"
#include "tests/app/treeview/TreeTestModel.h"

#include <QQuickItem>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using ostrel::test::TreeTestModel;

constexpr int kCategories = 100;
constexpr int kRowsPerCategory = 100;
constexpr int kBigCategory = 10000;

// Rows "0" to "count - 1".
QList<QStandardItem*> Rows(int count)
{
    QList<QStandardItem*> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(TreeTestModel::Row(QString::number(i)));
    return rows;
}

// Categories of rows.
void FillCategories(TreeTestModel& model, int categories, int rowsEach)
{
    for (int c = 0; c < categories; ++c) {
        QStandardItem* category = TreeTestModel::Row(QStringLiteral("Category %1").arg(c));
        category->appendRows(Rows(rowsEach));
        model.appendRow(category);
    }
}

constexpr const char* kTree = "import QtQuick\nCustomTreeView {}\n";
constexpr const char* kList = "import QtQuick\nimport QtQuick.Controls\n"
                              "ListView { clip: true\n"
                              "    delegate: ItemDelegate { width: ListView.view.width; text: model.text } }\n";

void BM_TreeRebuildToFirstFrame(benchmark::State& state)
{
    const bool expandAll = state.range(0) != 0;
    TreeTestModel model;
    FillCategories(model, kCategories, kRowsPerCategory);
    QmlWindow tree(kTree);
    for (auto _ : state) {
        state.SetIterationTime(tree.SecondsToFrameAfter([&] {
            tree.SetModel(&model);
            if (expandAll) {
                for (int c = kCategories - 1; c >= 0; --c)
                    emit model.expandItem(model.index(c, 0));
            }
        }));
        state.PauseTiming();
        state.counters["rows"] = tree.item->property("rows").toInt();
        tree.SetModel(nullptr);
        tree.SecondsToFrameAfter([&] { tree.window.update(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TreeRebuildToFirstFrame)
    ->ArgName("expanded")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ListViewToFirstFrame(benchmark::State& state)
{
    TreeTestModel model;
    model.invisibleRootItem()->appendRows(Rows(kCategories * kRowsPerCategory));
    QmlWindow list(kList);
    for (auto _ : state) {
        state.SetIterationTime(list.SecondsToFrameAfter([&] { list.SetModel(&model); }));
        state.PauseTiming();
        list.SetModel(nullptr);
        list.SecondsToFrameAfter([&] { list.window.update(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListViewToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TreeExpandToNextFrame(benchmark::State& state)
{
    TreeTestModel model;
    FillCategories(model, 1, kBigCategory);
    FillCategories(model, kCategories - 1, kRowsPerCategory);
    QmlWindow tree(kTree);
    tree.SetModel(&model);
    tree.SecondsToFrameAfter([&] { tree.window.update(); });
    for (auto _ : state) {
        state.SetIterationTime(
            tree.SecondsToFrameAfter([&] { QMetaObject::invokeMethod(tree.item.get(), "expand", Q_ARG(int, 0)); }));
        state.PauseTiming();
        QMetaObject::invokeMethod(tree.item.get(), "collapse", Q_ARG(int, 0));
        tree.SecondsToFrameAfter([&] { tree.window.update(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TreeExpandToNextFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The adaptor's part of the expansion alone.
void BM_AdaptorExpandRow(benchmark::State& state)
{
    TreeTestModel model;
    FillCategories(model, 1, kBigCategory);
    FillCategories(model, kCategories - 1, kRowsPerCategory);
    CTreeModelAdaptor adaptor;
    adaptor.setModel(&model);
    for (auto _ : state) {
        adaptor.expandRow(0);
        state.PauseTiming();
        adaptor.collapseRow(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdaptorExpandRow)->Unit(benchmark::kMillisecond);

void BM_ListViewInsertToNextFrame(benchmark::State& state)
{
    TreeTestModel model;
    QmlWindow list(kList);
    list.SetModel(&model);
    for (auto _ : state) {
        state.PauseTiming();
        const QList<QStandardItem*> rows = Rows(kBigCategory);
        state.ResumeTiming();
        state.SetIterationTime(list.SecondsToFrameAfter([&] { model.invisibleRootItem()->appendRows(rows); }));
        state.PauseTiming();
        model.removeRows(0, model.rowCount());
        list.SecondsToFrameAfter([&] { list.window.update(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListViewInsertToNextFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQuickBenchmarks(argc, argv);
}
