#pragma once

#include <functional>

// The number of dialogs open in the whole program. Every dialog counts
// itself in when it is created and out when it goes; the count lives here,
// outside the main window's model, so that it counts before that exists.
// User-interface thread only. A close while none is open is a caller's
// fault: it is ignored with a warning, so that the count never goes below 0
// and the next dialog still counts as open.

// Each returns the count before the change.
int NoteDialogOpened();
int NoteDialogClosed();

// True while the count is above 0.
bool IsDialogOpen();

// Called with true when the first dialog opens (before it is counted) and
// with false when the last one has gone (once it is uncounted). Installed
// by the main window's model.
using DialogsOpenHandler = std::function<void(bool anyOpen)>;

void SetDialogsOpenHandler(DialogsOpenHandler handler);
