#pragma once

#include "app/dialogs/CreateDialog.h"
#include "overlays/base/ObjectEditor.h"

#include <functional>

// Makes the edit dialog T the editor of the objects O (CObjectEditor): the
// dialog grows at the window's point, is initialised with the object and
// the template flag, and calls the completion when it closes.
template <class T, class O> void InstallEditDialog()
{
    CObjectEditor<O>::Install([](O& object, VT_HWND where, const std::function<void(int)>& done, bool isTemplate) {
        CreateDialog<T>(where, [&](T& dialog) {
            dialog.Initialise(object, isTemplate);
            dialog.done = done;
        });
    });
}
