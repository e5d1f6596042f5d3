#pragma once

#include <functional>

// The main window's Done button: an edit that ends with it (the drawing of
// a route) installs the action that ends it, and the button shows while an
// action is installed. One action at a time: installing one first runs the
// one before, so that its edit ends. The application shell installs a
// handler that shows or hides the button after each change.
//
// User-interface thread only.

// Runs the pending action, then installs this one; an empty one leaves none.
void SetDoneButtonAction(std::function<void()> action);
// Runs and removes the pending action, if any; it may install the next.
void RunDoneButtonAction();
// Removes the pending action without running it.
void ClearDoneButtonAction();
bool HasDoneButtonAction();

// Called after every change of the pending action.
using DoneButtonChangedHandler = std::function<void()>;
void SetDoneButtonChangedHandler(DoneButtonChangedHandler handler);
