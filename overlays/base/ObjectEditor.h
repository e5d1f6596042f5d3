#pragma once

#include "shell/VtHwnd.h"

#include <functional>

// The edit dialog of a kind of user object (a mark, a route, a track),
// which the application installs at start-up: the overlays cannot show
// dialogs themselves. Open calls it with the object, the window and point
// the dialog grows from, the completion (given the close code: 0 accepted,
// 1 rejected, 2 View) and whether the object is a template for new ones;
// without an editor nothing opens and the completion is never called.
template <class T> class CObjectEditor {
public:
    using Done = std::function<void(int code)>;
    using Editor = std::function<void(T& object, VT_HWND where, const Done& done, bool isTemplate)>;

    static void Install(Editor editor) { Stored() = std::move(editor); }
    static bool IsInstalled() { return static_cast<bool>(Stored()); }

    static void Open(T& object, VT_HWND where, const Done& done, bool isTemplate)
    {
        if (Stored())
            Stored()(object, where, done, isTemplate);
    }

private:
    static Editor& Stored()
    {
        static Editor editor;
        return editor;
    }
};
