/*
 * Checks how the chart view's settings are loaded, defaulted and saved, and how their page opens a
 * dialog. LoadAll fills the shared object that QuickChartViewSettings returns, while the automatic
 * download flag lives in core and has its own functions. A test that needs particular values
 * therefore writes the file first, then loads, then reads.
 */
#include "charts/view/ChartViewSettings.h"
#include "core/settings/GlobalSettingsType.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "core/web/AutomaticDownload.h"
#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using ostrel::test::WriteFile;

namespace {

// Walks the linked list of sections and returns null when none has the name.
PersistantData* Section(const std::string& name)
{
    for (PersistantData* section = PersistantData::First(); section; section = section->Next()) {
        if (section->Name() == name)
            return section;
    }
    return nullptr;
}

TEST(ChartViewSettings, TheSectionReadsItsKeysAndNeverWritesTheDefaultPosition)
{
    const std::string file = GetAppDataPath() + "/veltrope.ini";
    WriteFile(file,
        "CQuickChartView:full_screen=1\n"
        "CQuickChartView:change_scale_by_zooming=0\n"
        "CQuickChartView:show_scale_bar=0\n"
        "CQuickChartView:scale_bar_color=#FF102030\n"
        "CQuickChartView:automatic_download=0\n"
        "CQuickChartView:app_name=Boat\n"
        "CQuickChartView:timeOfLastZoomHint=1700000000.5\n"
        "CQuickChartView:app_default_lat=10.5\n"
        "CQuickChartView:app_default_lon=-20.25\n");
    PersistantData::LoadAll("veltrope");
    const ChartViewSettings& settings = QuickChartViewSettings();
    EXPECT_TRUE(settings.fullScreen);
    EXPECT_FALSE(settings.changeScaleByZooming);
    EXPECT_FALSE(settings.showScaleBar);
    // With eight digits the alpha comes first: FF is opaque, then 10, 20 and 30 are red, green and
    // blue.
    EXPECT_EQ(settings.scaleBarColour, QColor(0x10, 0x20, 0x30));
    EXPECT_FALSE(AutomaticDownload()) << "the flag in core follows the key";
    EXPECT_EQ(settings.appName, "Boat");
    // The file has no line for the icon or the website, so both show their defaults.
    EXPECT_EQ(settings.appIcon, "");
    EXPECT_EQ(settings.appWebsite, "https://www.veltrope.example");
    EXPECT_EQ(settings.timeOfLastZoomHint, 1700000000.5);
    EXPECT_EQ(settings.appDefaultLat, 10.5);
    EXPECT_EQ(settings.appDefaultLon, -20.25);

    // Saved: every key but the default position, which keeps what the
    // file held; the flag is written from core.
    QuickChartViewSettings().appDefaultLat = 1;
    QuickChartViewSettings().appDefaultLon = 2;
    // The file was loaded with 0, so the 1 expected below has to come from this flag at the time
    // of saving.
    SetAutomaticDownload(true);
    SaveQuickChartViewSettings();
    // Reads the file again from disk, so values held only in memory cannot pass: latitude must
    // still be 10.5 there although the settings now say 1.
    KeyValueFile saved;
    ASSERT_TRUE(saved.Load(file));
    EXPECT_EQ(saved.GetString("CQuickChartView:automatic_download"), "1");
    EXPECT_EQ(saved.GetString("CQuickChartView:app_name"), "Boat");
    EXPECT_EQ(saved.GetString("CQuickChartView:scale_bar_color"), "#FF102030");
    EXPECT_EQ(saved.GetString("CQuickChartView:app_default_lat"), "10.5");
    EXPECT_EQ(saved.GetString("CQuickChartView:app_default_lon"), "-20.25");
    EXPECT_FALSE(Section("CQuickChartView")->IsChanged());
}

TEST(ChartViewSettings, TheDefaultsOfANewInstallation)
{
    PersistantData::LoadAll("veltrope");
    const ChartViewSettings& settings = QuickChartViewSettings();
    EXPECT_FALSE(settings.fullScreen);
    EXPECT_TRUE(settings.changeScaleByZooming);
    EXPECT_TRUE(settings.showScaleBar);
    EXPECT_EQ(settings.scaleBarColour, QColor(255, 187, 51));
    EXPECT_TRUE(AutomaticDownload());
    EXPECT_EQ(settings.appName, "Veltrope");
    EXPECT_TRUE(settings.tolvaneHide.empty());
    EXPECT_EQ(settings.appDefaultLat, 43.04144);
    EXPECT_EQ(settings.appDefaultLon, -31.7395);
}

TEST(ChartViewSettings, TheMapOptionsPageShowsTheDialogOnceThereIsOne)
{
    CGlobalSettingsType* page = CGlobalSettingsType::First();
    // Stops at the page or at the end of the list, and the assertion below ends the test before a
    // null page is used.
    while (page && page->Title() != "Map Options")
        page = page->Next();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Number(), 10);
    EXPECT_FALSE(page->addMenu(nullptr, "Settings:", {})) << "no entries of its own";
    page->showDialog({}); // no dialog yet: nothing
    int shown = 0;
    SetMapSettingsDialogHandler([&shown](VT_HWND) { ++shown; });
    page->showDialog({});
    EXPECT_EQ(shown, 1);
    // The handler refers to the local counter, so it is removed before the counter goes out of
    // scope.
    SetMapSettingsDialogHandler(nullptr);
}

} // namespace
