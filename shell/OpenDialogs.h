#pragma once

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
