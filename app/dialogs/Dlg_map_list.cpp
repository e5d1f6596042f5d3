/*
 * Shows maps as a tree, from the device's chart list or the online store, and opens, downloads or
 * manages the one picked. The filter slots set m_showTolvane, m_myMapsOnly and m_showingAll and
 * call update_list, which builds the device tree directly or asks the store and builds when the
 * answer comes. Rows hold raw pointers to entries owned by the chart list or by m_onlineList, so
 * the chart list's generation is noted at each device build and compared before a device row is
 * used. The init call must come first: without the tree model it finds, building and selecting do
 * nothing.
 */
#include "app/dialogs/Dlg_map_list.h"

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/Dlg_map_details.h"
#include "charts/maplist/ChartList.h"
#include "charts/maplist/MapDataCopy.h"
#include "charts/maplist/MapListSettings.h"
#include "charts/maplist/MapStoreFolder.h"
#include "charts/view/QuickChartView.h"
#include "core/text/StringUtils.h"
#include "core/text/TextMatch.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "mapstore/catalogue/OnlineMapList.h"
#include "mapstore/catalogue/StoreAccount.h"
#include "shell/ActionSheetMenu.h"
#include "shell/Busy.h"
#include "shell/FolderChooser.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenChartsHooks.h"
#include "shell/TreeModel.h"

#include <QPointer>

namespace {

constexpr const char* kOldEditions = "Old Editions";
constexpr int kChecked = 5;

// A box is empty only when a maximum lies below its minimum; a box shrunk to a point, with both
// equal, still counts as a place.
bool IsEmptyBox(const TreeNodeBounds& box)
{
    return box.max1 < box.min1 || box.max2 < box.min2;
}

double DistanceSquaredToCentre(const CLocalFrame& reference, const TreeNodeBounds& box)
{
    // Squared distances sort in the same order as distances, so no root is needed.
    return reference.DistanceSquared((box.min2 + box.max2) / 2, (box.min1 + box.max1) / 2);
}

std::string TrimmedUtf8(const QString& text)
{
    std::string trimmed = text.toStdString();
    TrimWhitespace(trimmed);
    return trimmed;
}

} // namespace

// Decides in stages: rows without data, the folders, come before maps, then "Old Editions" goes
// behind its peers, and only then does the chosen order count. Reversal touches that last stage
// alone, so reversed by name gives the folders B, A, "Old Editions". Mode 1 compares sortMin2,
// mode 2 the distance for device maps, and everything else falls through to the name.
bool MapListRowOrder::operator()(const TreeViewNode* a, const TreeViewNode* b) const
{
    if ((a->data == nullptr) != (b->data == nullptr))
        return a->data == nullptr;
    const bool aOld = a->text == kOldEditions;
    const bool bOld = b->text == kOldEditions;
    if (aOld != bOld)
        return bOld;
    // The operands are swapped rather than the result negated: negating would put two equal rows
    // each before the other, which a sort does not allow.
    const TreeViewNode* first = reversed ? b : a;
    const TreeViewNode* second = reversed ? a : b;
    if (sortBy == 1)
        return first->sortMin2 < second->sortMin2;
    if (sortBy == 2 && deviceMaps && reference) {
        // Asked of a and b, not of the swapped pair, so maps without a box lead in both
        // directions. Two such maps have no distance to compare and are ordered by name.
        const bool aEmpty = IsEmptyBox(a->bounds);
        const bool bEmpty = IsEmptyBox(b->bounds);
        if (aEmpty != bEmpty)
            return aEmpty;
        if (!aEmpty)
            return DistanceSquaredToCentre(*reference, first->bounds)
                < DistanceSquaredToCentre(*reference, second->bounds);
    }
    return CompareNatural(first->text, second->text) < 0;
}

CDlg_map_list::CDlg_map_list(QQuickItem* parent)
    : CVTDialog(parent)
{ }

CDlg_map_list::~CDlg_map_list()
{
    // The question's answer goes nowhere once its list is deleted, so the
    // busy period it began ends here.
    m_onlineList.reset();
    // m_asking is set along with BeginBusy and cleared along with EndBusy, so the busy period is
    // ended here only if the answer has not already ended it.
    if (m_asking)
        EndBusy();
}

// Callers must test the result each time and not keep it, since the chart item may go while the
// dialog is open; m_chartItem pairs it with its Life for that reason.
CQuickChartView* CDlg_map_list::View() const
{
    CDisplayViewQuickChart* chartItem = m_chartItem.get();
    return chartItem ? chartItem->View() : nullptr;
}

std::string CDlg_map_list::OpenMapPath() const
{
    CQuickChartView* view = View();
    return view ? view->GetCurrentMapPath() : std::string();
}

void CDlg_map_list::init(CDisplayViewQuickChart* chartItem)
{
    m_model = findChild<CTreeModel*>();
    if (!m_model)
        return;
    m_chartList = CChartList::Instance();
    m_chartItem = { chartItem, chartItem->Life() };
    // The order settings are read at each comparison, so a change of sorting needs only a rebuild
    // of the tree, not a new comparator.
    m_model->lessThan = [this](TreeViewNode* a, TreeViewNode* b) {
        const MapListOrder& order = MapListOrderSettings();
        return MapListRowOrder { order.sortBy, order.reverseSort, !m_showTolvane, &m_reference }(a, b);
    };
    m_model->root.checkbox = false;
    // Needed here because BuildTree rescans only when showing maps everywhere, and the list
    // usually opens on the maps at the view.
    if (m_chartList)
        m_chartList->RescanIfChanged();
    CQuickChartView* view = View();
    // The view's bounds filter the maps and their middle is the point that distances are sorted
    // from: latitudes 50 to 52 and longitudes -2 to 0 give 51, -1. Without a view there are no
    // bounds to filter by, so all maps are shown.
    if (view && view->GetCentralViewBounds(m_viewBounds)) {
        m_reference.Init(
            (m_viewBounds.minLat + m_viewBounds.maxLat) / 2, (m_viewBounds.minLon + m_viewBounds.maxLon) / 2);
        m_showingAll = false;
    } else {
        m_showingAll = true;
    }
    if (m_chartList)
        m_chartList->ListPackages();
    BuildTree();
}

void CDlg_map_list::clickedMapsOnDevice()
{
    m_showTolvane = false;
    emit filterChanged();
    update_list();
}

void CDlg_map_list::clickedMyOnlineMaps()
{
    m_showTolvane = true;
    m_myMapsOnly = true;
    emit filterChanged();
    update_list();
}

void CDlg_map_list::clickedTolvane()
{
    m_showTolvane = true;
    m_myMapsOnly = false;
    emit filterChanged();
    update_list();
}

void CDlg_map_list::clickedMapsAtView()
{
    m_showingAll = false;
    emit filterChanged();
    update_list();
}

void CDlg_map_list::clickedMapsEverywhere()
{
    m_showingAll = true;
    // An old search text would silently narrow the new list, as the text is applied when showing
    // everywhere.
    m_searchString.clear();
    emit filterChanged();
    update_list();
}

// The text takes effect only while showing everywhere, and for the store only when the list is not
// limited to the user's own maps; otherwise it is merely remembered.
void CDlg_map_list::clickedSearch(const QString& text)
{
    m_searchString = text;
    update_list();
}

void CDlg_map_list::update_list()
{
    // A call during a busy period is dropped, so this dialog never has two questions to the store
    // running.
    if (IsBusy() || !m_model)
        return;
    if (!m_showTolvane) {
        BuildTree();
        return;
    }
    BeginBusy("Asking the map store...");
    m_asking = true;
    // The refill begins before the old answer is deleted, because the tree's rows point at entries
    // it owns. The rebuild then shows the tree without them while the store is asked.
    m_model->beginRefill();
    m_onlineList.reset();
    m_model->rebuild();
    // The list is this dialog's: deleting it (a new question, the device
    // view, the dialog's end) keeps its answer from coming here.
    const auto answered = [this](COnlineMapList*) {
        m_asking = false;
        // The busy period must end before the message below, or update_list would return at once
        // when the user picks "Try again".
        EndBusy();
        BuildTree();
        if (m_onlineList && !m_onlineList->Ok()) {
            const QPointer<CDlg_map_list> self(this);
            MessageBox3(
                VT_HWND { this }, "Connection Error", "Communication with the Map Store server failed",
                [self](int button) {
                    if (self && button == 0)
                        self->update_list();
                },
                "Try again", "Cancel");
        }
    };
    if (!m_showingAll) {
        const CBounds& b = m_viewBounds;
        // The corners run round the box, so that neighbours in the list share a side: from the
        // minimum of both, along the longitude, up the latitude and back.
        const std::vector<MapStorePosition> corners { { b.minLat, b.minLon }, { b.minLat, b.maxLon },
            { b.maxLat, b.maxLon }, { b.maxLat, b.minLon } };
        m_onlineList = std::make_unique<COnlineMapList>(
            corners, m_myMapsOnly ? StoreAccountIdentity() : std::string(), answered);
    } else if (m_myMapsOnly) {
        m_onlineList
            = std::make_unique<COnlineMapList>(std::vector<MapStorePosition> {}, StoreAccountIdentity(), answered);
    } else {
        const std::string text = TrimmedUtf8(m_searchString);
        // The length counts UTF-8 bytes after trimming: "a" is too short, while "é" takes two
        // bytes and is searched for. Calling answered by hand ends the busy period begun above and
        // builds the tree, which stays without store maps as no list was created.
        if (text.size() < 2) {
            answered(nullptr);
            return;
        }
        m_onlineList = std::make_unique<COnlineMapList>();
        m_onlineList->doSearch(text, 0.0, 0.0, answered);
    }
}

// Refills the tree from what is at hand and never asks the store: the store view uses the answer
// held in m_onlineList and is left without maps when there is none. The row of the map now open is
// selected in either view.
void CDlg_map_list::BuildTree()
{
    if (!m_model)
        return;
    TreeViewNode& root = m_model->root;
    m_model->beginRefill();
    const std::string openPath = OpenMapPath();
    if (m_showTolvane) {
        root.button.clear();
        if (m_onlineList) {
            m_onlineList->AddToTree(root, m_myMapsOnly, MapTypeSettings().show);
            SelectCurrentMapNodes(root, openPath);
        }
    } else {
        // The device view has no use for the store's answer, and after beginRefill it can be
        // dropped.
        m_onlineList.reset();
        root.button = QStringLiteral("qrc:/Information_n.svg");
        if (m_chartList) {
            if (m_showingAll) {
                // The rescan has to come before the rows are added, since it may free the entries
                // they would point at.
                m_chartList->RescanIfChanged();
                m_chartList->AddMapsToTree(root, TrimmedUtf8(m_searchString), m_showFolders);
            } else {
                m_chartList->AddMapsInBoundsToTree(root, m_viewBounds, m_showFolders);
            }
            // Noted after any rescan above, so it belongs to the entries the rows now point at.
            // Taken earlier, it would make the next click look outdated and only rebuild the tree.
            m_treeGeneration = m_chartList->Generation();
            SelectMapTreeNode(&root, openPath);
        }
    }
    // A dialog still being created may have no parent item yet; InstallMapListDialog then does the
    // rebuild once it exists.
    if (parentItem())
        m_model->rebuild();
}

void CDlg_map_list::itemSelected(const QModelIndex& index, QObject* item)
{
    if (IsBusy() || !m_model || !index.isValid())
        return;
    // A rescan since the tree was built freed the entries its rows point at.
    if (!m_showTolvane && m_chartList && m_chartList->Generation() != m_treeGeneration) {
        BuildTree();
        return;
    }
    TreeViewNode* row = m_model->nodeFromIndex(index);
    // Done before the test for data below, so that a click on a category row, which has none, also
    // stores which categories are shown. In folder mode the rows are not map types, and nothing is
    // stored.
    if (!m_showFolders) {
        if (m_showTolvane)
            RememberShownCategories(m_model->root, true, MapTypeSettings().show);
        else
            SetMapTreeNodeShown(&m_model->root, true);
        SaveMapTypeSettings();
    }
    if (!row || !row->data)
        return;
    // The row's data is a CChartOutline in the device view and an OnlineMapEntry in the store
    // view, so the casts must follow this flag.
    if (!m_showTolvane) {
        OpenDeviceMap(static_cast<const CChartOutline*>(row->data)->path);
        return;
    }
    // Copied, because the entry belongs to m_onlineList, which may be replaced before the download
    // is through.
    const std::string file = static_cast<const OnlineMapEntry*>(row->data)->file;
    // The map is already on the chart, so there is nothing to download or open.
    if (IsSameMapStorePath(file, OpenMapPath()))
        closeDialog(0);
    else
        DownloadStoreMap(file, VT_HWND { item ? item : this });
}

void CDlg_map_list::OpenDeviceMap(const std::string& path)
{
    CQuickChartView* view = View();
    if (!view)
        return;
    const QPointer<CDlg_map_list> self(this);
    // The answer may come after the dialog has gone. A map that fails to open leaves the dialog up
    // with a fresh tree to choose from.
    view->onOpen(VT_HWND { this }, path, true, [self](bool opened) {
        if (!self)
            return;
        if (opened)
            self->closeDialog(0);
        else
            self->BuildTree();
    });
}

void CDlg_map_list::DownloadStoreMap(const std::string& file, VT_HWND at)
{
    if (!m_chartList)
        return;
    const QPointer<CDlg_map_list> self(this);
    // Two steps follow one another, the download and then the opening, and each answer tests the
    // dialog anew. The view is also looked up only after the download, as the chart may have been
    // closed meanwhile.
    m_chartList->DownloadMap(at, file.c_str(), [self, at](bool success, const std::string& path) {
        if (!self)
            return;
        if (!success) {
            MessageBoxInfo(
                at, "Download map failed", "Please try later. If the problem persists, please let Veltrope know.");
            return;
        }
        if (CQuickChartView* view = self->View()) {
            view->onOpen(VT_HWND { self.data() }, path, true, [self](bool opened) {
                if (self && opened)
                    self->closeDialog(0);
            });
        }
    });
}

void CDlg_map_list::clickedItemButton(const QModelIndex& index, QObject* item)
{
    if (m_showTolvane || !m_model || !index.isValid())
        return;
    // As in itemSelected, rows from before a rescan must not be followed, so the click only renews
    // the tree.
    if (m_chartList && m_chartList->Generation() != m_treeGeneration) {
        BuildTree();
        return;
    }
    std::vector<std::string> paths;
    // Collects every map at or below the row, so the button of a folder opens the details of all
    // its maps. Paths are taken, not pointers, as they stay valid after a rescan.
    m_model->nodeFromIndex(index)->ForEachData(
        [&paths](void* data) { paths.push_back(static_cast<const CChartOutline*>(data)->path); });
    if (paths.empty())
        return;
    CreateDialog<CDlg_map_details>(
        VT_HWND { item ? item : this }, [this, &paths](CDlg_map_details& details) { details.init(paths, this); });
}

void CDlg_map_list::menuButtonClicked(QQuickItem* btn)
{
    ShowMenu(VT_HWND { btn });
}

void CDlg_map_list::ShowMenu(VT_HWND at)
{
    const QPointer<CDlg_map_list> self(this);
    // Wraps a change of settings so that it is carried out even if the dialog has gone; only the
    // rebuild needs the dialog. Changes to the dialog's own members must test self themselves, as
    // the other entries do.
    const auto rebuilt = [self](const std::function<void()>& change) {
        return [self, change] {
            change();
            if (self)
                self->BuildTree();
        };
    };
    auto menu = std::make_unique<CMenuTree>(std::string(), this);
    menu->owner = this;
    // The part before the colon names the submenu, so "Sort:By Name" is the entry "By Name" under
    // "Sort".
    menu->separator = ':';
    menu->AddFunc("Map Storage:Set Map Folder", [self, at] {
        chooseFolder(at, GetMapStoreFolder(), [self](const std::string& folder) {
            if (folder.empty() || !CChartList::Instance())
                return;
            CChartList::Instance()->SetMapFolder(folder);
            if (self)
                self->BuildTree();
        });
    });
    if (!MapTypeSettings().externalFolder.empty()) {
        menu->AddFunc("Map Storage:Revert to internal", rebuilt([] {
            if (CChartList::Instance())
                CChartList::Instance()->SetMapFolder(std::string());
        }));
    }
    menu->AddFunc("Map Storage:Copy Maps From...", [self, at] {
        if (!self)
            return;
        // Switches to the device view first, so that the rebuild after the copy shows the maps
        // that arrived.
        self->m_showTolvane = false;
        emit self->filterChanged();
        // Paired with the reopening in the callback, which ignores the result and the dialog's
        // fate, so open maps come back after a failed copy too. The rescan there precedes
        // BuildTree, which does not rescan when showing the maps at the view.
        closeAllMapsPendingDownload();
        CopyQctDirectoryIntoApp(at, GetMapStoreFolder(), [self](bool) {
            reopenAllMapsAfterDownload();
            if (CChartList::Instance())
                CChartList::Instance()->Rescan();
            if (self)
                self->BuildTree();
        });
    });
    menu->AddFunc("Map Storage:Backup Maps To...", [at] { BackupQcts(at, GetMapStoreFolder(), [](bool) {}); });
    const MapListOrder& order = MapListOrderSettings();
    // The position in this array is the value stored in sortBy and tested by MapListRowOrder, so
    // the two must stay in step: 1 is scale, 2 is distance.
    const char* const sortEntries[] = { "Sort:By Name", "Sort:By Scale", "Sort:By Distance" };
    for (int mode = 0; mode < 3; ++mode) {
        menu->AddFunc(sortEntries[mode], order.sortBy == mode ? kChecked : 0, [self, mode] {
            if (self)
                self->SetSortBy(mode);
        });
    }
    menu->AddFunc("Sort:Reversed", order.reverseSort ? kChecked : 0, rebuilt([] {
        MapListOrderSettings().reverseSort = !MapListOrderSettings().reverseSort;
        SaveMapListOrderSettings();
    }));
    if (!m_showTolvane) {
        menu->AddFunc("Map Storage:Delete duplicate maps", [self, at] {
            if (self)
                self->DeleteDuplicates(at);
        });
    }
    // The store folder may have changed since the list opened.
    if (m_chartList)
        m_chartList->ListPackages();
    if (m_chartList && !m_chartList->Packages().empty()) {
        menu->AddFunc("Check for map updates", [self, at] {
            if (CChartList::Instance())
                CChartList::Instance()->CheckForMapUpdates(at, [self] {
                    if (self)
                        self->BuildTree();
                });
        });
    }
    if (!m_showTolvane) {
        // The label names the grouping a click switches to, not the one now shown.
        menu->AddFunc(m_showFolders ? "Show Map Types" : "Show Folders", [self] {
            if (!self)
                return;
            self->m_showFolders = !self->m_showFolders;
            self->BuildTree();
        });
    }
    CMenuTree::ShowPopup(std::move(menu), at);
}

void CDlg_map_list::SetSortBy(int mode)
{
    MapListOrderSettings().sortBy = mode;
    SaveMapListOrderSettings();
    BuildTree();
}

void CDlg_map_list::DeleteDuplicates(VT_HWND at)
{
    if (!m_chartList)
        return;
    const int deleted = m_chartList->DeleteDuplicateMaps();
    if (deleted == 0) {
        MessageBoxInfo(at, "Delete Duplicates", "No duplicate maps were found");
        return;
    }
    // Renewed before the message appears, so that the rows of deleted maps do not remain behind
    // it.
    update_list();
    MessageBoxInfoStr(at, "Delete Duplicates", FormatString("Deleted %d duplicate maps", deleted));
}

void CDlg_map_list::OnClose(int code)
{
    // Code 1 alone puts the chart's view back; the closes after a map was opened use 0 and keep
    // the new map.
    if (code == 1) {
        if (CQuickChartView* view = View())
            view->RestoreCurrentMapView();
    }
    if (m_onClose)
        m_onClose();
}

void InstallMapListDialog()
{
    SetMapListDialogHandler([](CDisplayViewQuickChart& item, VT_HWND window, std::function<void()> closed) {
        // The initialiser holds item and closed by reference, so it must run before CreateDialog
        // returns.
        CDlg_map_list* dialog = CreateDialog<CDlg_map_list>(window, [&item, &closed](CDlg_map_list& d) {
            d.SetOnClose(std::move(closed));
            d.init(&item);
        });
        // Shows the tree that BuildTree filled during init, when the dialog may not have had a
        // parent item. The model is null if the QML contained none.
        if (dialog && dialog->Model())
            dialog->Model()->rebuild();
    });
}
