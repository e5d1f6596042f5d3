#pragma once

#include "shell/ActionSheetItem.h"
#include "shell/TreeViewNode.h"
#include "shell/VtHwnd.h"

#include <functional>
#include <memory>
#include <string>

// A menu of action-sheet entries under one root. Entries are added under the
// path written in their text; a menu with a title starts with a disabled
// title entry. The menu owns its entries.
class CActionSheetMenu {
public:
    // One row of a static menu table; rows with appearance 4 are skipped.
    struct Entry {
        const char* text;
        CActionSheetItemVoid::Function function;
        int appearance;
    };

    CActionSheetMenu(const std::string& menuTitle, void* menuContext, const Entry* table = nullptr, int rowCount = 0);
    virtual ~CActionSheetMenu() = default;

    CActionSheetMenu(const CActionSheetMenu&) = delete;
    CActionSheetMenu& operator=(const CActionSheetMenu&) = delete;

    // Adds an entry running the action; an entry of appearance 4 (hidden)
    // is not added and null is returned.
    CActionSheetFunc* AddFunc(const std::string& path, int appearanceCode, std::function<void()> action);
    CActionSheetFunc* AddFunc(const std::string& path, std::function<void()> action);

    // Adds an entry made by the caller and takes it over; a hidden entry is
    // deleted and null returned.
    CActionSheetItem* AddItem(CActionSheetItem* item);

    // Run when the pop-up showing this menu closes.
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
    CMenuTree(const std::string& menuTitle, void* menuContext);
};

// Shows a menu tree as a pop-up at the window's point, through the handler
// the application shell installs; the handler takes the menu over. Without
// a handler the menu is dropped unshown.
using MenuPopupHandler = std::function<void(std::unique_ptr<CMenuTree> menu, VT_HWND window)>;
void SetMenuPopupHandler(MenuPopupHandler handler);
void ShowMenuPopup(std::unique_ptr<CMenuTree> menu, VT_HWND window);
