#pragma once

#include "app/dialogs/VTDialog.h"
#include "core/channels/Listener.h"
#include "core/geo/LocalFrame.h"
#include "core/serialization/TreeOutline.h"
#include "core/sync/SyncableDestroyed.h"
#include "overlays/list/OverlayCategories.h"
#include "shell/VtHwnd.h"

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class CMenuTree;
class CTreeModel;
struct CBounds;
class TreeViewNode;

// The overlay list, "qrc:/dlg_overlay_list.qml": every mark, route and track
// in one tree of categories, to search, show or hide, view, edit, file into
// categories, sort, lock, import, export and delete. The tree is rebuilt
// from the managers after every change made through it and after every
// search keystroke, so rows never outlive a rebuild: menus and questions
// keep the objects they act on by serial (found again, still listed, when
// they run) and categories by path; they end with the list. An object destroyed while the list shows it (the
// purge of tombstones and disposable tracks at a save, a cloud sync's
// clean-up) leaves its row acting on nothing until the rebuild it queues.
// The expanded categories are kept in the data folder's "overlay_cats.entf"
// from one opening to the next.
class CDlg_overlay_list : public CVTDialog, public Listener<SyncableDestroyed> {
    Q_OBJECT
    QML_ELEMENT

public:
    // Counts over the objects of a row menu.
    struct ScopeCounts {
        int locked = 0;
        int unlocked = 0;
        int doNotSync = 0;
        int syncable = 0;
        int visible = 0;
        int hidden = 0;
    };

    static constexpr const char* kUrl = "qrc:/dlg_overlay_list.qml";

    // The settings section "CDlg_overlay_list": the sort mode
    // (OverlaySortMode, "sort_mode") and whether it is reversed
    // ("reverse_sort"); shared by every overlay list.
    class Persistant;
    static int SortMode();
    static bool ReverseSort();

    explicit CDlg_overlay_list(QQuickItem* parent = nullptr);
    ~CDlg_overlay_list() override;

    // Finds the tree model, measures from the middle of the view box (the
    // chart view's, else around the own ship; none when empty), reads the
    // expanded categories and fills the tree.
    void init(const CBounds& viewBox);

    // The tree; null before init.
    CTreeModel* Model() const { return m_model; }
    const ExtraCategories& Extras() const { return m_extras; }
    static std::string OutlinePath();

    // Fills the tree afresh from the managers, the search and the extra
    // categories.
    void rebuildTree();

public slots:
    void itemSelected(const QModelIndex& index, QObject* item);
    void itemDoubleClicked(const QModelIndex& index, QObject* item);
    void onRightClickedItem(const QModelIndex& index, QObject* item);
    void onClickedCheckbox(const QModelIndex& index);
    void menuButtonClicked(QQuickItem* btn);
    void onSearchChanged(const QString& search);

protected:
    void OnClose(int code) override;

private:
    // What a row menu acts on, kept when the menu is built.
    struct Scope {
        std::vector<std::uint64_t> objects; // serials
        ScopeCounts counts; // of the objects then
        bool category = false;
        std::string parentPath; // of a category row
        std::string text; // of a category row
        std::string Path() const { return JoinCategoryPath(parentPath, text); }
    };

    void OnUpdate(SyncableDestroyed& gone) override;
    void AddObjectRow(CSyncable& object, const char* defaultRow);
    // The object of an object row while it lives; null for a category row.
    CSyncable* RowObject(const TreeViewNode& row) const;
    // The objects of a row's actions: the selection for a selected object
    // row, the object alone for another, everything below a category row.
    std::vector<CSyncable*> ObjectsInScope(TreeViewNode* row) const;
    Scope ScopeOf(TreeViewNode* row) const;
    void AddRowEntries(CMenuTree& menu, const Scope& scope, VT_HWND at);
    void AddCategoryEntries(CMenuTree& menu, const Scope& scope, VT_HWND at);
    void AddSortEntry(CMenuTree& menu, const std::string& text, int mode);
    void SetSortMode(int mode);
    void OpenProperties(VT_HWND at, CSyncable& object);
    // Gives the objects still listed the category and announces them.
    void FileObjects(const std::vector<std::uint64_t>& objects, const std::string& path);
    // Announces the objects a category operation changed, rebuilds and
    // opens the destination.
    void CategoriesChanged(const std::vector<CSyncable*>& changed, const std::string& shown);
    void AskName(
        VT_HWND at, const QString& title, const std::string& initial, std::function<void(const std::string&)> named);
    // The category picker for moving the row of the scope: chosen gets the
    // path.
    void SelectCategory(VT_HWND at, const Scope& scope, const std::function<void(const std::string&)>& chosen);
    void DeleteObjects(const std::vector<std::uint64_t>& objects);
    // The GPX files the user chooses, each object into the category when
    // one is given, else as the file says.
    void Import(VT_HWND at, const std::optional<std::string>& category);
    void SetVisibility(const std::vector<std::uint64_t>& objects, bool visible);

    CTreeModel* m_model = nullptr;
    CLocalFrame m_reference;
    CSyncable* m_current = nullptr;
    // The objects of the rows, until they are destroyed.
    std::unordered_set<const CSyncable*> m_listed;
    bool m_rebuildQueued = false;
    QPersistentModelIndex m_anchor;
    bool m_multiSelect = false;
    ExtraCategories m_extras;
    std::function<void(int)> m_childDone;
    std::string m_search; // upper case
    TreeOutlineNode m_outline;
};
