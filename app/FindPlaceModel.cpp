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
    return parentIndex.column() <= 0 && rowsToMake && rowsToMake(*nodeFromIndex(parentIndex)) > 0;
}

void CFindPlaceModel::fetchMore(const QModelIndex& parentIndex)
{
    if (!canFetchMore(parentIndex) || !makeRows)
        return;
    TreeViewNode& node = *nodeFromIndex(parentIndex);
    const int first = node.ChildCount();
    beginInsertRows(parentIndex, first, first + static_cast<int>(rowsToMake(node)) - 1);
    makeRows(node);
    endInsertRows();
}
