// The map store's catalogue: a reply of 5,000 maps from the tests' HTTP
// server read into a list and added to a tree, with a target under 50 ms
// for the whole of it (the tree's dialog aside); and the tree alone.
// Counters: entries, folders, and the reply's size.

#include "QuickBenchmarks.h"

#include "charts/maplist/MapListSettings.h"
#include "charts/maplist/MapStoreFolder.h"
#include "core/files/FileUtils.h"
#include "core/web/Endpoints.h"
#include "mapstore/catalogue/OnlineMapList.h"
#include "shell/TreeViewNode.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/mapstore/StoreReplies.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

using ostrel::test::LoopbackHttpServer;

namespace {

constexpr int kEntries = 5'000;
constexpr int kCountries = 25;
constexpr int kRegionsPerCountry = 8;
constexpr int kInstalledPackages = 50;

// Topographic and nautical maps of 25 countries in 8 regions each, every
// tenth a package (some of them installed), every twentieth an old edition.
QByteArray Catalogue()
{
    std::vector<storetest::StoreMap> maps;
    for (int i = 0; i < kEntries; ++i) {
        const int country = i % kCountries;
        const int region = (i / kCountries) % kRegionsPerCountry;
        storetest::StoreMap& map = maps.emplace_back();
        map.name = "Map " + std::to_string(i) + " of region " + std::to_string(region);
        map.scale = 0.005f * static_cast<float>(1 + i % 97);
        map.category = std::string(i % 3 == 0 ? "Nautical" : "Topo") + "|Country " + std::to_string(country)
            + "|Region " + std::to_string(region) + (i % 20 == 0 ? "|2019" : "");
        map.file = "/Tolvane/maps/map" + std::to_string(i) + (i % 10 == 0 ? ".vtpkg" : ".vtc");
        map.product = i % 7 == 0 ? 3 : 0;
    }
    return storetest::CatalogueReply(maps);
}

void InstallSomePackages()
{
    for (int i = 0; i < kInstalledPackages; ++i)
        WriteTextFile(GetMapStoreFolder() + "/maps/map" + std::to_string(i * 10) + ".vtpkg", "index");
}

// The server answers every catalogue request with the reply.
void Serve(LoopbackHttpServer& server, const QByteArray& reply)
{
    server.AddPostHandler(kMapStorePath, [&reply](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 200, reply };
    });
    SetEndpoint(WebService::MapStore, { false, LoopbackHttpServer::Host(), server.Port() });
}

int CountFolders(const TreeViewNode& node)
{
    int folders = node.data ? 0 : 1;
    for (const TreeViewNode* child : node.children)
        folders += CountFolders(*child);
    return folders;
}

// Release of the held request to the built tree.
void BM_CatalogueReplyToTree(benchmark::State& state)
{
    LoopbackHttpServer server;
    const QByteArray reply = Catalogue();
    Serve(server, reply);
    server.SetFault(kMapStorePath, LoopbackHttpServer::Fault::Hold);
    const std::set<std::string> shown { "Topo|Country 3|Region 2", "Nautical|Country 7" };
    std::size_t entries = 0;
    int folders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TreeViewNode> root;
        auto list = std::make_unique<COnlineMapList>(
            std::vector<MapStorePosition> { { 52.5, 5.5 } }, std::string(), [&root, &shown](COnlineMapList* answered) {
                root = std::make_unique<TreeViewNode>();
                answered->AddToTree(*root, false, shown);
            });
        RunEventsUntil([&server] { return server.HeldCount() == 1; });
        state.ResumeTiming();
        QElapsedTimer built;
        built.start();
        server.ReleaseHeld();
        RunEventsUntil([&root] { return root != nullptr; });
        state.SetIterationTime(built.nsecsElapsed() * 1e-9);
        state.PauseTiming();
        entries = list->Entries().size();
        folders = CountFolders(*root);
        root.reset();
        list.reset();
        state.ResumeTiming();
    }
    if (entries != static_cast<std::size_t>(kEntries))
        state.SkipWithError("the reply was not read whole");
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["folders"] = folders;
    state.counters["reply_MB"] = reply.size() / 1e6;
}
BENCHMARK(BM_CatalogueReplyToTree)->UseManualTime()->Unit(benchmark::kMillisecond);

// The tree alone, from a list already read.
void BM_AddToTree(benchmark::State& state)
{
    LoopbackHttpServer server;
    const QByteArray reply = Catalogue();
    Serve(server, reply);
    bool answered = false;
    COnlineMapList list(std::vector<MapStorePosition> { { 52.5, 5.5 } }, std::string(),
        [&answered](COnlineMapList*) { answered = true; });
    RunEventsUntil([&answered] { return answered; });
    for (auto _ : state) {
        TreeViewNode root;
        list.AddToTree(root, false, {});
        benchmark::DoNotOptimize(root.children.size());
        state.PauseTiming();
        root.ClearChildren();
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(list.Entries().size());
}
BENCHMARK(BM_AddToTree)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::string home;
    return RunQuickBenchmarksInOwnHome(argc, argv, home, [] {
        MapListOrderSettings().sortBy = 1;
        InstallSomePackages();
    });
}
