#pragma once

#include <string>
#include <vector>

// A box of two coordinate ranges (for maps: longitudes, then latitudes).
struct TreeNodeBounds {
    double min1 = 1e300;
    double max1 = -1e300;
    double min2 = 1e300;
    double max2 = -1e300;
};

// A node of every tree the user interface shows: menu entries and submenus,
// and the rows of tree dialogs. A node owns its children; paths of
// separator-joined texts ("Units:Nautical") address nodes below a root.
class TreeViewNode {
public:
    // A root: no parent, check box shown.
    TreeViewNode() = default;
    // A child of the parent, taking its check-box flag; not inserted into
    // the parent's list.
    explicit TreeViewNode(TreeViewNode* parentNode);
    virtual ~TreeViewNode();

    TreeViewNode(const TreeViewNode&) = delete;
    TreeViewNode& operator=(const TreeViewNode&) = delete;

    // Inserts the node under the path written in its own text, creating the
    // missing branch nodes; the node keeps the last path component as its
    // text. Separator 0 keeps the text whole. Takes ownership of the node.
    void AddByPath(TreeViewNode* node, char separator);

    // The branch at the path below this node (this node for an empty path),
    // or null; an empty component matches a node whose text is " - ".
    TreeViewNode* FindByPath(const std::string& path, char separator);

    // The texts from the top-level ancestor down to this node, joined by ':'.
    std::string GetPath() const;

    // Walks the levels from `start`, taking the first child of each level's
    // text or appending a new one, and returns the last node. With data, the
    // last level is always a new node carrying it.
    TreeViewNode* FindOrAddPath(const std::vector<std::string>& levels, void* nodeData, std::size_t start = 0);

    // Marks expanded every node, branch or not, along the path.
    void ExpandPath(const std::string& path, char separator);
    // Marks every ancestor expanded (not this node).
    void ExpandAncestors();

    // Merges each level that holds a single child with children of its own
    // into its parent, joining the texts with the separator.
    void CollapseSingleChildLevels(char separator);

    // Stores the box and widens the boxes of the ancestors to hold it.
    void SetBounds(const TreeNodeBounds& box);
    // Lowers sortMin2 of the node and its ancestors to the value.
    void UpdateMinSortKey2(double value);

    void ClearChildren();
    int ChildCount() const { return static_cast<int>(children.size()); }

    // Row kind, for the dialog that builds the tree.
    int kind = 0;
    // The object the node stands for; null for a branch.
    void* data = nullptr;
    std::string text;
    std::string icon; // a resource URL; empty for none
    bool checkbox = true;
    // 0 plain, 1 green, 2 caution, 3 disabled, 4 hidden, 5 highlighted and
    // bold (current choice), 6 separator.
    int appearance = 0;
    bool expanded = false;
    bool selected = false;
    TreeNodeBounds bounds;
    double sortMin2 = 1e300;
    std::vector<TreeViewNode*> children;
    TreeViewNode* parent = nullptr;
};

// Appearance codes of menu entries and tree rows.
namespace Appearance {
constexpr int kPlain = 0;
constexpr int kGreen = 1;
constexpr int kCaution = 2;
constexpr int kDisabled = 3;
constexpr int kHidden = 4;
constexpr int kCurrent = 5;
constexpr int kSeparator = 6;
} // namespace Appearance
