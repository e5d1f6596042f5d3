#pragma once

#include "shell/ActionSheetItem.h"
#include "shell/OwnerLife.h"
#include "shell/TreeViewNode.h"
#include "shell/VtHwnd.h"

#include <functional>
#include <memory>
#include <string>

// A menu of action-sheet entries under one root. Entries are added under the
// path written in their text; a menu with a title starts with a disabled
// title entry. The menu owns its entries. Its close callback runs once: when
// the pop-up showing it closes, or when the menu is dropped unshown. A menu
// made for an owner (a view, a page, an item, a dialog) dies with it: once
// the owner went, choosing an entry does nothing and the close callback does
// not run.
class CActionSheetMenu {
public:
    // One row of a static menu table; rows with appearance 4 are skipped.
    struct Entry {
        const char* text;
        CActionSheetItemVoid::Function function;
        int appearance;
    };

    CActionSheetMenu(const std::string& menuTitle, void* menuContext, const Entry* table = nullptr, int rowCount = 0);
    virtual ~CActionSheetMenu();

    CActionSheetMenu(const CActionSheetMenu&) = delete;
    CActionSheetMenu& operator=(const CActionSheetMenu&) = delete;

    // Adds an entry running the action; an entry of appearance 4 (hidden)
    // is not added and null is returned.
    CActionSheetFunc* AddFunc(const std::string& path, int appearanceCode, std::function<void()> action);
    CActionSheetFunc* AddFunc(const std::string& path, std::function<void()> action);

    // Adds an entry calling the function with the context, or with the
    // menu's own context when none is given; a hidden entry is not added and
    // null is returned.
    CActionSheetItemVoid* AddVoid(const std::string& path, CActionSheetItemVoid::Function function, int appearanceCode,
        void* functionContext = nullptr);

    // Adds an entry made by the caller and takes it over; a hidden entry is
    // deleted and null returned.
    CActionSheetItem* AddItem(CActionSheetItem* item);

    // Gives the submenu at the ':'-separated path its icon; nothing when
    // there is no such submenu.
    void SetIconForPath(const std::string& path, const std::string& iconUrl);

    // Runs the close callback unless it already ran or the owner went.
    void RunCloseCallback();

    // The owner whose life the entries share; none by default.
    LifeWatch owner;

    // Run once when the pop-up showing this menu closes.
    std::function<void()> closeCallback;
    // ':' in a menu tree; 0 keeps entry texts whole.
    char separator = 0;
    std::string title;
    void* context = nullptr;
    TreeViewNode root;
};

// A menu whose entry texts are ':'-separated paths of submenus.
class CMenuTree : public CActionSheetMenu {
public:
    // The base of entries that act on the object a menu tree is about.
    class CItem : public CActionSheetItem {
    public:
        using CActionSheetItem::CActionSheetItem;
    };

    CMenuTree(const std::string& menuTitle, void* menuContext);

    // Shows the menu as a pop-up at the window's point (the point (0, 0):
    // at the mouse cursor, or the item's centre after touch) through the
    // handler the application shell installs, which takes the menu over;
    // returns at once. A menu without entries, or shown without a handler,
    // is dropped unshown.
    static void ShowPopup(std::unique_ptr<CActionSheetMenu> menu, VT_HWND window);
};

using MenuPopupHandler = std::function<void(std::unique_ptr<CActionSheetMenu> menu, VT_HWND window)>;
void SetMenuPopupHandler(MenuPopupHandler handler);
