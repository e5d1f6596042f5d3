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
        if (table[row].appearance != Appearance::kHidden)
            AddItem(new CActionSheetItemVoid(table[row].text, table[row].appearance, table[row].function, context));
    }
}

CActionSheetFunc* CActionSheetMenu::AddFunc(const std::string& path, int appearanceCode, std::function<void()> action)
{
    return static_cast<CActionSheetFunc*>(AddItem(new CActionSheetFunc(path, appearanceCode, std::move(action))));
}

CActionSheetFunc* CActionSheetMenu::AddFunc(const std::string& path, std::function<void()> action)
{
    return AddFunc(path, Appearance::kPlain, std::move(action));
}

CActionSheetItem* CActionSheetMenu::AddItem(CActionSheetItem* item)
{
    if (item->appearance == Appearance::kHidden) {
        delete item;
        return nullptr;
    }
    root.AddByPath(item, separator);
    item->data = this;
    return item;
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

void ShowMenuPopup(std::unique_ptr<CMenuTree> menu, VT_HWND window)
{
    if (menu && PopupHandler())
        PopupHandler()(std::move(menu), window);
}
