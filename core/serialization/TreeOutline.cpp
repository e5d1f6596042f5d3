/*
 * Records which branches of a tree view are open as a nested outline of names, streams that
 * outline as nested chunks, and opens the branches again from it. Saving alternates between
 * SaveExpandedState and FillExpandedState, one level per step; restoring and merging pair outline
 * entries with tree nodes by text alone. Reading and writing both go through SerializeAt, which
 * hands the depth down so that one limit holds for both directions.
 */
#include "core/serialization/TreeOutline.h"

#include "core/serialization/SerializableChunk.h"
#include "shell/TreeViewNode.h"

#include <algorithm>

namespace {

// The smallest child: a chunk's tag and length.
constexpr std::uint64_t kMinimumChildBytes = sizeof(CSerializable::Chunk::kTag) + sizeof(std::uint32_t);

// Restore and merge open a folder this large but do not search it.
constexpr std::size_t kMaxSearchedChildren = 100;

bool IsBranch(const TreeViewNode& node)
{
    return !node.StandsForObject();
}

} // namespace

bool TreeOutlineNode::Serialize(IOStream& stream)
{
    return SerializeAt(stream, 1);
}

bool TreeOutlineNode::SerializeAt(IOStream& stream, int depth)
{
    // Failing the stream, not just this node, makes the whole transfer fail: a reader would
    // otherwise skip the child as merely damaged, and a writer's Close must keep the old file.
    if (depth > kMaxDepth) {
        stream.Fail();
        return false;
    }
    Chunk chunk(stream);
    if (!chunk.TransferString(name))
        return false;
    return chunk.IsReading() ? ReadChildren(chunk, depth) : WriteChildren(chunk, depth);
}

bool TreeOutlineNode::ReadChildren(Chunk& chunk, int depth)
{
    children.clear();
    if (chunk.AtEnd())
        return true;
    // The result of the transfer is not checked; a count left at this starting value is above
    // kMaxChildren and fails the next test.
    std::uint32_t count = 0xFFFFFFFF;
    chunk.Transfer(count);
    if (count > kMaxChildren || !chunk.CanHold(count, kMinimumChildBytes))
        return false;
    for (std::uint32_t i = 0; i < count && !chunk.AtEnd(); ++i) {
        auto child = std::make_unique<TreeOutlineNode>();
        // A child that fails while the chunk can still be read is dropped and the loop goes on
        // with the next one; once reading has ended, the node fails too.
        if (child->SerializeAt(chunk.Stream(), depth + 1))
            children.push_back(std::move(child));
        else if (!chunk.IsReading())
            return false;
    }
    return true;
}

bool TreeOutlineNode::WriteChildren(Chunk& chunk, int depth)
{
    auto count = static_cast<std::uint32_t>(children.size());
    if (!chunk.Transfer(count))
        return false;
    return std::all_of(children.begin(), children.end(),
        [&chunk, depth](const auto& child) { return child->SerializeAt(chunk.Stream(), depth + 1); });
}

std::unique_ptr<TreeOutlineNode> SaveExpandedState(const TreeViewNode& node)
{
    // The recursion stops at a closed node, so open nodes beneath it are not recorded.
    if (node.children.empty() || !node.expanded)
        return nullptr;
    auto outline = std::make_unique<TreeOutlineNode>();
    FillExpandedState(node, *outline);
    return outline;
}

void FillExpandedState(const TreeViewNode& node, TreeOutlineNode& outline)
{
    // Cleared before the early return, so a closed node leaves an outline without children but
    // with its former name.
    outline.children.clear();
    if (node.children.empty() || !node.expanded)
        return;
    outline.name = node.text;
    for (const TreeViewNode* child : node.children) {
        if (auto open = SaveExpandedState(*child))
            outline.children.push_back(std::move(open));
    }
}

int RestoreExpandedState(TreeViewNode& node, const TreeOutlineNode* outline)
{
    if (!outline)
        return 0;
    node.expanded = true;
    if (node.children.size() > kMaxSearchedChildren)
        return 1;
    // The count starts with the node itself: two matching branches with no entries below them give
    // 3.
    int opened = 1;
    for (const auto& open : outline->children) {
        // Among branches of equal text the first one is taken; nodes that stand for objects are
        // passed over even when their text matches.
        const auto branch = std::find_if(node.children.begin(), node.children.end(),
            [&open](const TreeViewNode* child) { return IsBranch(*child) && child->text == open->name; });
        if (branch != node.children.end())
            opened += RestoreExpandedState(**branch, open.get());
    }
    return opened;
}

void MergeExpandedState(const TreeViewNode& node, TreeOutlineNode& outline)
{
    if (node.children.size() > kMaxSearchedChildren)
        return;
    for (const TreeViewNode* child : node.children) {
        if (!IsBranch(*child))
            continue;
        // Searched afresh for each child, because the erase and push_back below invalidate
        // iterators into the outline.
        const auto entry = std::find_if(outline.children.begin(), outline.children.end(),
            [child](const auto& open) { return open->name == child->text; });
        if (entry != outline.children.end()) {
            if (child->expanded)
                MergeExpandedState(*child, **entry);
            else
                outline.children.erase(entry);
        } else if (auto open = SaveExpandedState(*child)) {
            outline.children.push_back(std::move(open));
        }
    }
}
