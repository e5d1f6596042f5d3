/*
 * Backs the map settings dialog with the live settings and installs its two openers. The setters
 * write through Store and emit `changed` only when it returns true; OnClose saves before it calls
 * onDismiss. The openers differ in what an accepted close runs: applying the settings to the
 * current page, or the caller's own callback.
 */
#include "app/dialogs/MapSettingsDialog.h"

#include "app/dialogs/CreateDialog.h"
#include "charts/view/ChartViewSettings.h"
#include "core/web/AutomaticDownload.h"
#include "displayviews/DisplayViewQuickChart.h"

CDlg_map_settings::CDlg_map_settings(QQuickItem* parent)
    : CVTDialog(parent)
{ }

bool CDlg_map_settings::changeScaleByZooming() const
{
    return QuickChartViewSettings().changeScaleByZooming;
}

void CDlg_map_settings::setChangeScaleByZooming(bool change)
{
    if (Store(QuickChartViewSettings().changeScaleByZooming, change))
        emit changed();
}

bool CDlg_map_settings::showScaleBar() const
{
    return QuickChartViewSettings().showScaleBar;
}

void CDlg_map_settings::setShowScaleBar(bool show)
{
    if (Store(QuickChartViewSettings().showScaleBar, show))
        emit changed();
}

bool CDlg_map_settings::automaticDownload() const
{
    return AutomaticDownload();
}

void CDlg_map_settings::setAutomaticDownload(bool automatic)
{
    // This setting is reached through functions, so Store works on a local copy that is then
    // written back.
    bool current = AutomaticDownload();
    if (!Store(current, automatic))
        return;
    ::SetAutomaticDownload(current);
    emit changed();
}

void CDlg_map_settings::OnClose(int code)
{
    // A failed save is only logged: onDismiss still gets code 0.
    if (code == 0 && IsChanged() && !SaveQuickChartViewSettings())
        qWarning("The map settings could not be saved");
    if (onDismiss)
        onDismiss(code);
}

void InstallMapSettingsDialog(std::function<CDisplayViewPageSet*()> pages)
{
    SetMapSettingsDialogHandler([pages = std::move(pages)](VT_HWND window) {
        CreateDialog<CDlg_map_settings>(window, [&pages](CDlg_map_settings& dialog) {
            // `pages` is copied because the dialog outlives this call, and it is asked only at
            // closing, so it gives the page set of that moment.
            dialog.onDismiss = [pages](int code) {
                if (code == 0)
                    ApplyMapSettingsToCurrentPage(pages());
            };
        });
    });
    SetChartMapSettingsHandler([](VT_HWND window, std::function<void()> accepted) {
        CreateDialog<CDlg_map_settings>(window, [&accepted](CDlg_map_settings& dialog) {
            dialog.onDismiss = [accepted = std::move(accepted)](int code) {
                if (code == 0)
                    accepted();
            };
        });
    });
}
