/*
 * Handles categories purely as text paths held by the objects and by the set of extra categories.
 * Renaming, moving and removing a row each come down to an old and a new path, which
 * RenameCategory applies to both holders. The picker walks the tree rows instead, and the serial
 * functions let a selection outlive the pointers it was made from.
 */
#include "overlays/list/OverlayCategories.h"

#include "core/sync/Syncable.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "shell/TreeViewNode.h"

#include <optional>
#include <unordered_map>

namespace {

constexpr char kSeparator = ':';

// Visits each row before its children, which gives the picker the tree's display order.
void AddPickerPaths(TreeViewNode& node, const std::string& parentPath, const std::string& movedCategory,
    std::vector<std::string>& paths)
{
    for (int row = 0; row < node.ChildCount(); ++row) {
        TreeViewNode* child = node.ChildAt(row);
        if (!IsCategoryRow(*child))
            continue;
        const std::string path = child->GetPath();
        // Skipping before the recursion drops the whole subtree, so a category can't be offered a
        // place inside itself.
        if (!movedCategory.empty() && path == movedCategory)
            continue;
        // The current parent and rows without text are left out themselves, but their children are
        // still visited below.
        if (!child->text.empty() && path != parentPath)
            paths.push_back(path);
        AddPickerPaths(*child, parentPath, movedCategory, paths);
    }
}

} // namespace

// The pointers are borrowed from the managers, so the list is for immediate use; keep serials for
// anything later.
std::vector<ListedObject> ListedOverlayObjects()
{
    std::vector<ListedObject> listed;
    const CMarkManager& marks = MarkManager();
    for (const auto& mark : marks.GetMarks()) {
        if (!mark->deleted)
            listed.push_back({ mark.get(), OverlayRows::kMarks });
    }
    for (const auto& route : marks.GetRoutes()) {
        if (!route->deleted)
            listed.push_back({ route.get(), OverlayRows::kRoutes });
    }
    for (const auto& track : TrackManager().Tracks()) {
        if (!track->deleted)
            listed.push_back({ track.get(), OverlayRows::kTracks });
    }
    return listed;
}

std::string ListedPath(const ListedObject& listed)
{
    return listed.object->category.empty() ? listed.defaultRow : listed.object->category;
}

std::string JoinCategoryPath(const std::string& parent, const std::string& level)
{
    // Old and new paths both pass through this fitting, so a path built from a row can match one
    // that was stored fitted.
    return FitCategoryPath(parent.empty() ? level : parent + kSeparator + level);
}

bool IsAtOrBelowCategory(const std::string& path, const std::string& category)
{
    // Renaming the category to itself changes nothing, but gives a value just when the path lies
    // in it; the path returned is ignored.
    return RenamedCategoryPath(path, category, category).has_value();
}

std::vector<CSyncable*> RenameCategory(const std::vector<ListedObject>& objects, ExtraCategories& extras,
    const std::string& newPath, const std::string& oldPath)
{
    std::vector<CSyncable*> changed;
    for (const ListedObject& listed : objects) {
        // The listed path is used, so renaming the "Marks" row to "Buoys" also gives marks with an
        // empty category the category "Buoys".
        const std::string path = ListedPath(listed);
        std::optional<std::string> renamed = RenamedCategoryPath(path, newPath, oldPath);
        // The last condition covers removing a default row: a mark with no category is listed
        // under "Marks", its new path is empty, and it already has that. A mark whose category is
        // literally "Marks" is still cleared and reported.
        if (!renamed || *renamed == path || (renamed->empty() && listed.object->category.empty()))
            continue;
        listed.object->SetCategory(*renamed);
        changed.push_back(listed.object);
    }
    // Set elements can't be edited in place, so a new set is built; two extras that end up with
    // the same path merge into one.
    ExtraCategories kept;
    for (const std::string& extra : extras) {
        std::optional<std::string> renamed = RenamedCategoryPath(extra, newPath, oldPath);
        const std::string& path = renamed ? *renamed : extra;
        // An extra category that was removed from the top level has no path left and disappears.
        if (!path.empty())
            kept.insert(path);
    }
    extras.swap(kept);
    return changed;
}

std::vector<CSyncable*> RenameCategoryRow(const std::vector<ListedObject>& objects, ExtraCategories& extras,
    const std::string& parentPath, const std::string& text, const std::string& name)
{
    // Both paths share the parent, so only the last level differs: under "Sea", renaming "Wrecks"
    // to "Reefs" turns "Sea:Wrecks:Old" into "Sea:Reefs:Old".
    return RenameCategory(objects, extras, JoinCategoryPath(parentPath, name), JoinCategoryPath(parentPath, text));
}

std::vector<CSyncable*> MoveCategoryRow(const std::vector<ListedObject>& objects, ExtraCategories& extras,
    const std::string& parentPath, const std::string& text, const std::string& destination)
{
    return RenameCategory(objects, extras, JoinCategoryPath(destination, text), JoinCategoryPath(parentPath, text));
}

std::vector<CSyncable*> RemoveCategoryRow(const std::vector<ListedObject>& objects, ExtraCategories& extras,
    const std::string& parentPath, const std::string& text)
{
    // The parent itself is the new path, so removing "Wrecks" under "Sea" turns "Sea:Wrecks:Old"
    // into "Sea:Old".
    return RenameCategory(objects, extras, parentPath, JoinCategoryPath(parentPath, text));
}

bool IsCategoryRow(const TreeViewNode& row)
{
    // Object rows must therefore carry non-null data, or sorting and the picker would treat them
    // as categories.
    return row.data == nullptr;
}

std::vector<std::string> CategoryPickerPaths(
    TreeViewNode& root, const std::string& parentPath, const std::string& movedCategory)
{
    std::vector<std::string> paths;
    AddPickerPaths(root, parentPath, movedCategory, paths);
    return paths;
}

std::vector<std::uint64_t> SerialsOf(const std::vector<CSyncable*>& objects)
{
    std::vector<std::uint64_t> serials;
    serials.reserve(objects.size());
    for (const CSyncable* object : objects)
        serials.push_back(object->Serial());
    return serials;
}

std::vector<ListedObject> StillListed(const std::vector<std::uint64_t>& serials)
{
    std::unordered_map<std::uint64_t, ListedObject> listed;
    // Listed afresh, so objects deleted since the serials were taken are not found and drop out of
    // the result.
    for (const ListedObject& object : ListedOverlayObjects())
        listed.emplace(object.object->Serial(), object);
    std::vector<ListedObject> still;
    for (const std::uint64_t serial : serials) {
        const auto found = listed.find(serial);
        if (found != listed.end())
            still.push_back(found->second);
    }
    return still;
}
