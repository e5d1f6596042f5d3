/*
 * Lets a tree view open branches whose rows are made on demand. A branch with waiting rows claims
 * to have children, so the view can open it and ask for them; the rows are then made and appended
 * behind those already there.
 */
#include "app/FindPlaceModel.h"

#include "shell/TreeViewNode.h"

CFindPlaceModel::CFindPlaceModel(QObject* parentObject)
    : CTreeModel(parentObject)
{ }

bool CFindPlaceModel::hasChildren(const QModelIndex& parentIndex) const
{
    return CTreeModel::hasChildren(parentIndex) || canFetchMore(parentIndex);
}

bool CFindPlaceModel::canFetchMore(const QModelIndex& parentIndex) const
{
    // The root's invalid index has column -1, so it passes too.
    return parentIndex.column() <= 0 && rowsToMake && rowsToMake(*nodeFromIndex(parentIndex)) > 0;
}

void CFindPlaceModel::fetchMore(const QModelIndex& parentIndex)
{
    if (!canFetchMore(parentIndex) || !makeRows)
        return;
    TreeViewNode& node = *nodeFromIndex(parentIndex);
    std::vector<std::unique_ptr<TreeViewNode>> rows = makeRows(node);
    if (rows.empty())
        return;
    const int first = node.ChildCount();
    // The last row is inclusive: with 3 children and 2 new rows this announces 3 to 4. An empty
    // batch has to be turned away before, as it would end ahead of its start.
    beginInsertRows(parentIndex, first, first + static_cast<int>(rows.size()) - 1);
    // From here the node's list holds the rows as raw pointers.
    for (std::unique_ptr<TreeViewNode>& row : rows)
        node.children.push_back(row.release());
    endInsertRows();
}
