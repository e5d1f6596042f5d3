/*
 * Turns a tree of nodes into the rows, roles and signals a Qt view works with. Each valid index
 * holds a plain pointer to its node, so it is good only while that node lives. For a refill,
 * beginRefill opens a model reset and deletes the old rows, the owner adds nodes, and rebuild
 * orders them, closes the reset and then signals what to open and make current. Check changes go
 * to the node first, then to the rows below and above, and last to the owner through
 * clickedCheckbox.
 */
#include "shell/TreeModel.h"

#include "platform/DebugLog.h"
#include "shell/PointerInput.h"

#include <QDebug>
#include <QMetaEnum>

#include <algorithm>

namespace {

constexpr double kTouchPadding = 15;
constexpr double kMousePadding = 8;

// Looks through closed children too: an expanded node inside a closed branch still counts.
bool HasExpandedBelow(const TreeViewNode& node)
{
    return std::any_of(node.children.begin(), node.children.end(),
        [](const TreeViewNode* child) { return child->expanded || HasExpandedBelow(*child); });
}

} // namespace

// The padding is chosen once, from the input at creation; later input of another kind does not
// change it.
CTreeModel::CTreeModel(QObject* parentObject)
    : QAbstractItemModel(parentObject)
    , m_extraPadding(IsTouchInput() ? kTouchPadding : kMousePadding)
{
    root.model = this;
    root.checkbox = true;
    root.expanded = true;
}

QModelIndex CTreeModel::index(int row, int column, const QModelIndex& parentIndex) const
{
    // Checks the row and column against rowCount and columnCount, so ChildAt is asked only for
    // rows in range.
    if (!hasIndex(row, column, parentIndex))
        return {};
    TreeViewNode* child = nodeFromIndex(parentIndex)->ChildAt(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex CTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    // For a top-level row the parent is the root, which indexOfNode turns into the invalid index
    // Qt expects there.
    return indexOfNode(nodeFromIndex(child)->parent);
}

int CTreeModel::rowCount(const QModelIndex& parentIndex) const
{
    // Only column 0 has children, as is usual for Qt tree models.
    return parentIndex.column() > 0 ? 0 : nodeFromIndex(parentIndex)->ChildCount();
}

int CTreeModel::columnCount(const QModelIndex& parentIndex) const
{
    return !parentIndex.isValid() || parentIndex.column() == 0 ? 1 : 0;
}

QVariant CTreeModel::data(const QModelIndex& index, int role) const
{
    const TreeViewNode* node = nodeFromIndex(index);
    switch (role) {
    case TextRole:
        return QString::fromStdString(node->text);
    case SubtextRole:
        return QString::fromStdString(node->subtext);
    case IconRole:
        return QString::fromStdString(node->icon);
    case CheckboxRole:
        return node->checkbox;
    case CheckedStateRole:
        return node->checkedState;
    case ButtonRole:
        return node->button;
    case AppearanceRole:
        return node->appearance;
    default:
        return {};
    }
}

QHash<int, QByteArray> CTreeModel::roleNames() const
{
    return {
        { TextRole, "text" },
        { SubtextRole, "subtext" },
        { IconRole, "icon" },
        { CheckboxRole, "checkbox" },
        { CheckedStateRole, "checkedState" },
        { ButtonRole, "button" },
        { AppearanceRole, "appearance" },
    };
}

TreeViewNode* CTreeModel::nodeFromIndex(const QModelIndex& index) const
{
    if (index.isValid())
        return static_cast<TreeViewNode*>(index.internalPointer());
    // The root's display order is a cache that reading the model fills.
    return const_cast<TreeViewNode*>(&root);
}

QModelIndex CTreeModel::indexOfNode(TreeViewNode* node) const
{
    if (!node || node == &root || !node->parent)
        return {};
    return createIndex(node->RowInParent(), 0, node);
}

void CTreeModel::expandPath(const QString& path)
{
    TreeViewNode* branch = root.FindByPath(path.toStdString(), ':');
    if (!branch)
        return;
    // Only the branch itself is marked here; the flags of its ancestors stay as they are.
    branch->expanded = true;
    emit expandItem(indexOfNode(branch));
}

bool CTreeModel::selectRange(const QModelIndex& first, const QModelIndex& second)
{
    if (!first.isValid() || !second.isValid())
        return false;
    TreeViewNode* branch = nodeFromIndex(first)->parent;
    if (nodeFromIndex(second)->parent != branch)
        return false;
    // The two ends may come in either order: rows 5 and 2 give top 2 and bottom 5. The results
    // refer to the parameters, not to copies.
    const auto [top, bottom]
        = std::minmax(first, second, [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    branch->SortChildren();
    for (int row = top.row(); row <= bottom.row(); ++row) {
        TreeViewNode* node = branch->ChildAt(row);
        // Rows that stand for no object are passed over, and rows selected earlier stay selected.
        if (node && node->StandsForObject()) {
            node->selected = true;
            node->appearance = Appearance::kCurrent;
        }
    }
    emit dataChanged(top, bottom, { AppearanceRole });
    return true;
}

void CTreeModel::beginRefill()
{
    // The reset must open before the nodes are deleted, since views may hold indexes that point to
    // them. A repeated call clears again without opening a second reset.
    if (!m_refilling) {
        beginResetModel();
        m_refilling = true;
    }
    root.ClearChildren();
}

bool CTreeModel::rebuild()
{
    // The owner filled the tree without telling the views, and sorting
    // reorders rows: they read it afresh.
    if (!m_refilling)
        beginResetModel();
    m_refilling = false;
    root.expanded = true;
    SortExpanded(&root);
    endResetModel();
    // Signals with indexes wait until the reset has ended, because a reset makes the views drop
    // the indexes and state they had.
    EmitExpandItems(&root);
    TreeViewNode* current = FindSelected(&root);
    if (current)
        emit setCurrentItem(indexOfNode(current));
    return current != nullptr;
}

void CTreeModel::RefreshAppearance(TreeViewNode* node)
{
    // The root and nodes without a parent have no index, so nothing is signalled for them.
    const QModelIndex changed = indexOfNode(node);
    if (changed.isValid())
        emit dataChanged(changed, changed, { AppearanceRole });
}

void CTreeModel::onCheckedItem(const QModelIndex& index, int state)
{
    TreeViewNode* node = nodeFromIndex(index);
    // An unchanged state ends here, without signals or a click for the owner.
    if (node->checkedState == state)
        return;
    qCDebug(lcOstrelDebug).noquote().nospace() << "CTreeModel::onCheckedItem : " << QString::fromStdString(node->text)
                                               << " State: " << QMetaEnum::fromType<Qt::CheckState>().valueToKey(state);
    // The view asked for partly checked but the node becomes unchecked, so the row itself is
    // signalled below to make the view read the real state.
    const bool partly = state == Qt::PartiallyChecked;
    node->SetCheckState(partly ? Qt::Unchecked : state);
    if (partly && index.isValid())
        emit dataChanged(index, index, {});
    SignalCheckChange(index);
}

void CTreeModel::onToggleCheckstate(const QModelIndex& index)
{
    TreeViewNode* node = nodeFromIndex(index);
    // The new state is chosen here and not by the view, so the row itself is signalled as well.
    node->SetCheckState(node->checkedState == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    if (index.isValid())
        emit dataChanged(index, index, {});
    SignalCheckChange(index);
}

void CTreeModel::onExpanded(const QModelIndex& index, bool expanded)
{
    TreeViewNode* node = nodeFromIndex(index);
    // Records what the view did without asking it for anything; the next rebuild reads the flag to
    // order and reopen the branch.
    node->expanded = expanded;
    qCDebug(lcOstrelDebug).noquote().nospace()
        << "MyTreeNode::onExpanded : " << QString::fromStdString(node->text) << ' ' << expanded;
}

void CTreeModel::SignalCheckChange(const QModelIndex& index)
{
    SignalDescendantsChanged(index);
    SignalAncestorsChanged(index);
    // Comes last, so the changed rows have been signalled before the owner reacts.
    emit clickedCheckbox(index);
}

void CTreeModel::SignalDescendantsChanged(const QModelIndex& index)
{
    TreeViewNode* node = nodeFromIndex(index);
    const int count = node->ChildCount();
    // Without children there is no first or last row to build the range from.
    if (count == 0)
        return;
    for (int row = 0; row < count; ++row) {
        if (node->ChildAt(row)->ChildCount() > 0)
            SignalDescendantsChanged(this->index(row, 0, index));
    }
    // One signal covers all children of the node; the empty role list means that any role may have
    // changed.
    emit dataChanged(this->index(0, 0, index), this->index(count - 1, 0, index), {});
}

void CTreeModel::SignalAncestorsChanged(const QModelIndex& index)
{
    // Starts at the parent, so the row itself is not signalled, and ends after the top-level row,
    // whose parent is invalid.
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        emit dataChanged(above, above, {});
}

void CTreeModel::SortExpanded(TreeViewNode* node)
{
    node->SortChildren();
    for (TreeViewNode* child : node->children) {
        // A closed child is skipped with everything below it, even expanded nodes.
        if (child->expanded)
            SortExpanded(child);
    }
}

void CTreeModel::EmitExpandItems(TreeViewNode* node)
{
    // Rows come in display order only on the way to an expanded node; a
    // closed branch is ordered when the view reads it.
    if (!HasExpandedBelow(*node))
        return;
    for (int row = node->ChildCount() - 1; row >= 0; --row) {
        TreeViewNode* child = node->ChildAt(row);
        // A node is signalled before the nodes below it. If rows 0 and 2 are expanded, and row 1
        // within row 2, the order is 2, then 1 within 2, then 0.
        if (child->expanded)
            emit expandItem(createIndex(row, 0, child));
        EmitExpandItems(child);
    }
}

TreeViewNode* CTreeModel::FindSelected(TreeViewNode* node)
{
    for (TreeViewNode* child : node->children) {
        // The subtree comes first, so when a node and one of its children are both selected, the
        // child is returned.
        if (TreeViewNode* found = FindSelected(child))
            return found;
        if (child->selected)
            return child;
    }
    return nullptr;
}
