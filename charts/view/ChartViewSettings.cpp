/*
 * Binds the chart views' settings to their section of the settings file and provides the "Map
 * Options" page. One Transfer routine serves both reading and writing, working on the values that
 * QuickChartViewSettings hands out. Code that alters them calls SaveQuickChartViewSettings
 * afterwards to have the section marked and saved.
 */
#include "charts/view/ChartViewSettings.h"

#include "charts/view/QuickChartView.h"
#include "core/settings/GlobalSettingsType.h"
#include "core/settings/PersistantData.h"
#include "core/web/AutomaticDownload.h"

// Settings "CQuickChartView".
class CQuickChartView::Persistant final : public PersistantData {
public:
    Persistant()
        : PersistantData("CQuickChartView")
    { }

    void Transfer() override
    {
        TransferBool("full_screen", values.fullScreen);
        TransferBool("change_scale_by_zooming", values.changeScaleByZooming);
        TransferBool("show_scale_bar", values.showScaleBar);
        TransferColor("scale_bar_color", values.scaleBarColour);
        // The flag is kept in core, so a local copy carries it: filled from there for writing, and
        // handed back below after reading.
        bool automaticDownload = AutomaticDownload();
        TransferBool("automatic_download", automaticDownload);
        TransferString("app_name", values.appName);
        TransferString("app_icon", values.appIcon);
        TransferString("app_website", values.appWebsite);
        TransferStringSet("tolvane_hide", values.tolvaneHide);
        TransferDouble("timeOfLastZoomHint", values.timeOfLastZoomHint);
        // Writing ends here, which keeps the default position out of the file and the core flag
        // unset by a save.
        if (IsWriting())
            return;
        SetAutomaticDownload(automaticDownload);
        TransferDouble("app_default_lat", values.appDefaultLat);
        TransferDouble("app_default_lon", values.appDefaultLon);
    }

    ChartViewSettings values;
};

namespace {

// Settings page "Map Options": no menu entries of its own, its dialog
// edits the scale-by-zooming, scale bar and automatic download settings.
class MapSettingsType final : public CGlobalSettingsType {
public:
    MapSettingsType()
        : CGlobalSettingsType("Map Options", 10)
    { }

    void showDialog(VT_HWND window) override
    {
        if (dialog)
            dialog(window);
    }

    MapSettingsDialogHandler dialog;
};

CQuickChartView::Persistant g_section;
MapSettingsType g_page;

} // namespace

ChartViewSettings& QuickChartViewSettings()
{
    // This is the live object, not a copy: changes are seen at once by everyone holding the
    // reference.
    return g_section.values;
}

bool SaveQuickChartViewSettings()
{
    g_section.MarkChanged();
    return PersistantData::SaveAll();
}

void SetMapSettingsDialogHandler(MapSettingsDialogHandler handler)
{
    g_page.dialog = std::move(handler);
}
