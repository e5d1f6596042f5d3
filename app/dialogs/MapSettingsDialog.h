#pragma once

#include "app/dialogs/VTDialog.h"

#include <QtQml/qqmlregistration.h>

#include <functional>

class CDisplayViewPageSet;

// The map settings, from "qrc:/dlg_map_settings.qml": whether zooming past
// the end of the levels changes the map, the scale bar and the automatic
// download of map data. The QML writes the check boxes only when accepted,
// straight into the chart views' settings; an accepted change is saved.
// There are no hardware zoom buttons: their setting reads false and
// ignores writes.
class CDlg_map_settings : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool change_scale_by_zooming READ changeScaleByZooming WRITE setChangeScaleByZooming NOTIFY changed)
    Q_PROPERTY(bool show_scalebar READ showScaleBar WRITE setShowScaleBar NOTIFY changed)
    Q_PROPERTY(bool automatic_download READ automaticDownload WRITE setAutomaticDownload NOTIFY changed)
    Q_PROPERTY(bool use_hardware_buttons READ useHardwareButtons WRITE setUseHardwareButtons NOTIFY changed)
    Q_PROPERTY(bool has_hardware_buttons READ hasHardwareButtons CONSTANT)

public:
    static constexpr const char* kUrl = "qrc:/dlg_map_settings.qml";

    explicit CDlg_map_settings(QQuickItem* parent = nullptr);

    bool changeScaleByZooming() const;
    void setChangeScaleByZooming(bool change);
    bool showScaleBar() const;
    void setShowScaleBar(bool show);
    bool automaticDownload() const;
    void setAutomaticDownload(bool automatic);
    bool useHardwareButtons() const { return false; }
    void setUseHardwareButtons(bool) { }
    bool hasHardwareButtons() const { return false; }

    // Runs once when the dialog closes, with the close code (0 accepted),
    // after an accepted change was saved.
    std::function<void(int code)> onDismiss;

signals:
    void changed();

protected:
    void OnClose(int code) override;
};

// Installs the opener of the map settings for the settings page "Map
// Options" (charts/view/ChartViewSettings.h) and for the chart items' edit
// menu (displayviews/DisplayViewQuickChart.h).
// Either, accepted, flushes the drawn tiles of the charts of the current
// page of the page set that `pages` gives.
void InstallMapSettingsDialog(std::function<CDisplayViewPageSet*()> pages);
