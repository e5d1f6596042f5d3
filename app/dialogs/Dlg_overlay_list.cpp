/*
 * Fills and runs a tree of overlay objects, grouped by the colon-separated category path each
 * object stores. rebuildTree is the hub: it refills the model from the live object lists, restores
 * which categories are open and selects the current object again, and most edits end there. Rows
 * hold plain pointers to objects that can be destroyed at any time, so clicks check them against
 * m_listed, while menu entries and questions, which finish later, carry serials and look the
 * objects up again. Sort mode and direction are shared by the whole process and saved as settings;
 * the open categories go to an outline file, read in init and written in OnClose.
 */
#include "app/dialogs/Dlg_overlay_list.h"

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/RenameDialog.h"
#include "core/geometry/Bounds.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/settings/PersistantData.h"
#include "core/sync/Syncable.h"
#include "core/text/StringUtils.h"
#include "core/text/TextMatch.h"
#include "core/text/Tokenizer.h"
#include "mapstore/sync/CloudSync.h"
#include "overlays/base/OverlayObject.h"
#include "overlays/gpx/GpxReader.h"
#include "overlays/list/DiscardAll.h"
#include "overlays/list/OverlaySort.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tools/ChartTools.h"
#include "overlays/tools/SheetActions.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"
#include "overlays/tracks/TrackServices.h"
#include "platform/Folders.h"
#include "shell/ActionSheetMenu.h"
#include "shell/FileChooser.h"
#include "shell/MainWindowHooks.h"
#include "shell/MessageBoxes.h"
#include "shell/PointerInput.h"
#include "shell/StatusText.h"
#include "shell/TreeModel.h"

#include <QGuiApplication>
#include <QPointer>

#include <set>

namespace {

constexpr const char* kOverlayOutlineFileName = "/overlay_cats.entf";
constexpr const char* kGpxMimeType = "application/gpx+xml";
// The padlock beside a locked object.
constexpr const char* kLockedIcon = "qrc:/lock_brass.svg";

// Holds an OverlaySortMode as an int. It is global, so a new list starts with the order last
// chosen, and the row comparison reads it afresh at each call.
int g_sortMode = 0;
bool g_reverseSort = false;

using ScopeCounts = CDlg_overlay_list::ScopeCounts;

// Counts each object once in each of three independent pairs, so locked plus unlocked gives the
// number of objects. One locked visible object and one unlocked hidden one give 1 for locked,
// unlocked, visible and hidden alike.
ScopeCounts CountScope(const std::vector<CSyncable*>& objects)
{
    ScopeCounts counts;
    for (const CSyncable* object : objects) {
        ++(object->locked ? counts.locked : counts.unlocked);
        ++(object->doNotSync ? counts.doNotSync : counts.syncable);
        ++(object->visible ? counts.visible : counts.hidden);
    }
    return counts;
}

// The counts date from the opening of the menu, whereas DeleteObjects tests the lock again when it
// runs.
std::string DeleteQuestion(const ScopeCounts& counts)
{
    std::string text = FormatString("Delete %d object%s.", counts.unlocked, PluralSuffix(counts.unlocked));
    if (counts.locked > 0)
        text += FormatString(" (%d locked object%s NOT deleted). ", counts.locked, PluralSuffix(counts.locked));
    return text + "\n\nAre you sure?";
}

// Runs the change on every object chosen earlier that is still listed; when
// none is, the status line says so.
void ForEachStillListed(const std::vector<std::uint64_t>& objects, const std::function<void(CSyncable&)>& change)
{
    // The choice is kept as serials because objects can be destroyed while a menu or question is
    // open. An empty choice stays silent; the message is for a choice of which nothing is left.
    const std::vector<ListedObject> still = StillListed(objects);
    if (still.empty() && !objects.empty())
        SetStatusText("The chosen objects no longer exist");
    // The pointers were looked up once, before the first change, so a change must not destroy an
    // object still to come.
    for (const ListedObject& listed : still)
        change(*listed.object);
}

// A completion that rebuilds the list's tree while the list is open.
std::function<void()> RebuildOnDone(const QPointer<CDlg_overlay_list>& list)
{
    // The QPointer is copied into the completion and turns null when the dialog is destroyed, so
    // the completion can come at any later time.
    return [list] {
        if (list)
            list->rebuildTree();
    };
}

// Dates the objects still listed just before now, so that the sync sends
// them, and syncs them over what other devices hold.
void SendToCloud(const std::vector<std::uint64_t>& objects, VT_HWND at, const QPointer<CDlg_overlay_list>& list)
{
    const double sent = HeartbeatNow() - 0.1;
    // Gathers the objects found by the lookup, so the set sent can be smaller than the choice made
    // in the menu.
    std::set<std::uint64_t> serials;
    ForEachStillListed(objects, [sent, &serials](CSyncable& object) {
        object.modified = sent;
        serials.insert(object.Serial());
    });
    SendOverCloud(at, std::move(serials), RebuildOnDone(list));
}

// Walks depth first and descends into category rows; an object row counts when it is selected
// itself. The pointers are not checked here, which is why ObjectsInScope filters the result
// against m_listed.
void CollectSelected(TreeViewNode& node, std::vector<CSyncable*>& objects)
{
    for (TreeViewNode* child : node.children) {
        if (!IsCategoryRow(*child)) {
            if (child->selected)
                objects.push_back(static_cast<CSyncable*>(child->data));
        } else {
            CollectSelected(*child, objects);
        }
    }
}

} // namespace

// Hands the two sort globals to the settings. The strings are the keys of the stored values, so
// renaming one would lose touch with a choice saved earlier.
class CDlg_overlay_list::Persistant final : public PersistantData {
public:
    Persistant()
        : PersistantData("CDlg_overlay_list")
    { }

    void Transfer() override
    {
        TransferInt("sort_mode", g_sortMode);
        TransferBool("reverse_sort", g_reverseSort);
    }
};

namespace {
// One instance for the process, as the values are global too. A handler that changes them calls
// MarkChanged on it and then SaveAll.
CDlg_overlay_list::Persistant g_persistant;
} // namespace

int CDlg_overlay_list::SortMode()
{
    return g_sortMode;
}

bool CDlg_overlay_list::ReverseSort()
{
    return g_reverseSort;
}

CDlg_overlay_list::CDlg_overlay_list(QQuickItem* parent)
    : CVTDialog(parent)
{ }

CDlg_overlay_list::~CDlg_overlay_list() = default;

std::string CDlg_overlay_list::OutlinePath()
{
    return GetAppDataPath() + kOverlayOutlineFileName;
}

// Has to run before the list is used: it finds the model, and without one most methods do nothing.
// The comparison, the reference, the current object and the outline are set before rebuildTree
// because the rebuild uses them.
void CDlg_overlay_list::init(const CBounds& viewBox)
{
    m_model = findChild<CTreeModel*>();
    if (!m_model)
        return;
    // The reference is the middle of the box, for example 51, 0 for latitudes 50 to 52 and
    // longitudes -2 to 2. It serves the distance order and the rows' descriptions; an empty box
    // leaves it as it was constructed.
    if (!viewBox.IsEmpty())
        m_reference.Init((viewBox.minLat + viewBox.maxLat) / 2, (viewBox.minLon + viewBox.maxLon) / 2);
    // Builds the comparison at each call from the current globals, so a changed sort mode needs a
    // rebuild but no new function here.
    m_model->lessThan = [this](TreeViewNode* a, TreeViewNode* b) {
        return COverlayRowOrder(g_sortMode, g_reverseSort, m_reference)(a, b);
    };
    const QPointer<CDlg_overlay_list> self(this);
    // Shared by the property dialogs of marks, routes and tracks. Code 0 rebuilds the rows, code 2
    // closes this list too, and other codes leave it as it is.
    m_childDone = [self](int code) {
        if (!self)
            return;
        if (code == 0)
            self->rebuildTree();
        else if (code == 2)
            self->closeDialog(0);
    };
    // Set before the first rebuild so that AddObjectRow selects the row of the object being edited
    // and opens the categories above it.
    m_current = ActiveToolEditedObject();
    // A file damaged part way keeps the categories read before the damage.
    m_outline.LoadPath(OutlinePath(), {}, 0);
    rebuildTree();
    FillExpandedState(m_model->root, m_outline);
}

// The order of steps matters: the old rows' open state is saved before they go, the object rows
// and extra categories are added next, and only then can the open state be restored and the
// category boxes be worked out from the rows below them.
void CDlg_overlay_list::rebuildTree()
{
    if (!m_model)
        return;
    TreeViewNode& root = m_model->root;
    // Reads the old rows, so it has to come before beginRefill.
    MergeExpandedState(root, m_outline);
    m_model->beginRefill();
    root.checkbox = true;
    // The anchor belongs to a row of the old tree. A caller that needs one after a rebuild has to
    // set it again, as the Multi-Select entry does.
    m_anchor = QPersistentModelIndex();
    // Refilled by AddObjectRow, so it ends up with the objects that passed the search. An object
    // hidden by the search cannot be reached through a row, and its destruction queues no rebuild.
    m_listed.clear();
    for (const ListedObject& listed : ListedOverlayObjects())
        AddObjectRow(*listed.object, listed.defaultRow);
    // Categories made by the user that may hold no object yet; no object would bring them back, so
    // they are added from m_extras at each rebuild, whatever the search. "A:B" gives a row A with
    // a row B below it.
    for (const std::string& extra : m_extras) {
        std::vector<std::string> levels;
        SplitString(extra, ':', levels);
        root.FindOrAddPath(levels, nullptr);
    }
    RestoreExpandedState(root, &m_outline);
    root.UpdateCheckState();
    // Without a parent item the rows are filled, but the model is not rebuilt or scrolled.
    if (parentItem()) {
        m_model->rebuild();
        emit m_model->scrollToTop();
    }
}

// An empty search lets every object through; otherwise the name or the stored category must
// contain it. The default row's text is not searched, so an object without a category is found by
// its name alone. An object "Camp" in "Trips:Coast" gets the levels Trips, Coast and Camp.
void CDlg_overlay_list::AddObjectRow(CSyncable& object, const char* defaultRow)
{
    if (!m_search.empty() && !ContainsNoCase(object.name, m_search) && !ContainsNoCase(object.category, m_search))
        return;
    std::vector<std::string> levels;
    SplitString(object.category.empty() ? defaultRow : object.category, ':', levels);
    levels.push_back(object.name);
    // The row keeps the address as void*, taken from a CSyncable pointer. Readers must cast it
    // back to CSyncable* and not straight to a derived class, whose address may differ.
    TreeViewNode* row = m_model->root.FindOrAddPath(levels, &object);
    m_listed.insert(&object);
    row->subtext = object.GetDescription(m_reference);
    row->checkedState = object.visible ? Qt::Checked : Qt::Unchecked;
    if (object.locked)
        row->icon = kLockedIcon;
    SetObjectRowSortValues(*row, object);
    // This is how a selection survives a rebuild: the current object's row alone is selected
    // again, and a selection of several rows shrinks to it.
    if (&object == m_current) {
        row->selected = true;
        row->appearance = Appearance::kCurrent;
        row->ExpandAncestors();
    }
}

// Runs while the object is being destroyed, so its address is compared and not followed. The erase
// stands first in the condition so that the pointer leaves m_listed even when a rebuild is already
// queued. Fifty listed objects destroyed in a row thus cost one queued rebuild.
void CDlg_overlay_list::OnUpdate(SyncableDestroyed& gone)
{
    if (gone.object == m_current)
        m_current = nullptr;
    if (!m_listed.erase(gone.object) || m_rebuildQueued)
        return;
    // Not at once: the destroyer may be walking the lists the rebuild reads.
    m_rebuildQueued = true;
    // With this as the context object, Qt drops the queued call if the dialog is destroyed first.
    // The flag is cleared before the rebuild so that a later destruction can queue another.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rebuildQueued = false;
            rebuildTree();
        },
        Qt::QueuedConnection);
}

// Gives null for a category row and for an object already destroyed whose row still waits for the
// queued rebuild. The row's pointer must not be followed before this test.
CSyncable* CDlg_overlay_list::RowObject(const TreeViewNode& row) const
{
    auto* object = static_cast<CSyncable*>(row.data);
    return m_listed.contains(object) ? object : nullptr;
}

// Decides what an action on a row covers. A category row stands for the objects below it, an
// unselected row for itself, and a selected row, or none, for the whole selection. With three rows
// selected, acting on one of them covers three objects, and acting on a fourth covers just that
// one.
std::vector<CSyncable*> CDlg_overlay_list::ObjectsInScope(TreeViewNode* row) const
{
    std::vector<CSyncable*> objects;
    if (row && IsCategoryRow(*row)) {
        row->ForEachData([&objects](void* data) { objects.push_back(static_cast<CSyncable*>(data)); });
    } else if (row && !row->selected) {
        objects.push_back(static_cast<CSyncable*>(row->data));
    } else if (m_model) {
        CollectSelected(m_model->root, objects);
    }
    // Drops objects destroyed since the last rebuild, before a caller follows their pointers.
    std::erase_if(objects, [this](const CSyncable* object) { return !m_listed.contains(object); });
    return objects;
}

// Copies what the menu entries need out of the row, which must not be null, since a rebuild may
// replace the row while the menu is open. Objects are kept as serials for the same reason.
CDlg_overlay_list::Scope CDlg_overlay_list::ScopeOf(TreeViewNode* row) const
{
    Scope scope;
    const std::vector<CSyncable*> objects = ObjectsInScope(row);
    scope.objects = SerialsOf(objects);
    scope.counts = CountScope(objects);
    scope.category = IsCategoryRow(*row);
    scope.parentPath = row->parent ? row->parent->GetPath() : std::string();
    scope.text = row->text;
    return scope;
}

// Rows without a living object are ignored. With a mouse, a plain click selects just this row,
// Ctrl switches it and Shift extends from the previous anchor. With touch, a tap opens the
// properties, or switches the row in multi-select mode.
void CDlg_overlay_list::itemSelected(const QModelIndex& index, QObject* item)
{
    TreeViewNode* row = m_model && index.isValid() ? m_model->nodeFromIndex(index) : nullptr;
    CSyncable* object = row ? RowObject(*row) : nullptr;
    if (!object)
        return;
    // Kept because the anchor moves to the clicked row on the next line, while a Shift range has
    // to start from the old one.
    const QPersistentModelIndex previous = m_anchor;
    m_anchor = index;
    m_current = object;
    // Switching a row off also forgets the anchor and the current object; otherwise the next
    // rebuild would select the row again.
    const auto toggle = [this, row] {
        row->ToggleSelected();
        if (!row->selected) {
            m_anchor = QPersistentModelIndex();
            m_current = nullptr;
        }
    };
    if (IsMouseInput()) {
        const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
        if (keys & Qt::ShiftModifier) {
            // Without a usable anchor or range, the clicked row is simply added to the selection.
            if (!previous.isValid() || !m_model->selectRange(previous, index))
                row->SetSelected();
        } else if (keys & Qt::ControlModifier) {
            toggle();
        } else {
            m_model->root.ClearSelection();
            row->SetSelected();
        }
    } else if (m_multiSelect) {
        toggle();
    } else {
        m_model->root.ClearSelection();
        row->SetSelected();
        OpenProperties(VT_HWND { item }, *m_current);
    }
}

// For the mouse only, because a tap already opens the properties through itemSelected.
void CDlg_overlay_list::itemDoubleClicked(const QModelIndex& index, QObject* item)
{
    TreeViewNode* row = m_model && index.isValid() ? m_model->nodeFromIndex(index) : nullptr;
    CSyncable* object = row ? RowObject(*row) : nullptr;
    if (!object || !IsMouseInput())
        return;
    m_current = object;
    OpenProperties(VT_HWND { item }, *m_current);
}

// An object of another class opens nothing. A new kind of overlay needs a branch here and one in
// DeleteObjects.
void CDlg_overlay_list::OpenProperties(VT_HWND at, CSyncable& object)
{
    if (auto* mark = dynamic_cast<COverlayMark*>(&object))
        mark->EditMarkProperties(at, m_childDone);
    else if (auto* route = dynamic_cast<COverlayRoute*>(&object))
        route->EditProperties(at, m_childDone);
    else if (auto* track = dynamic_cast<COverlayTrack*>(&object))
        track->EditProperties(at, m_childDone);
}

void CDlg_overlay_list::onClickedCheckbox(const QModelIndex& index)
{
    TreeViewNode* row = m_model && index.isValid() ? m_model->nodeFromIndex(index) : nullptr;
    if (!row)
        return;
    // Anything but fully checked, a partly checked category included, means hide.
    const bool visible = row->checkedState == Qt::Checked;
    // The click reaches further than its row: a category's box changes the objects below it, and a
    // selected row's box changes the whole selection. Objects already in the wanted state are not
    // reported as changed.
    for (CSyncable* object : ObjectsInScope(row)) {
        if (object->visible != visible) {
            object->SetVisible(visible);
            NotifySyncableChanged(*object, COverlayObject::kGeometryChanged);
        }
    }
}

// Trimming makes a search of blanks count as empty, which shows everything again.
void CDlg_overlay_list::onSearchChanged(const QString& search)
{
    m_search = search.toStdString();
    TrimWhitespace(m_search);
    MakeUpper(m_search);
    rebuildTree();
}

// Settles the selection first and then shows the menu for it. A category clears the selection, an
// unselected row becomes the sole selection, and a selected row keeps the others, so that the menu
// covers them all.
void CDlg_overlay_list::onRightClickedItem(const QModelIndex& index, QObject* item)
{
    TreeViewNode* row = m_model && index.isValid() ? m_model->nodeFromIndex(index) : nullptr;
    if (!row || (!IsCategoryRow(*row) && !RowObject(*row)))
        return;
    if (IsCategoryRow(*row)) {
        m_model->root.ClearSelection();
        m_anchor = QPersistentModelIndex();
    } else if (!IsMouseInput() && m_multiSelect && !row->selected) {
        // In multi-select mode a long press on an unselected row extends the selection from the
        // anchor and shows no menu; a long press on a selected row does show it.
        if (!m_anchor.isValid() || !m_model->selectRange(m_anchor, index))
            row->SetSelected();
        m_anchor = index;
        return;
    } else {
        if (!row->selected) {
            m_model->root.ClearSelection();
            row->SetSelected();
        }
        if (IsMouseInput())
            m_anchor = index;
    }
    const VT_HWND at { item };
    // Taken after the selection has been settled, because ObjectsInScope reads it.
    const Scope scope = ScopeOf(row);
    auto menu = std::make_unique<CMenuTree>("Overlays menu", this);
    menu->owner = this;
    AddRowEntries(*menu, scope, at);
    CMenuTree::ShowPopup(std::move(menu), at);
}

// The entries run long after this method has returned, so they hold copies of the serials and a
// QPointer to the dialog. Which entries appear depends on the counts taken when the menu was
// opened.
void CDlg_overlay_list::AddRowEntries(CMenuTree& menu, const Scope& scope, VT_HWND at)
{
    const QPointer<CDlg_overlay_list> self(this);
    const std::vector<std::uint64_t>& objects = scope.objects;
    // Hidden objects are shown first, then the box grows around the whole choice and the chart
    // moves to it. If none of the objects is left the box stays empty and the chart stays put, but
    // the list closes all the same.
    menu.AddFunc("View", Appearance::kGreen, [self, objects] {
        CBounds box;
        ForEachStillListed(objects, [&box](CSyncable& object) {
            if (!object.visible) {
                object.SetVisible(true);
                NotifySyncableChanged(object, COverlayObject::kGeometryChanged);
            }
            object.GrowBounds(box);
        });
        if (!box.IsEmpty())
            ShowAreaOnChart(box.minLat, box.minLon, box.maxLat, box.maxLon);
        if (self)
            self->closeDialog(0);
    });
    if (scope.category) {
        AddCategoryEntries(menu, scope, at);
    } else {
        menu.AddFunc("Move to...", [self, scope, at] {
            if (self) {
                // An empty path is ignored here, whereas for a moved category it means the top
                // level.
                self->SelectCategory(at, scope, [self, objects = scope.objects](const std::string& path) {
                    if (self && !path.empty())
                        self->FileObjects(objects, path);
                });
            }
        });
    }
    // Passes a function instead of pointers, so the objects are looked up when it is called and
    // those destroyed in the meantime are left out.
    menu.AddFunc("Export", [objects, name = scope.text, at] {
        OfferGpxSave(at, name, [objects] {
            std::vector<const CSyncable*> still;
            ForEachStillListed(objects, [&still](CSyncable& object) { still.push_back(&object); });
            return still;
        });
    });
    menu.AddFunc("Send to Cloud", [self, objects, at] {
        MessageBoxYes(at, "Send to Cloud",
            "The selected objects will be uploaded to your Veltrope cloud account, over-writing any changes made on "
            "other devices. Do you want to proceed?",
            [self, objects, at] { SendToCloud(objects, at, self); });
    });
    if (scope.category) {
        menu.AddFunc("Import here", [self, path = scope.Path(), at] {
            if (self)
                self->Import(at, path);
        });
    }
    const ScopeCounts& counts = scope.counts;
    const auto setVisible = [self, objects](bool visible) {
        if (self)
            self->SetVisibility(objects, visible);
    };
    // Offered from two objects up. With four visible objects and one hidden, the menu has "Hide
    // all" but not "Show all".
    if (counts.hidden > 1)
        menu.AddFunc("Settings:Show all", [setVisible] { setVisible(true); });
    if (counts.visible > 1)
        menu.AddFunc("Settings:Hide all", [setVisible] { setVisible(false); });
    // The pointer to a member lets one function serve both SetLocked and SetDoNotSync. It needs no
    // dialog, so the change is made even if the list has closed.
    const auto setFlag = [objects](void (CSyncable::*set)(bool), bool flag) {
        ForEachStillListed(objects, [set, flag](CSyncable& object) {
            (object.*set)(flag);
            NotifySyncableChanged(object, COverlayObject::kAttributesChanged);
        });
    };
    // The rows show the padlock as the objects are now.
    const auto setLocked = [self, setFlag](bool locked) {
        setFlag(&CSyncable::SetLocked, locked);
        if (self)
            self->rebuildTree();
    };
    // A mixed scope gets both entries, and either one sets the flag on the whole scope. The same
    // goes for the sync entries below.
    if (counts.locked > 0)
        menu.AddFunc("Settings:Unlock", [setLocked] { setLocked(false); });
    if (counts.unlocked > 0)
        menu.AddFunc("Settings:Lock", [setLocked] { setLocked(true); });
    if (counts.syncable > 0)
        menu.AddFunc("Settings:Make Unsyncable", [setFlag] { setFlag(&CSyncable::SetDoNotSync, true); });
    if (counts.doNotSync > 0)
        menu.AddFunc("Settings:Make Syncable", [setFlag] { setFlag(&CSyncable::SetDoNotSync, false); });
    // Touch has no Ctrl or Shift to build a selection with, so it gets a mode instead.
    if (!IsMouseInput()) {
        menu.AddFunc(m_multiSelect ? "Cancel selection" : "Multi-Select", [self, scope] {
            if (!self || !self->m_model)
                return;
            self->m_multiSelect = !self->m_multiSelect;
            self->m_model->root.ClearSelection();
            const std::vector<ListedObject> still = StillListed(scope.objects);
            if (self->m_multiSelect && !scope.category && !still.empty()) {
                // The rebuild selects the current object's row, where a
                // long press on another row extends the selection from.
                self->m_current = still.front().object;
                self->rebuildTree();
                // Has to follow the rebuild, which resets the anchor and replaces the rows.
                self->m_anchor = self->m_model->indexOfNode(CTreeModel::FindSelected(&self->m_model->root));
            }
        });
    }
    if (counts.unlocked > 0) {
        menu.AddFunc("Delete", Appearance::kCaution, [self, objects, counts, at] {
            MessageBoxYes(at, "Delete objects", DeleteQuestion(counts), [self, objects] {
                if (self)
                    self->DeleteObjects(objects);
            });
        });
    }
}

// A category has no object of its own: it exists in the paths stored by objects and in m_extras.
// Moving, renaming or removing one therefore passes both to a helper and hands the changed objects
// to CategoriesChanged.
void CDlg_overlay_list::AddCategoryEntries(CMenuTree& menu, const Scope& scope, VT_HWND at)
{
    const QPointer<CDlg_overlay_list> self(this);
    menu.AddFunc("Category:Move to...", [self, scope, at] {
        if (!self)
            return;
        // The path is the new parent: moving "A:B" to "C" opens "C:B" afterwards. An empty path
        // comes from the "Top-level" entry and is a valid choice.
        self->SelectCategory(at, scope, [self, scope](const std::string& path) {
            if (self) {
                self->CategoriesChanged(
                    MoveCategoryRow(ListedOverlayObjects(), self->m_extras, scope.parentPath, scope.text, path),
                    JoinCategoryPath(path, scope.text));
            }
        });
    });
    menu.AddFunc("Category:Rename...", [self, scope, at] {
        if (!self)
            return;
        // The inner function uses self without a test because AskName calls it only while the
        // dialog exists.
        self->AskName(at, QStringLiteral("Change Category Name"), scope.text, [self, scope](const std::string& name) {
            self->CategoriesChanged(
                RenameCategoryRow(ListedOverlayObjects(), self->m_extras, scope.parentPath, scope.text, name),
                JoinCategoryPath(scope.parentPath, name));
        });
    });
    menu.AddFunc("Category:New Sub-category...", [self, scope, at] {
        if (!self)
            return;
        self->AskName(at, QStringLiteral("New Sub-category Name"), {}, [self, scope](const std::string& name) {
            // No object is in the new category yet, so m_extras has to hold it. The list of
            // changed objects is empty, and the call just rebuilds and opens the parent.
            self->m_extras.insert(JoinCategoryPath(scope.Path(), name));
            self->CategoriesChanged({}, scope.Path());
        });
    });
    // The parent is opened afterwards, since the category itself is gone; for a top-level category
    // that path is empty and nothing is opened.
    menu.AddFunc("Category:Remove category", [self, scope] {
        if (self) {
            self->CategoriesChanged(
                RemoveCategoryRow(ListedOverlayObjects(), self->m_extras, scope.parentPath, scope.text),
                scope.parentPath);
        }
    });
}

// Calls back with a non-empty name, and only while this dialog still exists, so callers need not
// test either.
void CDlg_overlay_list::AskName(
    VT_HWND at, const QString& title, const std::string& initial, std::function<void(const std::string&)> named)
{
    const QPointer<CDlg_overlay_list> self(this);
    // The set-up function captures the arguments by reference, so it must be run before
    // CreateDialog returns. What has to last longer is copied or moved into onDone.
    CreateDialog<CDlg_Rename>(at, [&](CDlg_Rename& dialog) {
        dialog.title = title;
        dialog.name = QString::fromStdString(initial);
        dialog.onDone = [self, named = std::move(named)](const std::string& name) {
            if (self && !name.empty())
                named(name);
        };
    });
}

// Offers the existing categories and, depending on the row, new ones, and passes the picked path
// to chosen. "Top-level" is for a category that has a parent and passes an empty path; "New Top
// category" is for objects. The function is copied into each entry because the menu outlives this
// call.
void CDlg_overlay_list::SelectCategory(
    VT_HWND at, const Scope& scope, const std::function<void(const std::string&)>& chosen)
{
    if (!m_model)
        return;
    auto menu = std::make_unique<CMenuTree>(std::string(), this);
    menu->owner = this;
    const std::string moved = scope.category ? scope.Path() : std::string();
    for (const std::string& path : CategoryPickerPaths(m_model->root, scope.parentPath, moved))
        menu->AddFunc(path, [chosen, path] { chosen(path); });
    menu->AddVoid(" - ", nullptr, Appearance::kSeparator);
    const QPointer<CDlg_overlay_list> self(this);
    if (!scope.parentPath.empty()) {
        menu->AddFunc("New Sub-category", [self, at, scope, chosen] {
            if (self) {
                // The new category goes beside the row, under the same parent: the name X for a
                // row in "A" gives "A:X".
                self->AskName(at, QStringLiteral("New sub-category name"), {},
                    [scope, chosen](const std::string& name) { chosen(JoinCategoryPath(scope.parentPath, name)); });
            }
        });
    }
    if (!scope.category) {
        menu->AddFunc("New Top category", [self, at, chosen] {
            if (self)
                self->AskName(at, QStringLiteral("New top-level category name"), {}, chosen);
        });
    } else if (!scope.parentPath.empty()) {
        menu->AddFunc("Top-level", [chosen] { chosen({}); });
    }
    CMenuTree::ShowPopup(std::move(menu), at);
}

// Sets the category on all the objects before the first is reported, so listeners see the finished
// move.
void CDlg_overlay_list::FileObjects(const std::vector<std::uint64_t>& objects, const std::string& path)
{
    std::vector<CSyncable*> changed;
    ForEachStillListed(objects, [&](CSyncable& object) {
        object.SetCategory(path);
        changed.push_back(&object);
    });
    CategoriesChanged(changed, path);
}

// The last step of a category edit. The pointers must still be live, so it has to be called
// straight after the edit. The path is opened after the rebuild because the new rows have to exist
// first, and an empty path opens nothing.
void CDlg_overlay_list::CategoriesChanged(const std::vector<CSyncable*>& changed, const std::string& shown)
{
    for (CSyncable* object : changed)
        NotifySyncableChanged(*object, COverlayObject::kAttributesChanged);
    rebuildTree();
    if (m_model && !shown.empty())
        m_model->expandPath(QString::fromStdString(shown));
}

// Unlike the checkbox handler it reports each object, changed or not, and then rebuilds so that
// the boxes follow.
void CDlg_overlay_list::SetVisibility(const std::vector<std::uint64_t>& objects, bool visible)
{
    ForEachStillListed(objects, [visible](CSyncable& object) {
        object.SetVisible(visible);
        NotifySyncableChanged(object, COverlayObject::kGeometryChanged);
    });
    rebuildTree();
}

void CDlg_overlay_list::DeleteObjects(const std::vector<std::uint64_t>& objects)
{
    const std::vector<ListedObject> still = StillListed(objects);
    if (still.empty() && !objects.empty())
        SetStatusText("The chosen objects no longer exist");
    for (const ListedObject& listed : still) {
        CSyncable* object = listed.object;
        // Tested here as well as in the menu, since the scope may mix locked and unlocked objects
        // and a lock may have been set since.
        if (object->locked)
            continue;
        if (auto* mark = dynamic_cast<COverlayMark*>(object))
            MarkManager().DeleteMark(mark);
        else if (auto* route = dynamic_cast<COverlayRoute*>(object))
            MarkManager().DeleteRoute(route);
        else if (auto* track = dynamic_cast<COverlayTrack*>(object))
            TrackManager().DeleteTrack(*track);
    }
    // Relies on OnUpdate having cleared m_current if the object was destroyed, as its serial is
    // read here. The lookup catches an object that still exists but has left the lists.
    if (m_current && StillListed({ m_current->Serial() }).empty())
        m_current = nullptr;
    rebuildTree();
}

// With a category the files are read into it; with none they go through the plain reader. The
// files are read and saved even if the list closes before they are chosen.
void CDlg_overlay_list::Import(VT_HWND at, const std::optional<std::string>& category)
{
    const QPointer<CDlg_overlay_list> self(this);
    ShowOpenFilesDialog(at, kGpxMimeType, "gpx", [self, category](const std::vector<std::string>& paths) {
        bool read = false;
        // The reading call stands left of the || so that each file is read. The other way round, a
        // first success would skip the files after it.
        for (const std::string& path : paths)
            read = (category ? ReadGpxFileIntoCategory(path, *category) : ReadGpxFile(path)) || read;
        if (read) {
            SaveMarksAndRoutes();
            SaveTracks();
        }
        if (self)
            self->rebuildTree();
    });
}

void CDlg_overlay_list::menuButtonClicked(QQuickItem* btn)
{
    const VT_HWND at { btn };
    const QPointer<CDlg_overlay_list> self(this);
    auto menu = std::make_unique<CMenuTree>(std::string(), this);
    menu->owner = this;
    menu->AddFunc("Import", [self, at] {
        if (self)
            self->Import(at, std::nullopt);
    });
    AddSortEntry(*menu, "Sort:Alpha-numeric", static_cast<int>(OverlaySortMode::kAlphaNumeric));
    AddSortEntry(*menu, "Sort:Size", static_cast<int>(OverlaySortMode::kSize));
    AddSortEntry(*menu, "Sort:Distance", static_cast<int>(OverlaySortMode::kDistance));
    AddSortEntry(*menu, "Sort:Creation date", static_cast<int>(OverlaySortMode::kCreated));
    AddSortEntry(*menu, "Sort:Modification date", static_cast<int>(OverlaySortMode::kModified));
    // The setting is global, so it is switched and saved even when the dialog has gone; just the
    // rebuild needs the dialog.
    menu->AddFunc("Sort:Reverse", g_reverseSort ? Appearance::kCurrent : Appearance::kPlain, [self] {
        g_reverseSort = !g_reverseSort;
        g_persistant.MarkChanged();
        PersistantData::SaveAll();
        if (self)
            self->rebuildTree();
    });
    menu->AddFunc("Edit Defaults:Mark Template", [at] { MarkManager().EditDefaultMark(at); });
    menu->AddFunc("Edit Defaults:Route Template", [at] { MarkManager().EditDefaultRoute(at); });
    menu->AddFunc("Edit Defaults:Track Template", [at] { TrackManager().EditDefaultTrack(at); });
    menu->AddFunc("New Category...", [self, at] {
        if (!self)
            return;
        self->AskName(at, QStringLiteral("New Category Name"), {}, [self](const std::string& name) {
            // Kept in m_extras so that the empty category outlasts rebuilds; objects filed under
            // it later store the path themselves.
            self->m_extras.insert(name);
            self->rebuildTree();
        });
    });
    menu->AddFunc("Cloud Sync", [self, at] { DoCloudSync(at, RebuildOnDone(self)); });
    menu->AddFunc("Fetch all from cloud", [self, at] {
        MessageBoxYes(at, "Fetch all from cloud",
            "Download all overlays from your Veltrope cloud account and send the changes made on this device. "
            "Where an object was changed both here and on another device, the cloud's copy wins and the report "
            "names this device's. Do you want to proceed?",
            [self, at] { SyncAllFromCloud(at, RebuildOnDone(self)); });
    });
    menu->AddFunc("Discard All", Appearance::kCaution, [self, at] {
        MessageBoxYes(at, "Discard all overlays",
            "Remove all Routes, Marks and Tracks from the app?\n\nData is not removed from the Cloud, and may be "
            "restored by doing a Cloud Sync.",
            [self] {
                // Discards even if the list has closed since the question. The current object is
                // forgotten before the list closes, as it is one of those discarded.
                DiscardAllOverlays();
                if (self) {
                    self->m_current = nullptr;
                    self->closeDialog(0);
                }
            });
    });
    CMenuTree::ShowPopup(std::move(menu), at);
}

void CDlg_overlay_list::AddSortEntry(CMenuTree& menu, const std::string& text, int mode)
{
    const QPointer<CDlg_overlay_list> self(this);
    menu.AddFunc(text, mode == g_sortMode ? Appearance::kCurrent : Appearance::kPlain, [self, mode] {
        if (self)
            self->SetSortMode(mode);
    });
}

// Picking the current mode again changes nothing, a reversal included. Another mode starts
// unreversed, so going from a reversed size order to distance gives the plain distance order.
void CDlg_overlay_list::SetSortMode(int mode)
{
    if (mode == g_sortMode)
        return;
    g_sortMode = mode;
    g_reverseSort = false;
    g_persistant.MarkChanged();
    PersistantData::SaveAll();
    rebuildTree();
}

// Adds the rows' latest open state to the outline before writing it. Without a model the outline
// was not loaded either, and saving would replace the stored one with an empty one.
void CDlg_overlay_list::OnClose(int)
{
    if (!m_model)
        return;
    MergeExpandedState(m_model->root, m_outline);
    m_outline.SavePath(OutlinePath(), {}, 0);
}
