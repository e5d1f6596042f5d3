#pragma once

// The main window with the map list's charts and the stand-in map store on
// the loopback server, shared by the map list and map details tests.

#include "app/VeltropeAppModel.h"
#include "app/adaptors/QuickChartWindow.h"
#include "app/dialogs/Dlg_map_list.h"
#include "charts/maplist/MapListSettings.h"
#include "charts/view/QuickChartView.h"
#include "core/web/Endpoints.h"
#include "platform/FileSystem.h"
#include "shell/Busy.h"
#include "shell/TreeModel.h"
#include "standin/StandinMapStore.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/charts/view/ChartViewFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace ostrel::test {

using ostrel::standin::StandinMapStore;

inline constexpr const char* kChartPage = "screen 800 600\npage\nitem 111 0 0 38 64 2\n";
inline constexpr const char* kStoreMap = "storemap";
inline constexpr const char* kStoreFile = "/Tolvane/Nautical/storemap.vtc";

// A node of the tree by text, branches and maps alike (the first found,
// depth first); a map row has data.
inline TreeViewNode* FindRow(TreeViewNode& node, const std::string& text)
{
    for (TreeViewNode* child : node.children) {
        if (child->text == text)
            return child;
        if (TreeViewNode* found = FindRow(*child, text))
            return found;
    }
    return nullptr;
}

// The main window with one chart item showing the harbour map, over the
// installed harbour, coast (chunked, downloaded) and ocean maps; the stand-in
// store serves "storemap" under "Nautical", "dunes" under "Topo|Holland" and
// "paid" of product 7, all around the harbour.
class MapList : public ::testing::Test {
protected:
    MapList()
        : window(kChartPage)
    { }

    static void SetUpTestSuite()
    {
        PutInStore({ "storemap.vtc", 0.01, "Topo", false, 0, 7 }, "Nautical");
        PutInStore({ "dunes.vtc", 0.01, "Topo", false, 0, 9 }, "Topo/Holland");
        PutInStore({ "paid.vtc", 0.01, "Topo", false, 0, 10 }, "product-7");
        viewtest::InstallMaps({ viewtest::kHarbour, viewtest::kCoast, viewtest::kOcean });
        // As start-up does.
        InstallMapListDialog();
    }

    // Writes the map into the store's folder.
    static void PutInStore(const viewtest::MapSpec& map, const std::string& folder)
    {
        viewtest::WriteViewMap(map);
        ASSERT_TRUE(CreateDirectoryRecursive(StoreFolder() + "/" + folder));
        ASSERT_EQ(
            std::rename(viewtest::MapPath(map).c_str(), (StoreFolder() + "/" + folder + "/" + map.file).c_str()), 0);
    }

    static std::string StoreFolder() { return TestHome() + "/standin-store"; }

    void SetUp() override
    {
        server.KeepRequestBodies();
        SetEndpoint(WebService::MapStore, { false, LoopbackHttpServer::Host(), server.Port() });
        SetEndpoint(WebService::ChartChunks, { false, LoopbackHttpServer::Host(), server.Port() });
        ASSERT_TRUE(window.Resize(800, 600));
        chart = CVeltropeAppModel::FindChartView(false);
        ASSERT_NE(chart, nullptr);
        chart->openMapFile(viewtest::MapPath(viewtest::kHarbour));
        chart->View()->GotoLocation({}, viewtest::kLat, viewtest::kLon, true);
        chart->View()->SetGPSLock({}, false);
        MapListOrderSettings() = {};
    }

    void TearDown() override
    {
        while (IsBusy())
            EndBusy();
    }

    CDVI_QuickChart_Window& ChartWindow() { return *static_cast<CDVI_QuickChart_Window*>(chart->ChartWindow()); }

    CDlg_map_list* FindList() const { return window.window->findChild<CDlg_map_list*>(); }

    // Opens the list through the maps button.
    CDlg_map_list* Open()
    {
        ChartWindow().onClickedMaps(nullptr);
        CDlg_map_list* list = FindList();
        EXPECT_TRUE(list && WaitOpen(list));
        return list;
    }

    // Clicks the row of the text.
    void Click(CDlg_map_list& list, const std::string& text)
    {
        TreeViewNode* row = FindRow(list.Model()->root, text);
        ASSERT_NE(row, nullptr) << text;
        list.itemSelected(list.Model()->indexOfNode(row), nullptr);
    }

    // The store's rows for the view, once they are in.
    void ShowStore(CDlg_map_list& list)
    {
        list.clickedTolvane();
        ASSERT_TRUE(WaitUntil([&] { return !IsBusy(); }));
        ASSERT_NE(FindRow(list.Model()->root, kStoreMap), nullptr);
    }

    std::size_t FileRequests() const { return server.RequestsFor(kStoreFile).size(); }

    MainWindowFixture window;
    LoopbackHttpServer server;
    StandinMapStore store { server, StoreFolder() };
    CDisplayViewQuickChart* chart = nullptr;
};

} // namespace ostrel::test
