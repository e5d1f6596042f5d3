/*
 * Builds menus as trees of entries and hands them to an installed pop-up handler. Table rows and
 * the Add functions meet in AddItem, which drops hidden entries, files the rest under the root by
 * separator and points their data at the menu. That pointer is why the menu must stay at one
 * address while its entries live.
 */
#include "shell/ActionSheetMenu.h"

#include <utility>

CActionSheetMenu::CActionSheetMenu(const std::string& menuTitle, void* menuContext, const Entry* table, int rowCount)
    : title(menuTitle)
    , context(menuContext)
{
    if (!title.empty()) {
        auto* titleEntry = new CActionSheetItemVoid(title, Appearance::kDisabled, nullptr, nullptr);
        titleEntry->data = this;
        root.AddByPath(titleEntry, 0);
    }
    for (int row = 0; table && row < rowCount; ++row) {
        // The separator is still 0 during this constructor, even for a derived CMenuTree, so table
        // texts are kept whole.
        if (table[row].appearance != Appearance::kHidden)
            AddItem(new CActionSheetItemVoid(table[row].text, table[row].appearance, table[row].function, context));
    }
}

CActionSheetMenu::~CActionSheetMenu()
{
    // Runs before the members are destroyed, so the callback can still use the menu's entries.
    RunCloseCallback();
}

void CActionSheetMenu::RunCloseCallback()
{
    // Emptied before the call, so neither a nested call nor the destructor can run it a second
    // time.
    auto callback = std::exchange(closeCallback, nullptr);
    if (callback && owner.Lives())
        callback();
}

CActionSheetFunc* CActionSheetMenu::AddFunc(const std::string& path, int appearanceCode, std::function<void()> action)
{
    return static_cast<CActionSheetFunc*>(AddItem(new CActionSheetFunc(path, appearanceCode, std::move(action))));
}

CActionSheetFunc* CActionSheetMenu::AddFunc(const std::string& path, std::function<void()> action)
{
    return AddFunc(path, Appearance::kPlain, std::move(action));
}

CActionSheetItemVoid* CActionSheetMenu::AddVoid(
    const std::string& path, CActionSheetItemVoid::Function function, int appearanceCode, void* functionContext)
{
    // A null context cannot be passed on as such: the menu's own takes its place.
    auto* entry = new CActionSheetItemVoid(path, appearanceCode, function, functionContext ? functionContext : context);
    return static_cast<CActionSheetItemVoid*>(AddItem(entry));
}

CActionSheetItem* CActionSheetMenu::AddItem(CActionSheetItem* item)
{
    // The item is gone after this, so callers must use the returned pointer, not the one they
    // passed.
    if (item->appearance == Appearance::kHidden) {
        delete item;
        return nullptr;
    }
    root.AddByPath(item, separator);
    item->data = this;
    return item;
}

void CActionSheetMenu::SetIconForPath(const std::string& path, const std::string& iconUrl)
{
    if (TreeViewNode* branch = root.FindByPath(path, ':'))
        branch->icon = iconUrl;
}

CMenuTree::CMenuTree(const std::string& menuTitle, void* menuContext)
    : CActionSheetMenu(menuTitle, menuContext)
{
    separator = ':';
}

namespace {

MenuPopupHandler& PopupHandler()
{
    static MenuPopupHandler handler;
    return handler;
}

} // namespace

void SetMenuPopupHandler(MenuPopupHandler handler)
{
    PopupHandler() = std::move(handler);
}

void CMenuTree::ShowPopup(std::unique_ptr<CActionSheetMenu> menu, VT_HWND window)
{
    // A menu refused here is destroyed on return, which runs its close callback if the owner
    // lives.
    if (menu && menu->root.ChildCount() > 0 && PopupHandler())
        PopupHandler()(std::move(menu), window);
}
