/*
 * Fills a tree with the screens of an arrangement set, their pages and the items of those pages
 * grouped by layer, and runs the edits picked from popup menus. Rows carry serials instead of
 * pointers: an action on a row looks its object up again when it runs, and does nothing if the
 * object or the dialog has gone. Edits go straight into the arrangement set and its pages, after
 * which the tree is refilled, at once or from the event loop. File actions wait for a chooser's
 * path, then find their target again before reading or writing. Init must come first, since it
 * supplies the set and the tree model.
 */
#include "app/dialogs/Dlg_pages_list.h"

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/RenameDialog.h"
#include "app/dialogs/ScreenSettingsDialog.h"
#include "core/files/PathUtils.h"
#include "core/text/StringUtils.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/DisplayWindow.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/PageSet.h"
#include "shell/ActionSheetMenu.h"
#include "shell/FileChooser.h"
#include "shell/MessageBoxes.h"
#include "shell/TreeModel.h"

#include <QPointer>
#include <QTimer>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr const char* kPageMimeType = "application/vnd.veltrope.dvpage";
constexpr const char* kLayoutMimeType = "application/vnd.veltrope.pstf";
constexpr const char* kReadError = "Error reading file";
constexpr const char* kLayoutReadFailed = "Reading the .pstf file failed";
constexpr const char* kWriteError = "Error writing file";
constexpr const char* kWriteFailed = "The file could not be written";
// Also the size of the bucket array in AddPageRows, so the range check there has to use this same
// constant. Layers 0 to 9 get a row.
constexpr int kLayerRows = 10;

// Speaks up on failure only; a successful write shows nothing.
void ReportWrite(VT_HWND at, bool written)
{
    if (!written)
        MessageBoxInfo(at, kWriteError, kWriteFailed);
}

} // namespace

CDlg_pages_list::CDlg_pages_list(QQuickItem* parent)
    : CVTDialog(parent)
{ }

CDlg_pages_list::~CDlg_pages_list() = default;

// Init runs inside the CreateDialog callback, which captures the arguments by reference and moves
// done out, so the callback must not be kept beyond this call. The result can be null.
CDlg_pages_list* CDlg_pages_list::showPagesDialog(
    VT_HWND owner, CDisplayViewArrangementSet& arrangementSet, std::function<void()> done)
{
    auto* dialog = CreateDialog<CDlg_pages_list>(
        owner, [&](CDlg_pages_list& made) { made.Init(arrangementSet, std::move(done)); });
    // Init may have run before the dialog had a parent item, in which case rebuildRows filled the
    // nodes without telling the model. This call makes up for that.
    if (dialog && dialog->m_model)
        dialog->m_model->rebuild();
    return dialog;
}

// Keeps a bare pointer to the set, which must therefore outlive its use here. The model is
// searched among the child objects; if none is found, rebuildRows returns without doing anything.
void CDlg_pages_list::Init(CDisplayViewArrangementSet& arrangementSet, std::function<void()> done)
{
    m_arrangementSet = &arrangementSet;
    m_model = findChild<CTreeModel*>();
    m_done = std::move(done);
    rebuildRows();
}

void CDlg_pages_list::OnClose(int)
{
    // The callback is taken out of the member before it runs, so a second close, even one made
    // from within the callback, finds it empty and does not run it again.
    if (m_done)
        std::exchange(m_done, nullptr)();
}

void CDlg_pages_list::RebuildLater()
{
    // A zero timer fires once control is back in the event loop, after the calling menu or
    // question handler has returned. Naming this as the context drops the call if the dialog is
    // destroyed first. Calls are not merged: two of them give two rebuilds.
    QTimer::singleShot(0, this, &CDlg_pages_list::rebuildRows);
}

void CDlg_pages_list::rebuildRows()
{
    if (!m_model || !m_arrangementSet)
        return;
    TreeViewNode& root = m_model->root;
    // The expanded state has to be read off the old rows before the refill begins. It is put back
    // after the loop, when the new rows exist, so a rebuild does not fold up what the user had
    // opened.
    MergeExpandedState(root, m_outline);
    m_model->beginRefill();
    root.checkbox = false;
    const CDisplayViewPageSet* currentSet = m_arrangementSet->CurrentPageSet();
    for (const auto& pageSet : m_arrangementSet->PageSets()) {
        TreeViewNode* screenRow = root.AddChild(pageSet->GetName());
        screenRow->kind = kScreenRow;
        screenRow->serial = pageSet->Serial();
        // Null for a screen other than the current one, so the comparison below matches no page
        // there and just one screen can have its current page selected.
        CDisplayView* current = pageSet.get() == currentSet ? pageSet->GetCurrentPage() : nullptr;
        for (const auto& page : pageSet->Pages())
            AddPageRows(*screenRow, *pageSet, *page, page.get() == current);
    }
    RestoreExpandedState(root, &m_outline);
    // Without a parent item the nodes are filled but the model is not rebuilt; showPagesDialog
    // does that once CreateDialog has returned.
    if (parentItem())
        m_model->rebuild();
}

// Adds the page's row, sorts its items into layer nodes held aside, then hangs those under the
// page in layer order.
void CDlg_pages_list::AddPageRows(TreeViewNode& screenRow, CDisplayViewPageSet&, CDisplayView& page, bool current)
{
    TreeViewNode* pageRow = screenRow.AddChild(page.GetTitle());
    pageRow->kind = kPageRow;
    pageRow->serial = page.Serial();
    const CDisplayView::CItemArrangement& arrangement = page.Arrangement();
    pageRow->subtext = FormatString("Grid: %d cols, %d rows", arrangement.Columns(), arrangement.Rows());
    if (current) {
        pageRow->selected = true;
        pageRow->ExpandAncestors();
    }
    // Settings are compared by address with those of the page's selected item. This is done for
    // pages that are not current as well, so several item rows can be marked selected in one tree.
    const CDisplayView::CItemSettings* selected = nullptr;
    if (const CDisplayView::CItem* item = page.SelectedItem())
        selected = &item->Settings();
    // Indexed by layer, so the rows come out ascending whatever the order of the settings, and a
    // layer without items gets no row. Items on layers 3, 0 and 3 give "Layer 0" with one child,
    // then "Layer 3" with two.
    std::array<std::unique_ptr<TreeViewNode>, kLayerRows> layers;
    for (const auto& settings : arrangement.Settings()) {
        // Must come before the cast below: a layer of -1 would turn into a huge index. Items
        // outside the range get no row.
        if (settings->layer < 0 || settings->layer >= kLayerRows)
            continue;
        auto& layer = layers[static_cast<std::size_t>(settings->layer)];
        if (!layer) {
            // The node gets the page row as its parent now, though it joins the page's children
            // only after the loop, because ExpandAncestors on an item row has to climb through it
            // to the page and the screen.
            layer = std::make_unique<TreeViewNode>(pageRow);
            layer->text = FormatString("Layer %d", settings->layer);
            layer->kind = kLayerRow;
        }
        TreeViewNode* itemRow = layer->AddChild(ItemKindName(settings->GetTypeId()));
        itemRow->kind = kItemRow;
        itemRow->serial = settings->Serial();
        itemRow->subtext = FormatString(
            "At: x %d, y %d, w %d, h %d", settings->column, settings->row, settings->width, settings->height);
        if (settings.get() == selected) {
            itemRow->selected = true;
            itemRow->ExpandAncestors();
        }
    }
    for (auto& layer : layers) {
        // release ends the unique_ptr's ownership; from here the node is held through the page
        // row's children.
        if (layer)
            pageRow->children.push_back(layer.release());
    }
}

// Menus.

void CDlg_pages_list::itemSelected(const QModelIndex& index, QObject* item)
{
    TreeViewNode* row = m_model && index.isValid() ? m_model->nodeFromIndex(index) : nullptr;
    // Layer rows are given no serial and have no case in the switch below, so selecting one opens
    // no menu.
    if (!row || !row->serial)
        return;
    const VT_HWND at { item };
    auto menu = std::make_unique<CMenuTree>(std::string(), this);
    menu->owner = this;
    CDisplayView* page = nullptr;
    switch (row->kind) {
    case kScreenRow:
        if (CDisplayViewPageSet* pageSet = ScreenOf(row->serial))
            AddScreenEntries(*menu, *pageSet, at);
        break;
    case kPageRow:
        if ((page = PageOf(row->serial)))
            AddPageEntries(*menu, *page, at);
        break;
    case kItemRow:
        // ItemOf also sets page to the item's page, which AddItemEntries needs.
        if (CDisplayView::CItemSettings* settings = ItemOf(row->serial, page))
            AddItemEntries(*menu, *page, *settings, at);
        break;
    default:
        return;
    }
    CMenuTree::ShowPopup(std::move(menu), at);
}

// Offers the actions on the whole layout, which depend on no row.
void CDlg_pages_list::menuButtonClicked(QQuickItem* btn)
{
    const VT_HWND at { btn };
    auto menu = std::make_unique<CMenuTree>(std::string(), this);
    menu->owner = this;
    AddLayoutEntries(*menu, at);
    CMenuTree::ShowPopup(std::move(menu), at);
}

CDisplayViewPageSet* CDlg_pages_list::ScreenOf(std::uint64_t serial) const
{
    return m_arrangementSet ? m_arrangementSet->FindPageSet(serial) : nullptr;
}

// Searches the pages of all screens, so a page is found wherever it now stands. The pointer is
// good only until the pages next change; keep the serial, not the result.
CDisplayView* CDlg_pages_list::PageOf(std::uint64_t serial) const
{
    if (!m_arrangementSet)
        return nullptr;
    for (const auto& pageSet : m_arrangementSet->PageSets()) {
        for (const auto& page : pageSet->Pages()) {
            if (page->Serial() == serial)
                return page.get();
        }
    }
    return nullptr;
}

// Finds the item and, through page, the page that holds it. When nothing is found page is left as
// it was, so callers must test the result before using page.
CDisplayView::CItemSettings* CDlg_pages_list::ItemOf(std::uint64_t serial, CDisplayView*& page) const
{
    if (!m_arrangementSet)
        return nullptr;
    for (const auto& pageSet : m_arrangementSet->PageSets()) {
        for (const auto& each : pageSet->Pages()) {
            for (const auto& settings : each->Arrangement().Settings()) {
                if (settings->Serial() == serial) {
                    page = each.get();
                    return settings.get();
                }
            }
        }
    }
    return nullptr;
}

bool CDlg_pages_list::RoomForScreens(VT_HWND at, std::size_t added) const
{
    // The limit itself is allowed: with one place left, adding 1 passes and adding 2 is refused
    // with a message.
    if (m_arrangementSet->PageSets().size() + added <= CDisplayViewArrangementSet::kMaxPageSets)
        return true;
    MessageBoxInfo(at, "Too many screens", kTooManyScreens);
    return false;
}

bool CDlg_pages_list::RoomForPage(VT_HWND at, const CDisplayViewPageSet& pageSet)
{
    // Strictly less, because the caller is about to add one page.
    if (pageSet.Pages().size() < static_cast<std::size_t>(CDisplayViewPageSet::kMaxPages))
        return true;
    MessageBoxInfo(at, "Too many pages", kTooManyPages);
    return false;
}

void CDlg_pages_list::AddScreenEntries(CMenuTree& menu, CDisplayViewPageSet& pageSet, VT_HWND at)
{
    // Menu entries can run after the dialog has been destroyed; the guarded pointer is then null
    // and they do nothing.
    const QPointer<CDlg_pages_list> self(this);
    // Runs the action when the dialog and the screen are still there.
    const auto onScreen
        = [self, target = pageSet.Serial()](std::function<void(CDlg_pages_list&, CDisplayViewPageSet&)> action) {
              // Holds the serial and not the reference to the screen, which may be deleted while
              // the menu is open.
              return [self, target, action = std::move(action)] {
                  if (CDisplayViewPageSet* still = self ? self->ScreenOf(target) : nullptr)
                      action(*self, *still);
              };
          };
    menu.AddFunc("Edit screen", onScreen([at](CDlg_pages_list& dialog, CDisplayViewPageSet& set) {
        // The settings dialog reports back after this action has returned, when the dialog
        // reference may have died, so its callback needs a guarded pointer of its own.
        const QPointer<CDlg_pages_list> edited(&dialog);
        ShowScreenSettings(*dialog.m_arrangementSet, set, at, [edited] {
            if (!edited)
                return;
            // The refit comes ahead of the queued rebuild, so the new rows describe the page as
            // refitted.
            edited->RefitCurrentPage();
            edited->RebuildLater();
        });
    }));
    menu.AddFunc("Add page to screen:Blank page", onScreen([at](CDlg_pages_list& dialog, CDisplayViewPageSet& set) {
        if (!RoomForPage(at, set))
            return;
        set.AddPage();
        set.MarkModified();
        dialog.rebuildRows();
    }));
    menu.AddFunc("Add page to screen:Import page", onScreen([at](CDlg_pages_list& dialog, CDisplayViewPageSet& set) {
        // Refuses before the user has to pick a file. ImportPage checks again, as pages may have
        // been added while the chooser was open.
        if (!RoomForPage(at, set))
            return;
        const QPointer<CDlg_pages_list> chooser(&dialog);
        ShowOpenFileDialog(at, kPageMimeType, "dvpage", [chooser, into = set.Serial(), at](const std::string& path) {
            CDisplayViewPageSet* still = chooser ? chooser->ScreenOf(into) : nullptr;
            if (still && !path.empty())
                chooser->ImportPage(at, *still, path);
        });
    }));
    // Does not go through onScreen: an empty new screen takes nothing from the clicked one, so it
    // works even if that one has gone.
    menu.AddFunc("New screen:Empty page", [self, at] {
        if (!self || !self->RoomForScreens(at, 1))
            return;
        self->m_arrangementSet->NewPageSetForWindow();
        self->m_arrangementSet->MarkModified();
        self->rebuildRows();
    });
    menu.AddFunc("New screen:Duplicate screen", onScreen([at](CDlg_pages_list& dialog, CDisplayViewPageSet& set) {
        if (dialog.RoomForScreens(at, 1))
            dialog.DuplicateScreen(at, set);
    }));
    menu.AddFunc("New screen:Import...", [self, at] {
        // How many screens the file holds is not known yet, so this asks for room for one;
        // ImportScreens checks the real number after reading.
        if (!self || !self->RoomForScreens(at, 1))
            return;
        ShowOpenFileDialog(at, kLayoutMimeType, "pstf", [self, at](const std::string& path) {
            if (self && !path.empty())
                self->ImportScreens(at, path);
        });
    });
    menu.AddFunc("Save screen as...",
        onScreen([at](CDlg_pages_list& dialog, CDisplayViewPageSet& set) { dialog.ExportScreen(at, set); }));
    // A sole screen gets no delete entry.
    if (m_arrangementSet->PageSets().size() >= 2) {
        menu.AddFunc(
            "Delete screen", Appearance::kCaution, onScreen([](CDlg_pages_list& dialog, CDisplayViewPageSet& set) {
                dialog.m_arrangementSet->DeletePageSet(&set);
                dialog.m_arrangementSet->MarkModified();
                dialog.rebuildRows();
            }));
    }
}

// The page must belong to a page set, which is used without a null check. That set then holds at
// least this page, so front and back below are valid.
void CDlg_pages_list::AddPageEntries(CMenuTree& menu, CDisplayView& page, VT_HWND at)
{
    const QPointer<CDlg_pages_list> self(this);
    const auto onPage = [self, target = page.Serial()](std::function<void(CDlg_pages_list&, CDisplayView&)> action) {
        return [self, target, action = std::move(action)] {
            if (CDisplayView* still = self ? self->PageOf(target) : nullptr)
                action(*self, *still);
        };
    };
    CDisplayViewPageSet& pageSet = *page.PageSet();
    // SetCurrentPage chooses a page within the page's own screen and does not switch screens, so
    // the entry is offered just for pages of the current one.
    if (&pageSet == m_arrangementSet->CurrentPageSet()) {
        menu.AddFunc("Show page", Appearance::kGreen, onPage([](CDlg_pages_list& dialog, CDisplayView& shown) {
            shown.PageSet()->SetCurrentPage(&shown);
            dialog.closeDialog(0);
        }));
    }
    menu.AddFunc("Rename page",
        onPage([at](CDlg_pages_list& dialog, CDisplayView& renamed) { dialog.RenamePage(at, renamed); }));
    // Makes the action for one step up (-1) or down (+1). Of pages A, B and C, A is offered only
    // "Move Down", B both and C only "Move Up"; a single page gets neither.
    const auto move = [onPage](int offset) {
        return onPage([offset](CDlg_pages_list& dialog, CDisplayView& moved) {
            moved.PageSet()->MovePage(&moved, offset);
            dialog.rebuildRows();
        });
    };
    if (pageSet.Pages().front().get() != &page)
        menu.AddFunc("Move Up", move(-1));
    if (pageSet.Pages().back().get() != &page)
        menu.AddFunc("Move Down", move(+1));
    menu.AddFunc("Save Page As...",
        onPage([at](CDlg_pages_list& dialog, CDisplayView& saved) { dialog.ExportPage(at, saved); }));
    menu.AddFunc("Add Duplicate Page", onPage([at](CDlg_pages_list& dialog, CDisplayView& copied) {
        if (RoomForPage(at, *copied.PageSet()))
            dialog.DuplicatePage(at, copied);
    }));
    menu.AddFunc("Delete page", Appearance::kCaution, onPage([](CDlg_pages_list& dialog, CDisplayView& deleted) {
        deleted.PageSet()->RemovePage(&deleted);
        dialog.rebuildRows();
    }));
}

// Settings can exist without a live item. Selecting, the item's own edit entries and changing its
// data need the live item; layer, lock and delete work from the settings alone.
void CDlg_pages_list::AddItemEntries(
    CMenuTree& menu, CDisplayView& page, CDisplayView::CItemSettings& settings, VT_HWND at)
{
    const QPointer<CDlg_pages_list> self(this);
    const auto onItem = [self, target = settings.Serial()](
                            std::function<void(CDlg_pages_list&, CDisplayView&, CDisplayView::CItemSettings&)> action) {
        return [self, target, action = std::move(action)] {
            CDisplayView* owner = nullptr;
            if (CDisplayView::CItemSettings* still = self ? self->ItemOf(target, owner) : nullptr)
                action(*self, *owner, *still);
        };
    };
    if (CDisplayView::CItem* live = page.Arrangement().FindItem(settings)) {
        menu.AddFunc("Select item on page",
            onItem([](CDlg_pages_list& dialog, CDisplayView& owner, CDisplayView::CItemSettings& chosen) {
                // Looked up once more, since the live item may have gone while the menu was open
                // even though its settings are still there.
                if (CDisplayView::CItem* still = owner.Arrangement().FindItem(chosen)) {
                    owner.SelectItem(still);
                    dialog.closeDialog(0);
                }
            }));
        live->addEditMenus(menu, at);
        menu.AddFunc("Change Data",
            onItem([at](CDlg_pages_list& dialog, CDisplayView& owner, CDisplayView::CItemSettings& replaced) {
                const QPointer<CDlg_pages_list> changed(&dialog);
                if (CDisplayView::CItem* still = owner.Arrangement().FindItem(replaced)) {
                    // The choice is made after this action returns, so the rebuild is asked for
                    // from the callback, through the guarded pointer.
                    owner.ShowChangeDataMenu(*still, at, [changed] {
                        if (changed)
                            changed->RebuildLater();
                    });
                }
            }));
    }
    // One entry for each layer, both ends included, with the item's present layer marked as
    // current.
    for (int layer = CDisplayView::CItemSettings::kMinLayer; layer <= CDisplayView::CItemSettings::kMaxLayer; ++layer) {
        menu.AddFunc(FormatString("Change layer:%d", layer),
            layer == settings.layer ? Appearance::kCurrent : Appearance::kPlain,
            onItem([layer](CDlg_pages_list& dialog, CDisplayView& owner, CDisplayView::CItemSettings& moved) {
                // A live item changes layer through the arrangement, which is given the item
                // itself; without one, writing the setting is enough.
                if (CDisplayView::CItem* live = owner.Arrangement().FindItem(moved))
                    owner.Arrangement().SetItemLayer(*live, layer);
                else
                    moved.layer = layer;
                owner.MarkModified();
                dialog.RebuildLater();
            }));
    }
    // The text is picked when the menu is built, while the action flips whatever value it finds
    // when it runs.
    menu.AddFunc(settings.locked ? "Unlock" : "Lock",
        onItem([](CDlg_pages_list& dialog, CDisplayView& owner, CDisplayView::CItemSettings& toggled) {
            toggled.locked = !toggled.locked;
            owner.MarkModified();
            dialog.rebuildRows();
        }));
    menu.AddFunc("Delete item", Appearance::kCaution,
        onItem([](CDlg_pages_list& dialog, CDisplayView& owner, CDisplayView::CItemSettings& removed) {
            // Do not use the settings reference after this call; the page stays, so it can still
            // be marked modified.
            owner.Arrangement().RemoveItemBySettings(removed);
            owner.MarkModified();
            dialog.rebuildRows();
        }));
}

void CDlg_pages_list::AddLayoutEntries(CMenuTree& menu, VT_HWND at)
{
    const QPointer<CDlg_pages_list> self(this);
    menu.AddFunc("Save Layout as...", [self, at] {
        ShowSaveFileDialog(at, kLayoutMimeType, "layout.pstf", [self, at](const std::string& path) {
            if (self && !path.empty())
                ReportWrite(at, self->m_arrangementSet->SaveToFile(path));
        });
    });
    menu.AddFunc("Load Layout...", [self, at] {
        ShowOpenFileDialog(at, kLayoutMimeType, "pstf", [self, at](const std::string& path) {
            if (!self || path.empty())
                return;
            // Reload returns nothing, so the outcome is carried out through this local. Capturing
            // by reference works because Reload calls the function before it returns.
            bool loaded = false;
            self->Reload([&](double width, double height) {
                return loaded = self->m_arrangementSet->LoadLayout(path, width, height);
            });
            if (!loaded)
                MessageBoxInfo(at, kReadError, kLayoutReadFailed);
        });
    });
    menu.AddFunc("Revert to Saved Layout", [self, at] {
        if (!self)
            return;
        // Has to come before Reload, which replaces the layout the set holds now.
        self->m_arrangementSet->SaveCurrentSignature();
        bool reverted = false;
        self->Reload([&](double width, double height) {
            return reverted = self->m_arrangementSet->RevertToSaved(width, height);
        });
        if (!reverted)
            MessageBoxInfo(at, kReadError, kLayoutReadFailed);
    });
    menu.AddFunc("Restore Default Layout", [self] {
        if (self) {
            self->m_arrangementSet->SaveCurrentSignature();
            self->Reload([&](double width, double height) {
                return self->m_arrangementSet->RestoreDefaultLayout(width, height);
            });
        }
    });
}

// Measures the current page's grid as a whole. Both results are set in either case, to 0 when
// there is no current screen.
void CDlg_pages_list::ShownPageSize(double& width, double& height) const
{
    width = 0.0;
    height = 0.0;
    if (CDisplayViewPageSet* pageSet = m_arrangementSet->CurrentPageSet()) {
        const CDisplayView::CItemArrangement& arrangement = pageSet->GetCurrentPage()->Arrangement();
        width = arrangement.TotalWidth();
        height = arrangement.TotalHeight();
    }
}

// Common frame for loading, reverting and restoring a layout. The size is taken first because the
// reload may replace the page it is measured on. The result of reload is not looked at:
// onLayoutReloaded runs and the tree is refilled after a failure too, so a caller wanting to
// report one must note it itself.
void CDlg_pages_list::Reload(const std::function<bool(double width, double height)>& reload)
{
    double width = 0.0;
    double height = 0.0;
    ShownPageSize(width, height);
    reload(width, height);
    if (onLayoutReloaded)
        onLayoutReloaded();
    rebuildRows();
}

// Pages.

void CDlg_pages_list::RenamePage(VT_HWND at, CDisplayView& page)
{
    const QPointer<CDlg_pages_list> self(this);
    // A copy of the title offered for editing. If the dialog returns the same text, nothing is
    // stored and the page is not marked modified.
    const std::string opened = page.GetTitle();
    CreateDialog<CDlg_Rename>(at, [&](CDlg_Rename& dialog) {
        dialog.message = QStringLiteral("Give this page a new name");
        dialog.name = QString::fromStdString(opened);
        dialog.onDone = [self, target = page.Serial(), opened](const std::string& name) {
            CDisplayView* renamed = self ? self->PageOf(target) : nullptr;
            if (!renamed || name == opened)
                return;
            renamed->name = name;
            renamed->MarkModified();
            self->RebuildLater();
        };
    });
}

void CDlg_pages_list::ExportPage(VT_HWND at, CDisplayView& page)
{
    const QPointer<CDlg_pages_list> self(this);
    ShowSaveFileDialog(at, kPageMimeType, SuggestedFileName(page.GetTitle()) + ".dvpage",
        [self, target = page.Serial(), at](const std::string& path) {
            // The page is written as it stands when the path arrives, not as it was when the
            // chooser opened.
            CDisplayView* saved = self ? self->PageOf(target) : nullptr;
            if (saved && !path.empty())
                ReportWrite(at, saved->SavePath(path, {}, CDisplayView::kPageFileTypeId));
        });
}

void CDlg_pages_list::ImportPage(VT_HWND at, CDisplayViewPageSet& pageSet, const std::string& path)
{
    // Read into a page that is not yet in the screen, so a failed read leaves the screen as it
    // was. The type id must be the one ExportPage writes.
    auto read = std::make_unique<CDisplayView>(&pageSet);
    if (!read->LoadPath(path, {}, CDisplayView::kPageFileTypeId)) {
        MessageBoxInfo(at, kReadError, "Reading the .dvpage file failed");
        return;
    }
    if (!RoomForPage(at, pageSet))
        return;
    // Ownership passes to the screen and read is empty afterwards; go on with the returned
    // pointer.
    CDisplayView* page = pageSet.AppendPage(std::move(read));
    // The page is already in the screen with the grid from the file, and keeps it unless the user
    // agrees. On agreement it is fitted to the size its screen has at that moment.
    if (page->NeedsRegrid()) {
        const QPointer<CDlg_pages_list> self(this);
        MessageBoxYes(at, "Adjust Page Grid",
            "The page grid does not match the screen size.\n\nDo you want to adjust the grid?",
            [self, target = page->Serial()] {
                if (CDisplayView* still = self ? self->PageOf(target) : nullptr) {
                    still->Arrangement().Regrid(still->PageSet()->width, still->PageSet()->height);
                    self->RebuildLater();
                }
            });
    }
    // Does not wait for the answer; a regrid queues a rebuild of its own.
    RebuildLater();
}

// Copies by saving to a temporary file and loading that into a new page, so the copy holds what
// the page format stores. The caller has to check for room first.
void CDlg_pages_list::DuplicatePage(VT_HWND at, CDisplayView& page)
{
    const std::string temporary = MakeTempFileName("pagedup.tmp");
    auto copy = std::make_unique<CDisplayView>(page.PageSet());
    // Loading is tried only after a successful save, and both calls must pass the same type id.
    const bool copied = page.SavePath(temporary, {}, 0) && copy->LoadPath(temporary, {}, 0);
    // Comes before the test, so the temporary file is removed after a failure as well.
    std::remove(temporary.c_str());
    if (!copied) {
        MessageBoxInfo(at, kWriteError, kWriteFailed);
        return;
    }
    // Built from the displayed title: "Chart" gives "Chart (copy)". The copy goes in right behind
    // the original.
    copy->name = page.GetTitle() + " (copy)";
    page.PageSet()->InsertPageAfter(&page, std::move(copy));
    page.MarkModified();
    rebuildRows();
}

// Screens.

void CDlg_pages_list::ExportScreen(VT_HWND at, CDisplayViewPageSet& pageSet)
{
    const QPointer<CDlg_pages_list> self(this);
    ShowSaveFileDialog(at, kLayoutMimeType, SuggestedFileName(pageSet.GetName()) + ".pstf",
        [self, target = pageSet.Serial(), at](const std::string& path) {
            CDisplayViewPageSet* still = self ? self->ScreenOf(target) : nullptr;
            // A layout file holding this one screen, which ImportScreens can read back.
            if (still && !path.empty())
                ReportWrite(at, CDisplayViewArrangementSet::SavePageSetsToFile(path, { still }));
        });
}

void CDlg_pages_list::ImportScreens(VT_HWND at, const std::string& path)
{
    // Read into a set of its own, so a bad file changes nothing in the real one.
    CDisplayViewArrangementSet read;
    if (!read.ReadFromFile(path)) {
        MessageBoxInfo(at, kReadError, kLayoutReadFailed);
        return;
    }
    // All or none: a file of 3 screens adds nothing when there is room for 2. The count has to be
    // read before TakePageSets moves the screens out.
    if (!RoomForScreens(at, read.PageSets().size()))
        return;
    std::vector<std::unique_ptr<CDisplayViewPageSet>> screens = read.TakePageSets();
    for (const auto& screen : screens)
        screen->MarkModified();
    m_arrangementSet->AdoptPageSets(screens);
    m_arrangementSet->MarkModified();
    RebuildLater();
}

// Copies the screen through a temporary layout file, adds the copy, gives it the size now shown
// and offers to regrid it if that differs from the original's. The caller checks for room.
void CDlg_pages_list::DuplicateScreen(VT_HWND at, CDisplayViewPageSet& pageSet)
{
    m_arrangementSet->SaveCurrentSignature();
    const std::string temporary = MakeTempFileName("screendup.tmp");
    CDisplayViewArrangementSet read;
    const bool copied
        = CDisplayViewArrangementSet::SavePageSetsToFile(temporary, { &pageSet }) && read.ReadFromFile(temporary);
    std::remove(temporary.c_str());
    // Exactly one screen must come back, because front is used below without a further check.
    if (!copied || read.PageSets().size() != 1) {
        MessageBoxInfo(at, kWriteError, kWriteFailed);
        return;
    }
    std::vector<std::unique_ptr<CDisplayViewPageSet>> screens = read.TakePageSets();
    // Stays valid after the adoption below: moving a unique_ptr hands over the object without
    // relocating it.
    CDisplayViewPageSet* copy = screens.front().get();
    copy->MarkModified();
    // An unnamed screen gives a copy whose name is left as read; "Harbour" gives "Harbour (copy)".
    if (!pageSet.name.empty())
        copy->name = pageSet.GetName() + " (copy)";
    m_arrangementSet->AdoptPageSets(screens);
    m_arrangementSet->MarkModified();

    double width = 0.0;
    double height = 0.0;
    ShownPageSize(width, height);
    // Fractions are cut off before scaling, so 1023.8 is converted as 1023.
    const std::int64_t unitsWide = m_arrangementSet->ToScaledUnits(std::trunc(width));
    const std::int64_t unitsHigh = m_arrangementSet->ToScaledUnits(std::trunc(height));
    // Without a current screen the measured size is 0 and the copy keeps the size it was read
    // with. The test also keeps zero and negative values away from the unsigned casts.
    if (unitsWide > 0 && unitsHigh > 0) {
        copy->width = static_cast<std::uint32_t>(unitsWide);
        copy->height = static_cast<std::uint32_t>(unitsHigh);
    }
    // The copied pages still have the original's grid, so a difference in either direction raises
    // the question. If the user declines, the copy keeps its new size with the old grid.
    if (copy->width != pageSet.width || copy->height != pageSet.height) {
        const QPointer<CDlg_pages_list> self(this);
        MessageBoxYes(at, "Adjust Page Grid",
            "The page grid does not match the current screen size.\n\nDo you want to adjust the grid?",
            [self, target = copy->Serial()] {
                if (CDisplayViewPageSet* still = self ? self->ScreenOf(target) : nullptr) {
                    still->RegridAll();
                    self->RebuildLater();
                }
            });
    }
    // Runs at once, without waiting for the answer, and concerns the current screen's page, which
    // need not belong to the copy.
    RefitCurrentPage();
    RebuildLater();
}

// Has the current page of the current screen lay itself out again as after a window resize; does
// nothing when there is no current screen.
void CDlg_pages_list::RefitCurrentPage()
{
    if (CDisplayViewPageSet* current = m_arrangementSet->CurrentPageSet())
        current->GetCurrentPage()->OnWindowResized(true);
}
