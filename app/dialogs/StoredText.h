#pragma once

#include <QString>

#include <string>

// A text typed into a dialog as UTF-8, cut at a character boundary to what
// the file that keeps it stores, so that no typed text makes a file
// unsavable: marks, routes and tracks (names, notes, categories, links) in
// their object files, names and texts of pages and items in the layout.
std::string ObjectFileText(const QString& text);
std::string LayoutFileText(const QString& text);
