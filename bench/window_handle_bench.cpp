// What a window handle costs where the program makes and passes them in
// its busiest paths: a handle made from an item (every display item's
// window, every tap and press on a chart), a handle copied into a callback
// (every menu entry, every request kept over a wait) and the item read
// from a kept handle (every repaint request of a chart view). Each loop
// step handles one handle of a set of 64 items, as a page of items would.

#include "shell/VtHwnd.h"

#include <QObject>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kItems = 64;

std::vector<std::unique_ptr<QObject>> MakeItems()
{
    std::vector<std::unique_ptr<QObject>> items;
    for (std::size_t i = 0; i < kItems; ++i)
        items.push_back(std::make_unique<QObject>());
    return items;
}

std::vector<VT_HWND> MakeHandles(const std::vector<std::unique_ptr<QObject>>& items)
{
    std::vector<VT_HWND> handles;
    for (const auto& item : items)
        handles.push_back(VT_HWND { item.get(), 12.0, 34.0 });
    return handles;
}

void BM_HandleMadeFromItem(benchmark::State& state)
{
    const auto items = MakeItems();
    std::size_t next = 0;
    for (auto _ : state) {
        VT_HWND handle { items[next].get(), 12.0, 34.0 };
        benchmark::DoNotOptimize(handle);
        next = (next + 1) % kItems;
    }
}
BENCHMARK(BM_HandleMadeFromItem);

void BM_HandleCopiedIntoCallback(benchmark::State& state)
{
    const auto items = MakeItems();
    const std::vector<VT_HWND> handles = MakeHandles(items);
    std::size_t next = 0;
    for (auto _ : state) {
        std::function<void()> callback = [window = handles[next]] { benchmark::DoNotOptimize(window.x); };
        benchmark::DoNotOptimize(callback);
        next = (next + 1) % kItems;
    }
}
BENCHMARK(BM_HandleCopiedIntoCallback);

void BM_ItemReadFromKeptHandle(benchmark::State& state)
{
    const auto items = MakeItems();
    const std::vector<VT_HWND> handles = MakeHandles(items);
    std::size_t next = 0;
    for (auto _ : state) {
        QObject* item = handles[next].item;
        benchmark::DoNotOptimize(item);
        next = (next + 1) % kItems;
    }
}
BENCHMARK(BM_ItemReadFromKeptHandle);

} // namespace
