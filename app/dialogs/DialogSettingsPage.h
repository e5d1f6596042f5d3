#pragma once

#include "app/dialogs/CreateDialog.h"
#include "core/settings/GlobalSettingsType.h"

#include <string>
#include <utility>

// A settings page whose one action is the dialog T: no menu entries of its
// own, so the main menu lists it by its title, and choosing it opens the
// dialog at the window with nothing to initialise.
template <class T> class DialogSettingsPage final : public CGlobalSettingsType {
public:
    DialogSettingsPage(std::string title, int number)
        : CGlobalSettingsType(std::move(title), number)
    { }

    void showDialog(VT_HWND window) override { CreateDialog<T>(window, {}); }
};
