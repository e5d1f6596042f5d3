#include "shell/TreeViewNode.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kBlanks = " \t\n\r";

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Splits at the first separator into a trimmed head and rest; without one
// (or with separator 0) the head is the whole path.
std::pair<std::string, std::string> SplitPath(const std::string& path, char separator)
{
    const std::size_t at = separator ? path.find(separator) : std::string::npos;
    if (at == std::string::npos)
        return { Trimmed(path), {} };
    return { Trimmed(path.substr(0, at)), Trimmed(path.substr(at + 1)) };
}

} // namespace

TreeViewNode::TreeViewNode(TreeViewNode* parentNode)
    : checkbox(parentNode->checkbox)
    , parent(parentNode)
{ }

TreeViewNode::~TreeViewNode()
{
    ClearChildren();
}

void TreeViewNode::AddByPath(TreeViewNode* node, char separator)
{
    const bool hasSeparator = separator && node->text.find(separator) != std::string::npos;
    const auto [head, rest] = SplitPath(node->text, separator);
    node->text = hasSeparator ? rest : head;
    if (!hasSeparator || head.empty()) {
        node->checkbox = checkbox;
        node->parent = this;
        children.push_back(node);
        return;
    }
    TreeViewNode* branch = nullptr;
    for (TreeViewNode* child : children) {
        if (!child->data && child->text == head) {
            branch = child;
            break;
        }
    }
    if (!branch) {
        branch = new TreeViewNode(this);
        branch->text = head;
        children.push_back(branch);
    }
    branch->AddByPath(node, separator);
}

TreeViewNode* TreeViewNode::FindByPath(const std::string& path, char separator)
{
    if (path.empty())
        return this;
    auto [head, rest] = SplitPath(path, separator);
    if (head.empty())
        head = " - ";
    for (TreeViewNode* child : children) {
        if (child->data || child->text != head)
            continue;
        if (TreeViewNode* found = child->FindByPath(rest, separator))
            return found;
    }
    return nullptr;
}

TreeViewNode* TreeViewNode::FindOrAddPath(const std::vector<std::string>& levels, void* nodeData, std::size_t start)
{
    TreeViewNode* node = this;
    for (std::size_t i = start; i < levels.size(); ++i) {
        const bool last = i + 1 == levels.size();
        TreeViewNode* next = nullptr;
        if (!(last && nodeData)) {
            for (TreeViewNode* child : node->children) {
                if (child->text == levels[i]) {
                    next = child;
                    break;
                }
            }
        }
        if (!next) {
            next = new TreeViewNode(node);
            next->text = levels[i];
            if (last)
                next->data = nodeData;
            node->children.push_back(next);
        }
        node = next;
    }
    return node;
}

void TreeViewNode::ExpandPath(const std::string& path, char separator)
{
    if (path.empty())
        return;
    auto [head, rest] = SplitPath(path, separator);
    if (head.empty())
        head = " - ";
    for (TreeViewNode* child : children) {
        if (child->text != head)
            continue;
        child->expanded = true;
        child->ExpandPath(rest, separator);
    }
}

void TreeViewNode::ExpandAncestors()
{
    for (TreeViewNode* node = parent; node; node = node->parent)
        node->expanded = true;
}

void TreeViewNode::CollapseSingleChildLevels(char separator)
{
    while (children.size() == 1 && !children.front()->children.empty()) {
        TreeViewNode* only = children.front();
        text += separator;
        text += only->text;
        children.clear();
        children.swap(only->children);
        delete only;
    }
    for (TreeViewNode* child : children) {
        child->parent = this;
        child->CollapseSingleChildLevels(separator);
    }
}

void TreeViewNode::SetBounds(const TreeNodeBounds& box)
{
    bounds = box;
    for (TreeViewNode* node = parent; node; node = node->parent) {
        node->bounds.min1 = std::min(node->bounds.min1, box.min1);
        node->bounds.max1 = std::max(node->bounds.max1, box.max1);
        node->bounds.min2 = std::min(node->bounds.min2, box.min2);
        node->bounds.max2 = std::max(node->bounds.max2, box.max2);
    }
}

void TreeViewNode::UpdateMinSortKey2(double value)
{
    for (TreeViewNode* node = this; node && node->sortMin2 > value; node = node->parent)
        node->sortMin2 = value;
}

std::string TreeViewNode::GetPath() const
{
    if (!parent)
        return text;
    const std::string above = parent->GetPath();
    return above.empty() ? text : above + ':' + text;
}

void TreeViewNode::ClearChildren()
{
    std::vector<TreeViewNode*> owned;
    owned.swap(children);
    for (TreeViewNode* child : owned)
        delete child;
}
