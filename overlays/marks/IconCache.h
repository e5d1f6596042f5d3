#pragma once

#include "core/geo/PlaneGeometry.h"

#include <QPixmap>

#include <string>
#include <string_view>
#include <vector>

class QColor;

// The icons of marks, tinted in the mark's colour, made once per icon name
// and colour from the icon resources (GetColouredIconPixmap: "Flag.png"
// with its colour part "Flag_c.png"). Icons without a colour part are made
// once per name. An icon that cannot be loaded is remembered as missing and
// not loaded again. "Name", "Notes" and "None" are labels: the mark is
// drawn as a text (its name, its comment, nothing).
//
// User-interface thread only.
struct CachedIcon {
    QPixmap pixmap; // null for labels and missing icons
    PlanePoint hotspot { 0.0, 0.0 }; // logical pixels of the anchor inside the pixmap
    bool label = false;

    bool IsMissing() const { return !label && pixmap.isNull(); }
};

// The icon of the name in the colour; the entry stays valid until the
// cache is reset (IconCacheGeneration changes).
const CachedIcon& GetCachedIconPixmap(const std::string& name, const QColor& colour);

// Empties the cache, after a change of the screen's pixel ratio or of the
// icon settings.
void ResetIconCache();

// Changes with every reset, so that holders of entries know to look again.
unsigned IconCacheGeneration();

// Where an icon's anchor lies, as fractions of its width and height (x
// right, y down); the middle for a name the icon table does not know.
PlanePoint IconHotspotFraction(std::string_view name);

// The names of the icon table in its order: the pictures from "Flag" to
// "Wreck", then the labels "Name", "Notes" and "None".
std::vector<std::string> IconNames();

// An icon name brought to the table's spelling: "MOB" stays; otherwise the
// first character kept upper case and the others lower case, blanks turned
// into "_", and characters other than letters, digits and "_" dropped
// ("red flag" gives "Red_flag", "-flag" "Flag"). A normalised name stays as
// it is.
std::string NormaliseIconName(std::string_view name);
