#pragma once

#include "charts/drawing/DrawingHelpers.h"
#include "charts/view/QuickChartView.h"
#include "core/clock/ProgramClock.h"
#include "core/heartbeat/Heartbeat.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/marks/MarkManager.h"
#include "shell/ActionSheetMenu.h"
#include "shell/DoneButton.h"
#include "shell/MessageBoxes.h"
#include "tests/charts/view/ChartViewFixtures.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/RecordedMenus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::test {

// The middle of the harbour map the view shows.
inline constexpr Place kHere { viewtest::kLat, viewtest::kLon };

// The entries of a menu, depth first, as ':'-joined paths; the title left
// out.
inline void CollectEntries(const TreeViewNode& node, const std::string& prefix, std::vector<std::string>& paths)
{
    for (const TreeViewNode* child : node.children) {
        const std::string path = prefix.empty() ? child->text : prefix + ":" + child->text;
        const auto* entry = dynamic_cast<const CActionSheetItem*>(child);
        if (!entry)
            CollectEntries(*child, path, paths);
        else if (entry->appearance != Appearance::kDisabled)
            paths.push_back(path);
    }
}

inline std::vector<std::string> Entries(const CActionSheetMenu& menu)
{
    std::vector<std::string> paths;
    CollectEntries(menu.root, {}, paths);
    return paths;
}

// Message boxes kept unanswered until the test answers them; hints are
// left out.
class HeldMessageBoxes {
public:
    struct Box {
        std::string title;
        std::string text;
        std::function<void(int)> answer;
    };
    HeldMessageBoxes()
    {
        SetMessageBox3Handler(
            [this](VT_HWND, const std::string& title, const std::string& text, const std::function<void(int)>& callback,
                const std::string&, const std::string&, const std::string&) {
                if (title != "Hint")
                    boxes.push_back({ title, text, callback });
                return true;
            });
    }
    ~HeldMessageBoxes() { SetMessageBox3Handler(nullptr); }
    HeldMessageBoxes(const HeldMessageBoxes&) = delete;
    HeldMessageBoxes& operator=(const HeldMessageBoxes&) = delete;

    std::vector<Box> boxes;
};

// A chart view over the harbour map with the marks, routes and tracks of
// the test alone, recorded as the view last worked in and used for tracks;
// menus are recorded.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewtest::InstallMaps({ viewtest::kHarbour });
        m_view = std::make_unique<CQuickChartView>(m_item.Window());
        viewtest::ShowMapAtPlace(*m_view, viewtest::kHarbour);
        ASSERT_GT(m_view->GetScaleAtCentre(), 0.0);
        COverlayTool::SetLastWorkedView(*m_view);
        COverlayTool::SetLastTrackView(*m_view);
    }
    void TearDown() override
    {
        COverlayTool::EndActiveTool();
        ClearDoneButtonAction();
        SetDevicePixelRatio(1.0);
        SetProgramClockOffset(0.0);
        CHeartbeat::Tick();
        m_view.reset();
    }

    // The menu the object showed last.
    const CActionSheetMenu& LastMenu() const { return *menus.menus.back(); }
    // Metres of the view pixels at the centre of the view.
    double Metres(double pixels) const { return pixels * m_view->GetScaleAtCentre() * 1852.0; }
    // The view pixels as far east of the position.
    static Place EastOf(const Place& from, double metres)
    {
        Place place {};
        Offset(from.lat, from.lon, metres, 0.0, place.lat, place.lon);
        return place;
    }
    // Makes the object as old as given by the program clock.
    static void MakeAged(CSyncable& object, double seconds) { object.created = HeartbeatNow() - seconds; }

    CleanManagers m_clean;
    viewtest::ViewItem m_item;
    std::unique_ptr<CQuickChartView> m_view;
    RecordedMenus menus;
};

} // namespace ostrel::test
