#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CSyncable;
class TreeViewNode;

// Categories of marks, routes and tracks. A category is no object of its
// own: each object carries its category path (levels joined by ':'), and
// the overlay list makes its category rows from those paths and from the
// extra categories the user creates while the list is open. An object with
// an empty path is listed under the default row of its kind, and counts as
// lying in that row's category.
namespace OverlayRows {
inline constexpr const char* kMarks = "Marks";
inline constexpr const char* kRoutes = "Routes";
inline constexpr const char* kTracks = "Tracks";
} // namespace OverlayRows

// An object of the overlay list and the default row of its kind.
struct ListedObject {
    CSyncable* object = nullptr;
    const char* defaultRow = nullptr;
};

// Every mark, route and track of the managers that is not deleted, with its
// default row; waypoints are part of their routes.
std::vector<ListedObject> ListedOverlayObjects();

// The path the object is listed under: its category, or its default row.
std::string ListedPath(const ListedObject& listed);

// The parent path and the level joined by ':'; the level alone when the
// parent is empty. Fitted to what the files store (FitCategoryPath).
std::string JoinCategoryPath(const std::string& parent, const std::string& level);

// Whether the path is the category or lies below it.
bool IsAtOrBelowCategory(const std::string& path, const std::string& category);

// Categories made by the user that may hold no object yet; a category
// path each, duplicates collapsed.
using ExtraCategories = std::set<std::string>;

// Renames the category `oldPath`, with every category below it, to
// `newPath` (empty: the level goes and what lies in it moves up into its
// parent), in the objects and in the extra categories. Objects whose
// listed path does not change are left alone. Returns the objects changed.
std::vector<CSyncable*> RenameCategory(const std::vector<ListedObject>& objects, ExtraCategories& extras,
    const std::string& newPath, const std::string& oldPath);

// The category operations of the overlay list's rows, each on the category
// at the parent path with the row's text; they return the objects changed.

// Gives the category another last level.
std::vector<CSyncable*> RenameCategoryRow(const std::vector<ListedObject>& objects, ExtraCategories& extras,
    const std::string& parentPath, const std::string& text, const std::string& name);
// Moves the category into the destination (empty: to the top level).
std::vector<CSyncable*> MoveCategoryRow(const std::vector<ListedObject>& objects, ExtraCategories& extras,
    const std::string& parentPath, const std::string& text, const std::string& destination);
// Removes the category's level: its objects and categories move up into
// the parent (from the top level, objects fall back to their default rows).
std::vector<CSyncable*> RemoveCategoryRow(const std::vector<ListedObject>& objects, ExtraCategories& extras,
    const std::string& parentPath, const std::string& text);

// Whether the row stands for a category rather than an object.
bool IsCategoryRow(const TreeViewNode& row);

// The categories the category picker offers for moving a row, in the
// display order of the tree below the root: every category row but the row's current
// parent, and, for a category row (its path `movedCategory`; empty for an
// object row), the row itself and what lies below it.
std::vector<std::string> CategoryPickerPaths(
    TreeViewNode& root, const std::string& parentPath, const std::string& movedCategory);

// The serials (CSyncable::Serial) of objects, for an action chosen later.
std::vector<std::uint64_t> SerialsOf(const std::vector<CSyncable*>& objects);

// The objects of the serials, in the order given, that are still listed.
std::vector<ListedObject> StillListed(const std::vector<std::uint64_t>& serials);
