#pragma once

#include <string>
#include <vector>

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

    void ClearChildren();
    int ChildCount() const { return static_cast<int>(children.size()); }

    // Row kind, for the dialog that builds the tree.
    int kind = 0;
    // The object the node stands for; null for a branch.
    void* data = nullptr;
    std::string text;
    bool checkbox = true;
    // 0 plain, 1 green, 2 caution, 3 disabled, 4 hidden, 5 highlighted and
    // bold (current choice), 6 separator.
    int appearance = 0;
    bool expanded = false;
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
