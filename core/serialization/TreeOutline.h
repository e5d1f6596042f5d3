#pragma once

#include "core/serialization/Serializable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TreeViewNode;

// Which branches of a tree are open, as a tree of their names, so that a
// dialog reopens with the same branches open. Stored as one chunk: the
// name, a u32 child count, then each child as a chunk of its own.
class TreeOutlineNode : public CSerializable {
public:
    // Outlines nested deeper are neither read nor written: a file nested
    // deeper fails to read instead of running out of stack.
    static constexpr int kMaxDepth = 64;
    static constexpr std::uint32_t kMaxChildren = 10'000'000;

    // Reading skips children that fail; a count beyond the limit or beyond
    // what the chunk holds fails the node.
    bool Serialize(IOStream& stream) override;

    std::string name;
    std::vector<std::unique_ptr<TreeOutlineNode>> children;

private:
    // The node `depth` levels down from the outline being transferred (1
    // for its top).
    bool SerializeAt(IOStream& stream, int depth);
    bool ReadChildren(Chunk& chunk, int depth);
    bool WriteChildren(Chunk& chunk, int depth);
};

// The outline of the node's open branches; null when the node is closed or
// has no children.
std::unique_ptr<TreeOutlineNode> SaveExpandedState(const TreeViewNode& node);

// Replaces the outline's children with those of the node's open branches,
// and names it after the node when the node is open and has children.
void FillExpandedState(const TreeViewNode& node, TreeOutlineNode& outline);

// Opens the node and, below it, the branches the outline names; the number
// of nodes opened (0 without an outline). A node with more than 100
// children is opened but not searched.
int RestoreExpandedState(TreeViewNode& node, const TreeOutlineNode* outline);

// Brings the outline up to date with the node's branches, keeping the
// entries of branches the tree does not hold: closed branches leave it,
// newly opened ones join. A node with more than 100 children is skipped.
void MergeExpandedState(const TreeViewNode& node, TreeOutlineNode& outline);
