#pragma once

#include "displayviews/DisplayWindow.h"

// The window of a profile item, made by the display window factory. It
// shows the item's cursor, label and menu button, reading them from the
// item; the item tells it when they change.
class IProfileWindow : public virtual CDisplayView::IWindow {
public:
    // The item started or stopped taking presses (it has profiles or none).
    virtual void InteractiveChanged() = 0;
    // The menu button was shown or hidden.
    virtual void MenuChanged() = 0;
    // The cursor moved.
    virtual void CursorMoved() = 0;
    // The cursor's label changed.
    virtual void LabelChanged() = 0;
};
