#pragma once

#include "shell/VtHwnd.h"

#include <string>

class CMenuTree;

// A settings page: an entry of the settings menu with a title and an
// ordering number. Pages register themselves in ascending order of number;
// a page goes before an earlier registered page of the same number.
class CGlobalSettingsType {
public:
    CGlobalSettingsType(std::string title, int number);
    virtual ~CGlobalSettingsType();

    CGlobalSettingsType(const CGlobalSettingsType&) = delete;
    CGlobalSettingsType& operator=(const CGlobalSettingsType&) = delete;

    // Adds the page's own entries under the prefix; false when the page has
    // none, so that the menu shows one entry that opens showDialog.
    virtual bool addMenu(CMenuTree* menu, const std::string& prefix, VT_HWND window);
    virtual void showDialog(VT_HWND window);

    const std::string& Title() const { return m_title; }
    int Number() const { return m_number; }

    static CGlobalSettingsType* First();
    CGlobalSettingsType* Next() const { return m_next; }

private:
    CGlobalSettingsType* m_next = nullptr;
    std::string m_title;
    int m_number;
};
