#pragma once

#include <string>

class CVTDialog;
class QQuickWindow;

// Where the user left each dialog, one file per dialog name and window size
// (the window's width and height divided by 32), in the data folder's
// "dialogpos" folder: "C <x> <y>", the centre of a fixed-size box, or
// "P <x> <y> <width> <height>", a variable-size box, in whole units of the
// frame's safe area. A file that is missing, of the other frame's kind,
// unreadable, or holds a number that is not finite or a size not above 0,
// is ignored: the dialog opens centred.

// The placement file of the dialog name in a window of the size, e.g.
// "<data>/dialogpos/MessageBox2018" for 1024 x 768.
std::string PlacementPath(const std::string& dialogName, int windowWidth, int windowHeight);

// Places the frame from the dialog's placement file for the window, kept
// inside the safe area, and starts its opening. Nothing without a frame
// ("dlgVariableSize" or "dlgFixedSize") holding a "safeArea".
void PlaceOnOpen(CVTDialog& dialog, QQuickWindow* window);

// Writes the box's place (and, in a variable frame, size) into the
// dialog's placement file for its window, through a temporary file.
// Nothing without a frame, its "safeArea" and that one's "dlgbox".
void SavePlacement(CVTDialog& dialog);
