/*
 * Builds, searches and orders the trees of nodes that the interface shows. Nodes enter `children`
 * through AddChild, AddByPath or FindOrAddPath, and each change there raises a revision. ChildAt
 * and RowInParent call SortChildren first, which rebuilds the cached rows only when that revision
 * has moved. Boxes, sort keys and computed check states climb the parent links, while the model, a
 * set check state and a cleared selection go down to the descendants.
 */
#include "shell/TreeViewNode.h"

#include "shell/TreeModel.h"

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

void TreeNodeChildren::push_back(TreeViewNode* node)
{
    m_nodes.push_back(node);
    ++m_revision;
}

void TreeNodeChildren::swap(std::vector<TreeViewNode*>& nodes)
{
    m_nodes.swap(nodes);
    ++m_revision;
}

TreeViewNode::TreeViewNode(TreeViewNode* parentNode)
    : model(parentNode->model)
    , checkbox(parentNode->checkbox)
    , button(parentNode->button)
    , parent(parentNode)
{ }

TreeViewNode::~TreeViewNode()
{
    ClearChildren();
}

TreeViewNode* TreeViewNode::AddChild(const std::string& childText)
{
    auto* child = new TreeViewNode(this);
    child->text = childText;
    children.push_back(child);
    return child;
}

void TreeViewNode::AddByPath(TreeViewNode* node, char separator)
{
    // SplitPath gives an empty rest for both "A" and "A:", so the separator is looked for here:
    // "A:" makes a branch "A" with an unnamed node below it.
    const bool hasSeparator = separator && node->text.find(separator) != std::string::npos;
    const auto [head, rest] = SplitPath(node->text, separator);
    node->text = hasSeparator ? rest : head;
    if (!hasSeparator || head.empty()) {
        node->model = model;
        node->checkbox = checkbox;
        node->button = button;
        node->parent = this;
        children.push_back(node);
        return;
    }
    TreeViewNode* branch = nullptr;
    for (TreeViewNode* child : children) {
        // A child with data is passed over as a branch, so an entry "Units" and a submenu "Units"
        // can stand side by side.
        if (!child->data && child->text == head) {
            branch = child;
            break;
        }
    }
    if (!branch)
        branch = AddChild(head);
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
        // A dead end below one match does not end the search: the next sibling with the same text
        // is tried.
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
        // With data the lookup is skipped at the last level, so two objects with equal texts get a
        // node each. Unlike in FindByPath, a child that carries data can be taken as a step on the
        // way.
        if (!(last && nodeData)) {
            for (TreeViewNode* child : node->children) {
                if (child->text == levels[i]) {
                    next = child;
                    break;
                }
            }
        }
        if (!next) {
            next = node->AddChild(levels[i]);
            if (last)
                next->data = nodeData;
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
    // Given "A" over a lone "B" over "C" and "D", one pass with ':' leaves "A:B" over "C" and "D".
    // A lone leaf stops the loop and keeps its own row.
    while (children.size() == 1 && !children.front()->children.empty()) {
        TreeViewNode* only = children.front();
        text += separator;
        text += only->text;
        std::vector<TreeViewNode*> taken;
        // The grandchildren must leave `only` before the delete, since its destructor deletes
        // whatever it still lists. The second swap puts them here and leaves `only` itself in
        // `taken`.
        only->children.swap(taken);
        children.swap(taken);
        delete only;
    }
    for (TreeViewNode* child : children) {
        // Adopted grandchildren point to the deleted level until this line.
        child->parent = this;
        child->CollapseSingleChildLevels(separator);
    }
}

void TreeViewNode::SetBounds(const TreeNodeBounds& box)
{
    bounds = box;
    for (TreeViewNode* node = parent; node; node = node->parent) {
        // An untouched ancestor has minima of 1e300 and maxima of -1e300, so its first box, say 5
        // to 10, is taken as it is. Ancestors only widen: a smaller box set later does not shrink
        // them.
        node->bounds.min1 = std::min(node->bounds.min1, box.min1);
        node->bounds.max1 = std::max(node->bounds.max1, box.max1);
        node->bounds.min2 = std::min(node->bounds.min2, box.min2);
        node->bounds.max2 = std::max(node->bounds.max2, box.max2);
    }
}

void TreeViewNode::UpdateMinSortKey(double value)
{
    // The climb stops at the first key already low enough. This relies on no ancestor's key being
    // above a descendant's, so a key assigned directly can leave ancestors behind.
    for (TreeViewNode* node = this; node && node->sortMin > value; node = node->parent)
        node->sortMin = value;
}

void TreeViewNode::UpdateMaxSortKey(double value)
{
    for (TreeViewNode* node = this; node && node->sortMax < value; node = node->parent)
        node->sortMax = value;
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
    m_childArray.clear();
    std::vector<TreeViewNode*> owned;
    // Emptying the row cache and the list before the first delete keeps both from holding a
    // deleted child.
    children.swap(owned);
    for (TreeViewNode* child : owned)
        delete child;
}

void TreeViewNode::SortChildren()
{
    // Both revisions start at 0, which fits an empty list and an empty cache. Only list changes
    // count: new sort keys or another predicate do not reorder rows already sorted.
    if (m_sortedRevision == children.Revision())
        return;
    m_sortedRevision = children.Revision();
    m_childArray.assign(children.begin(), children.end());
    if (model && model->lessThan)
        std::stable_sort(m_childArray.begin(), m_childArray.end(), model->lessThan);
    for (std::size_t row = 0; row < m_childArray.size(); ++row)
        m_childArray[row]->m_row = static_cast<int>(row);
}

TreeViewNode* TreeViewNode::ChildAt(int row)
{
    SortChildren();
    if (row < 0 || row >= static_cast<int>(m_childArray.size()))
        return nullptr;
    return m_childArray[static_cast<std::size_t>(row)];
}

int TreeViewNode::RowInParent()
{
    if (!parent)
        return 0;
    parent->SortChildren();
    return m_row;
}

bool TreeViewNode::IsTopLevel() const
{
    return model && parent == &model->root;
}

void TreeViewNode::SetModel(CTreeModel* treeModel)
{
    model = treeModel;
    for (TreeViewNode* child : children)
        child->SetModel(treeModel);
}

void TreeViewNode::ForEachData(const std::function<void(void*)>& function)
{
    if (data)
        function(data);
    for (TreeViewNode* child : children)
        child->ForEachData(function);
}

int TreeViewNode::CheckStateOfChildren() const
{
    bool any = false;
    bool all = true;
    for (const TreeViewNode* child : children) {
        if (!child->checkbox)
            continue;
        any = any || child->checkedState != Qt::Unchecked;
        all = all && child->checkedState == Qt::Checked;
    }
    // Tested before `all`, which is still true when no child has a check box; such a branch comes
    // out unchecked. States 2 and 1 set `any` but clear `all`, which gives 1.
    if (!any)
        return Qt::Unchecked;
    return all ? Qt::Checked : Qt::PartiallyChecked;
}

void TreeViewNode::SetSubtreeCheckState(int state)
{
    checkedState = state;
    for (TreeViewNode* child : children)
        child->SetSubtreeCheckState(state);
}

void TreeViewNode::SetCheckState(int state)
{
    if (checkedState == state)
        return;
    SetSubtreeCheckState(state);
    if (!parent || parent->checkedState == state)
        return;
    for (TreeViewNode* node = parent; node; node = node->parent) {
        const int computed = node->CheckStateOfChildren();
        // An ancestor whose state stays the same cannot alter those above it, so the climb ends.
        if (computed == node->checkedState)
            return;
        node->checkedState = computed;
        if (node->parent && node->parent->checkedState == computed)
            return;
    }
}

void TreeViewNode::UpdateCheckState()
{
    // A leaf keeps its own state; computed from no children it would turn unchecked.
    if (children.empty())
        return;
    for (TreeViewNode* child : children)
        child->UpdateCheckState();
    checkedState = CheckStateOfChildren();
}

void TreeViewNode::AppearanceChanged()
{
    if (model)
        model->RefreshAppearance(this);
}

void TreeViewNode::SetSelected()
{
    selected = true;
    appearance = Appearance::kCurrent;
    AppearanceChanged();
}

void TreeViewNode::ToggleSelected()
{
    selected = !selected;
    appearance = selected ? Appearance::kCurrent : Appearance::kPlain;
    AppearanceChanged();
}

void TreeViewNode::ClearSelection()
{
    selected = false;
    // Only the current look is reset, so a green or disabled node keeps its appearance, and the
    // model hears only of nodes that change.
    if (appearance == Appearance::kCurrent) {
        appearance = Appearance::kPlain;
        AppearanceChanged();
    }
    for (TreeViewNode* child : children)
        child->ClearSelection();
}
