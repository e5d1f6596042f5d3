/*
 * Builds the two menus as trees of paths with an action each, and holds the actions themselves.
 * Actions run long after the menu is built, so they either carry a guarded pointer to the model or
 * look up the current model or chart when chosen, and do nothing when it is gone. Layout editing
 * spans two of them: one call opens the editing state and leaves a function for Done, which closes
 * it again.
 */
#include "app/MainMenus.h"

#include "app/FileImport.h"
#include "app/VeltropeAppModel.h"
#include "charts/view/QuickChartView.h"
#include "core/geometry/Bounds.h"
#include "core/settings/GlobalSettingsType.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "mapstore/sync/CloudSync.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "shell/FileChooser.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenLink.h"
#include "shell/StatusText.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

constexpr const char* kSettingsPrefix = "Settings:";
// Time for the menu and the message box to go before the event loop ends.
constexpr int kQuitDelayMs = 300;

// The icon is set only when AddFunc hands back an entry.
void AddEntry(CMenuTree& menu, const std::string& path, const char* icon, std::function<void()> action)
{
    if (CActionSheetFunc* entry = menu.AddFunc(path, std::move(action)))
        entry->icon = icon;
}

void AddSettingsPages(CMenuTree& menu, VT_HWND button)
{
    // Each page may add entries of its own under the prefix; one that declines gets a plain entry
    // with its title that opens its dialog. The action keeps the bare page pointer, so a page has
    // to outlive the menu.
    for (CGlobalSettingsType* page = CGlobalSettingsType::First(); page; page = page->Next()) {
        if (!page->addMenu(&menu, kSettingsPrefix, button))
            menu.AddFunc(kSettingsPrefix + page->Title(), [page, button] { page->showDialog(button); });
    }
    menu.SetIconForPath("Settings", "qrc:/settings.svg");
}

// The menu may outlive the model it was made for.
using ModelPointer = QPointer<CVeltropeAppModel>;

void AskToQuit(ModelPointer model, VT_HWND button)
{
    MessageBoxYes(button, "Please confirm", "Are you sure you want to exit the app?", [model] {
        // The model is checked once the answer comes, and is also the timer's context: if it is
        // destroyed within the delay, Qt drops the call and does not quit.
        if (model)
            QTimer::singleShot(kQuitDelayMs, model, &QCoreApplication::quit);
    });
}

// Done ends layout editing: the selection goes and the layout is saved.
void EndLayoutEditing(ModelPointer model)
{
    if (model) {
        // Editing is switched off and the selection dropped before the page is invalidated, so
        // that the redraw shows neither.
        model->Arrangements().arranging = false;
        if (CDisplayViewPage* pageItem = model->CurrentPageItem()) {
            if (CDisplayView* page = pageItem->Page())
                page->ClearSelection();
            pageItem->Invalidate();
        }
        model->Arrangements().Save();
    }
    // Outside the check on purpose: it pairs with the DialogOpened of EditLayout and must run even
    // when the model is gone, or the dialog would go on counting as open.
    CVeltropeAppModel::DialogClosed();
}

// Layout editing counts as a dialog, from a backup of the layout to Done.
void EditLayout(ModelPointer model, VT_HWND button)
{
    if (!model)
        return;
    model->Arrangements().EditLayout(button);
    CVeltropeAppModel::DialogOpened();
    // Without it "Revert to Saved Layout" would not go back to this layout.
    if (!model->Arrangements().SaveBackup())
        ReportSaveFailure("The page layout backup");
    // The function stays behind until Done is pressed, hence the guarded pointer rather than a
    // reference.
    CVeltropeAppModel::SetDoneButtonFunction([model] { EndLayoutEditing(model); });
    if (CDisplayViewPage* pageItem = model->CurrentPageItem())
        pageItem->Invalidate();
}

// At the middle of the chart, else at the own ship's position when it has
// one.
void AddNewMark()
{
    // A mark at the chart's middle needs no position of the ship. The ship serves only when there
    // is no chart view, and with neither nothing is added.
    const CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(true);
    if (chart && chart->View()) {
        chart->View()->AddMarkAtCentre();
        return;
    }
    const COverlayGPSPosition& ownShip = OwnShip();
    if (ownShip.HasPosition())
        MarkManager().AddMark(nullptr, ownShip.latitude, ownShip.longitude);
}

// On the chart, switching to its page.
void AddNewRoute()
{
    // Without a chart view nothing happens: a route has no fallback such as a new mark has.
    const CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(true);
    if (chart && chart->View())
        chart->View()->StartRoute();
}

} // namespace

std::unique_ptr<CMenuTree> MakeMainMenu(CVeltropeAppModel& model, VT_HWND button)
{
    auto menu = std::make_unique<CMenuTree>("Main Menu", &model);
    AddSettingsPages(*menu, button);
    // Guarded copy for the actions, since the reference is only sure to be valid during this call.
    const ModelPointer pointer(&model);
    AddEntry(*menu, "Edit Layout", "qrc:/movearrows.png", [pointer, button] { EditLayout(pointer, button); });
    AddEntry(*menu, "Lock Screen", "qrc:/locked.svg", [pointer] {
        if (pointer)
            emit pointer->screenLocked();
    });
    AddEntry(*menu, "Help", "qrc:/Help.svg", [] { OpenLink(CVeltropeAppModel::HelpPageAddress()); });
    AddEntry(*menu, "Quit App", "qrc:/red_x.svg", [pointer, button] { AskToQuit(pointer, button); });
    return menu;
}

std::unique_ptr<CMenuTree> MakeOverlaysMenu(VT_HWND button)
{
    auto menu = std::make_unique<CMenuTree>("Overlays", nullptr);
    AddEntry(*menu, "List Overlays", "qrc:/Overlays.png", [button] {
        // The cast gives null when the handle's item is missing or is not a quick item, and that
        // null is passed on.
        if (CVeltropeAppModel* model = CVeltropeAppModel::Instance())
            model->showOverlaysList(qobject_cast<QQuickItem*>(button.item));
    });
    AddEntry(*menu, "Add New Mark", "qrc:/add_mark.svg", AddNewMark);
    AddEntry(*menu, "Add New Route", "qrc:/add_route.svg", AddNewRoute);
    // The choice is made while the menu is built, not when the entry is chosen. A menu kept across
    // a start or stop of recording still offers the old entry, so it has to be made anew.
    if (TrackManager().IsRecording())
        AddEntry(*menu, "Stop recording", "qrc:/stop_recording.svg", [] { TrackManager().StopRecording(); });
    else
        AddEntry(*menu, "Record Track", "qrc:/record.svg", [] { TrackManager().StartNewTrack(); });
    AddEntry(*menu, "Search", "qrc:/find_place.svg", [button] {
        if (CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(true))
            chart->GetAssocAndFindPlace(button);
    });
    AddEntry(*menu, "Import", "qrc:/import.svg", [button] {
        // The result is dropped here, so a choice in which no file could be read ends without a
        // message.
        ShowOpenFilesDialog(button, "application/gpx+xml", "gpx",
            [](const std::vector<std::string>& paths) { ImportChosenGpxFiles(paths); });
    });
    AddEntry(*menu, "Cloud Sync", "qrc:/cloud_sync.svg", [button] { DoCloudSync(button, [] {}); });
    return menu;
}

bool ImportChosenGpxFiles(const std::vector<std::string>& paths)
{
    CBounds box;
    // With nothing read the box has gained nothing to go to, so the chart stays where it is.
    if (!ImportGpxFiles(paths, box))
        return false;
    CVeltropeAppModel::GotoLocation(box);
    return true;
}
