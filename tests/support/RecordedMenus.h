#pragma once

// Menus recorded instead of shown: the pop-up handler of CMenuTree, which
// every menu goes through, installed while the recorder lives.

#include "shell/ActionSheetMenu.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::test {

class RecordedMenus {
public:
    RecordedMenus()
    {
        SetMenuPopupHandler([this](std::unique_ptr<CActionSheetMenu> menu, VT_HWND window) {
            menus.push_back(std::move(menu));
            windows.push_back(window);
        });
    }
    ~RecordedMenus() { SetMenuPopupHandler(nullptr); }

    RecordedMenus(const RecordedMenus&) = delete;
    RecordedMenus& operator=(const RecordedMenus&) = delete;

    // The entry at the ':'-separated path of texts in the last menu; null
    // when there is none.
    CActionSheetItem* Entry(const std::string& path) const
    {
        TreeViewNode* node = menus.empty() ? nullptr : &menus.back()->root;
        for (std::size_t start = 0; node && start <= path.size();) {
            const std::size_t end = std::min(path.find(':', start), path.size());
            const std::string text = path.substr(start, end - start);
            TreeViewNode* parent = node;
            node = nullptr;
            for (TreeViewNode* child : parent->children) {
                if (child->text == text) {
                    node = child;
                    break;
                }
            }
            start = end + 1;
        }
        return dynamic_cast<CActionSheetItem*>(node);
    }

    std::vector<std::unique_ptr<CActionSheetMenu>> menus;
    std::vector<VT_HWND> windows;
};

} // namespace ostrel::test
