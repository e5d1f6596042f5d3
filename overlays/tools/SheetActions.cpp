/*
 * Provides the steps the action sheets share, built around one stored window handle. A sheet
 * stores the handle as it opens, and the delete box and the single-object GPX save read it later,
 * so it must be set before they run. That save wraps its object in a list and hands it to the list
 * version, which fetches the objects only once a path is chosen. The chart lookups give null for a
 * view that cannot be measured in.
 */
#include "overlays/tools/SheetActions.h"

#include "charts/view/QuickChartView.h"
#include "core/files/PathUtils.h"
#include "core/geo/GeoTables.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/sync/Syncable.h"
#include "core/text/StringUtils.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/gpx/GpxWriter.h"
#include "shell/FileChooser.h"
#include "shell/MessageBoxes.h"
#include "shell/StatusText.h"

#include <QString>
#include <QUrl>

namespace {

constexpr double kFreshSeconds = 60.0;
constexpr const char* kGpxMimeType = "application/gpx+xml";
constexpr const char* kGpxSuffix = ".gpx";
constexpr const char* kFallbackFileName = "export";

// The item a sheet opened at may go before a later confirmation.
VT_HWND& SheetWindowSlot()
{
    static VT_HWND window;
    return window;
}

CQuickChartView* ShowingChart(IOverlayView* view)
{
    // The cast gives null for a null view or another kind of view, and a scale of 0 or below
    // counts as no chart, since pixels could not be turned into metres.
    auto* chartView = dynamic_cast<CQuickChartView*>(view);
    return chartView && chartView->GetScaleAtCentre() > 0.0 ? chartView : nullptr;
}

} // namespace

VT_HWND SheetWindow()
{
    return SheetWindowSlot();
}

void SetSheetWindow(VT_HWND window)
{
    SheetWindowSlot() = window;
}

bool DeletesWithoutAsking(const CSyncable& object)
{
    const double age = HeartbeatNow() - object.created;
    return !object.locked && age >= 0.0 && age < kFreshSeconds;
}

std::string DeleteQuestion(const std::string& name, bool locked)
{
    return FormatString("Delete \"%s\"%s.\nAre you sure?", name.c_str(), locked ? " (locked)" : "");
}

void AskToDelete(const std::string& title, const std::string& question, std::function<void()> yes)
{
    MessageBoxYes(SheetWindow(), title, question, std::move(yes));
}

bool IsWebLink(const std::string& link)
{
    // A link without a scheme gives an empty one here and is refused.
    const QString scheme = QUrl(QString::fromStdString(link)).scheme().toLower();
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

void OfferGpxSave(const std::string& name, std::function<const CSyncable*()> object)
{
    OfferGpxSave(SheetWindow(), name, [object = std::move(object)] {
        std::vector<const CSyncable*> chosen;
        // An object that has gone leaves the list empty, which the other overload reports as a
        // failed save.
        if (const CSyncable* still = object())
            chosen.push_back(still);
        return chosen;
    });
}

void OfferGpxSave(VT_HWND window, const std::string& name, std::function<std::vector<const CSyncable*>()> objects)
{
    std::string fileName = SuggestedFileName(name);
    if (fileName.empty())
        fileName = kFallbackFileName;
    ShowSaveFileDialog(
        window, kGpxMimeType, fileName + kGpxSuffix, [objects = std::move(objects)](const std::string& path) {
            // An empty path ends the save without any message.
            if (path.empty())
                return;
            const std::vector<const CSyncable*> chosen = objects();
            CGpxWriter writer(path);
            bool written = !chosen.empty() && writer.Open();
            for (const CSyncable* object : chosen)
                written = written && writer.Write(*object);
            // Close stands first so that it runs even after a failed write, and its own failure
            // counts too.
            if (!(writer.Close() && written))
                ReportSaveFailure("The file");
        });
}

CQuickChartView* LastWorkedChartView()
{
    return ShowingChart(COverlayTool::LastWorkedView());
}

CQuickChartView* LastTrackChartView()
{
    return ShowingChart(COverlayTool::LastTrackView());
}

double ViewPixelsInMetres(const CQuickChartView& view, double pixels)
{
    // The scale is in nautical miles per pixel: 50 pixels at 0.01 are 0.5 nautical miles, or 926
    // m.
    return pixels * view.GetScaleAtCentre() * kMetresPerNauticalMile;
}
