#pragma once

#include "app/dialogs/VTDialog.h"
#include "core/serialization/TreeOutline.h"
#include "displayviews/DisplayView.h"
#include "shell/VtHwnd.h"

#include <QModelIndex>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <string>

class CDisplayViewArrangementSet;
class CDisplayViewPageSet;
class CMenuTree;
class CTreeModel;
class TreeViewNode;

// The pages list, "qrc:/dlg_pages_list.qml": every screen (page set) of the
// layout with its pages, their layers and the items on each layer, as one
// tree. A right click or long press on a row opens its menu; the menu
// button opens the layout menu. Every change is made at once on the live
// layout, and the rows are built afresh after it. Rows, menus and questions
// keep the screens, pages and items they act on by serial and find them
// again in the layout when they run (loading a layout replaces them all);
// menus end with the list.
//
// Screens and pages are exchanged as files: a page as ".dvpage" (one page
// record with CDisplayView::kPageFileTypeId), a screen or the whole layout
// as ".pstf" (the page layout file).
class CDlg_pages_list : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr const char* kUrl = "qrc:/dlg_pages_list.qml";
    static constexpr const char* kTooManyScreens = "A layout holds at most 25 screens";
    static constexpr const char* kTooManyPages = "A screen holds at most 100 pages";

    // Row kinds.
    enum RowKind { kScreenRow = 0, kPageRow = 1, kLayerRow = 2, kItemRow = 3 };

    explicit CDlg_pages_list(QQuickItem* parent = nullptr);
    ~CDlg_pages_list() override;

    // Opens the list over the window for the layout; `done` runs when it
    // closes, whatever the result. Null when it cannot be made.
    static CDlg_pages_list* showPagesDialog(
        VT_HWND owner, CDisplayViewArrangementSet& arrangementSet, std::function<void()> done);

    CTreeModel* Model() const { return m_model; }

    // Run after the layout was loaded, reverted or restored: the opener
    // shows the current page again.
    std::function<void()> onLayoutReloaded;

    // Fills the tree afresh from the layout.
    void rebuildRows();

    // False, after telling the user, when the screen is full; for every
    // page that joins one.
    static bool RoomForPage(VT_HWND at, const CDisplayViewPageSet& pageSet);

public slots:
    // Shows the menu of the row at the index.
    void itemSelected(const QModelIndex& index, QObject* item);
    // Shows the layout menu at the button.
    void menuButtonClicked(QQuickItem* btn);

protected:
    void OnClose(int code) override;

private:
    void Init(CDisplayViewArrangementSet& arrangementSet, std::function<void()> done);
    void AddPageRows(TreeViewNode& screenRow, CDisplayViewPageSet& pageSet, CDisplayView& page, bool current);
    // The rows are built again once the running menu action has returned.
    void RebuildLater();
    // The current page reacts to its window size again (a screen changed).
    void RefitCurrentPage();

    void AddScreenEntries(CMenuTree& menu, CDisplayViewPageSet& pageSet, VT_HWND at);
    void AddPageEntries(CMenuTree& menu, CDisplayView& page, VT_HWND at);
    void AddItemEntries(CMenuTree& menu, CDisplayView& page, CDisplayView::CItemSettings& settings, VT_HWND at);
    void AddLayoutEntries(CMenuTree& menu, VT_HWND at);

    // The screen, page or item of the serial while it is in the layout; else
    // null. An item's page comes with it.
    CDisplayViewPageSet* ScreenOf(std::uint64_t serial) const;
    CDisplayView* PageOf(std::uint64_t serial) const;
    CDisplayView::CItemSettings* ItemOf(std::uint64_t serial, CDisplayView*& page) const;

    // False, after telling the user, when the layout is full.
    bool RoomForScreens(VT_HWND at, std::size_t added) const;

    void RenamePage(VT_HWND at, CDisplayView& page);
    void ExportPage(VT_HWND at, CDisplayView& page);
    void ImportPage(VT_HWND at, CDisplayViewPageSet& pageSet, const std::string& path);
    void DuplicatePage(VT_HWND at, CDisplayView& page);
    void ExportScreen(VT_HWND at, CDisplayViewPageSet& pageSet);
    void ImportScreens(VT_HWND at, const std::string& path);
    void DuplicateScreen(VT_HWND at, CDisplayViewPageSet& pageSet);
    // Reloads the layout with `reload` for the window's size, shows the
    // current page again and builds the rows at once, so that no row or
    // menu of the old layout acts.
    void Reload(const std::function<bool(double width, double height)>& reload);
    // The pixel size the current page was last laid out for.
    void ShownPageSize(double& width, double& height) const;

    CDisplayViewArrangementSet* m_arrangementSet = nullptr;
    CTreeModel* m_model = nullptr;
    std::function<void()> m_done;
    TreeOutlineNode m_outline;
};
