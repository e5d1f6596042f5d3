#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTreeModel;
class TreeViewNode;

// The children of a node in insertion order. Read like a vector; every
// change counts up the revision, so that the node knows when its display
// order is stale whoever changed the list.
class TreeNodeChildren {
public:
    using const_iterator = std::vector<TreeViewNode*>::const_iterator;
    using const_reverse_iterator = std::vector<TreeViewNode*>::const_reverse_iterator;

    const_iterator begin() const { return m_nodes.begin(); }
    const_iterator end() const { return m_nodes.end(); }
    const_reverse_iterator rbegin() const { return m_nodes.rbegin(); }
    const_reverse_iterator rend() const { return m_nodes.rend(); }
    std::size_t size() const { return m_nodes.size(); }
    bool empty() const { return m_nodes.empty(); }
    TreeViewNode* operator[](std::size_t i) const { return m_nodes[i]; }
    TreeViewNode* front() const { return m_nodes.front(); }

    void push_back(TreeViewNode* node);
    // Exchanges the list for the nodes; ownership goes with them.
    void swap(std::vector<TreeViewNode*>& nodes);

    std::uint64_t Revision() const { return m_revision; }

private:
    std::vector<TreeViewNode*> m_nodes;
    std::uint64_t m_revision = 0;
};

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
    // A child of the parent, taking its model, check-box flag and button;
    // not inserted into the parent's list.
    explicit TreeViewNode(TreeViewNode* parentNode);
    virtual ~TreeViewNode();

    TreeViewNode(const TreeViewNode&) = delete;
    TreeViewNode& operator=(const TreeViewNode&) = delete;

    // Appends a new child with the text and returns it.
    TreeViewNode* AddChild(const std::string& childText);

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

    // Orders the children for display by the model's predicate (stable;
    // list order without one). The order is kept until the children change.
    void SortChildren();
    // The child at the row of the display order; null outside it.
    TreeViewNode* ChildAt(int row);
    // The node's row in its parent's display order; 0 for a root.
    int RowInParent();
    // Whether the parent is the model's own root.
    bool IsTopLevel() const;
    // Gives the node and every descendant the model.
    void SetModel(CTreeModel* treeModel);
    // Calls the function with the data of this node and of every descendant
    // that has data, parents before their children, in list order.
    void ForEachData(const std::function<void(void*)>& function);

    // Check states 0 unchecked, 1 partly checked, 2 checked. Setting one
    // gives it to every descendant and recomputes the ancestors; only
    // children with a check box count.
    void SetCheckState(int state);
    // Recomputes the state of every branch from its leaves.
    void UpdateCheckState();

    // Selection shows as appearance 5; the model is told of each change.
    void SetSelected();
    void ToggleSelected();
    // Deselects the node and every descendant.
    void ClearSelection();

    // Lowers sortMin, or raises sortMax, of the node and its ancestors to
    // the value.
    void UpdateMinSortKey(double value);
    void UpdateMaxSortKey(double value);

    // Row kind, for the dialog that builds the tree.
    int kind = 0;
    // The object the node stands for; null for a branch.
    void* data = nullptr;
    // Or the object's run serial, for a dialog that keeps no pointer in its
    // rows; 0 for none.
    std::uint64_t serial = 0;
    // Whether the node stands for an object, by pointer or by serial.
    bool StandsForObject() const { return data || serial != 0; }
    // The model that shows the node; its predicate orders the children.
    CTreeModel* model = nullptr;
    std::string text;
    std::string subtext; // a second, smaller line; empty for none
    std::string icon; // a resource URL; empty for none
    bool checkbox = true;
    int checkedState = 0; // a Qt::CheckState
    QString button; // icon URL of the row's end button; empty for none
    bool expanded = false;
    bool selected = false;
    // 0 plain, 1 green, 2 caution, 3 disabled, 4 hidden, 5 highlighted and
    // bold (current choice) or selected, 6 separator.
    int appearance = 0;
    TreeNodeChildren children;
    TreeNodeBounds bounds;
    double sortMin = 1e300;
    double sortMax = 0.0;
    double sortMin2 = 1e300;
    TreeViewNode* parent = nullptr;

private:
    // The state the children give a branch: 0 when none counted is checked
    // or partly checked, 2 when all counted are checked, else 1.
    int CheckStateOfChildren() const;
    void SetSubtreeCheckState(int state);
    // Tells the model that the appearance of the node changed.
    void AppearanceChanged();

    // The children in display order, as they were at m_sortedRevision.
    std::vector<TreeViewNode*> m_childArray;
    std::uint64_t m_sortedRevision = 0;
    // The row in the parent's display order when the parent last sorted.
    int m_row = 0;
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
