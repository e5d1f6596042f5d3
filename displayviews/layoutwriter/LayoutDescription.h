#pragma once

#include <iosfwd>
#include <string>

class CDisplayViewArrangementSet;

// A page layout written as text, one statement a line; '#' starts a
// comment and blank lines are skipped:
//
//   screen WIDTH HEIGHT [NAME]   a page set of WIDTH x HEIGHT hundredths of an inch
//   page [NAME]                  a page of the last screen, gridded for its size
//   item TYPE ROW COLUMN HEIGHT WIDTH LAYER
//                                an item of a registered kind on the last page,
//                                in cells of its grid, layer 1 to 9
//
// Adds the screens to the arrangement set. False, with a message naming the
// line, on a statement it does not know, a number it cannot read, a type id
// no kind registered, or an item that does not fit its page's grid.
bool ReadLayoutDescription(std::istream& in, CDisplayViewArrangementSet& arrangementSet, std::string& error);
