/*
 * Keeps m_items, one entry per visible row, in step with the source model. Source signals reach
 * the handlers at the end, which find flat positions with itemIndex and the subtree helpers, add
 * rows through showModelChildItems and take them out through removeVisibleRows. m_expandedItems
 * also remembers hidden items; an entry's expanded flag mirrors it. Removals and moves come in two
 * halves: the first raises the aggregation counter and works on the old positions, the second
 * lowers it so that queued changes go out.
 */
#include "app/treeview/TreeModelAdaptor.h"

#include "platform/DebugLog.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <utility>

CTreeModelAdaptor::CTreeModelAdaptor(QObject* parent)
    : QAbstractItemModel(parent)
{ }

void CTreeModelAdaptor::setModel(QAbstractItemModel* model)
{
    if (model == m_model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    clearModelData();
    m_model = model;
    if (m_model) {
        connect(m_model, &QObject::destroyed, this, &CTreeModelAdaptor::modelHasBeenDestroyed);
        connect(m_model, &QAbstractItemModel::modelReset, this, &CTreeModelAdaptor::modelHasBeenReset);
        connect(m_model, &QAbstractItemModel::dataChanged, this, &CTreeModelAdaptor::modelDataChanged);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &CTreeModelAdaptor::modelLayoutChanged);
        // An insertion is handled once the new items have indexes. Removals and moves also need
        // the earlier signal, because flat rows are looked up by source positions about to change.
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &CTreeModelAdaptor::modelRowsInserted);
        connect(
            m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &CTreeModelAdaptor::modelRowsAboutToBeRemoved);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CTreeModelAdaptor::modelRowsRemoved);
        connect(m_model, &QAbstractItemModel::rowsAboutToBeMoved, this, &CTreeModelAdaptor::modelRowsAboutToBeMoved);
        connect(m_model, &QAbstractItemModel::rowsMoved, this, &CTreeModelAdaptor::modelRowsMoved);
        showModelTopLevelItems(true);
    }
    emit modelChanged(m_model);
}

void CTreeModelAdaptor::setRootIndex(const QModelIndex& index)
{
    if (index == m_rootIndex)
        return;
    if (m_model)
        clearModelData();
    m_rootIndex = index;
    if (m_model)
        showModelTopLevelItems(true);
    emit rootIndexChanged();
}

// ---- The flat model

QModelIndex CTreeModelAdaptor::index(int row, int column, const QModelIndex& parent) const
{
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex CTreeModelAdaptor::parent(const QModelIndex&) const
{
    return {};
}

int CTreeModelAdaptor::rowCount(const QModelIndex& parent) const
{
    // Flat: rows have no children.
    return m_model && !parent.isValid() ? static_cast<int>(m_items.size()) : 0;
}

int CTreeModelAdaptor::columnCount(const QModelIndex& parent) const
{
    return m_model && !parent.isValid() ? m_model->columnCount(m_rootIndex) : 0;
}

QVariant CTreeModelAdaptor::data(const QModelIndex& index, int role) const
{
    return m_model ? m_model->data(mapToModel(index), role) : QVariant();
}

// No dataChanged is sent from here; when the source announces the new value, modelDataChanged
// passes it on for visible rows.
bool CTreeModelAdaptor::setData(const QModelIndex& index, const QVariant& value, int role)
{
    return m_model && m_model->setData(mapToModel(index), value, role);
}

Qt::ItemFlags CTreeModelAdaptor::flags(const QModelIndex& index) const
{
    const QModelIndex source = mapToModel(index);
    // ItemNeverHasChildren is taken out of the flat row's flags, so expandRow and collapseRow ask
    // the source for it.
    return source.isValid() ? m_model->flags(source) & ~Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QVariant CTreeModelAdaptor::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_model)
        return {};
    const QVariant value = m_model->headerData(section, orientation, role);
    qCDebug(lcOstrelDebug) << "CTreeModelAdaptor::headerData" << section << orientation << role << value;
    return value;
}

QHash<int, QByteArray> CTreeModelAdaptor::roleNames() const
{
    return m_model ? m_model->roleNames() : QHash<int, QByteArray>();
}

// ---- Mapping and row queries

QModelIndex CTreeModelAdaptor::mapToModel(const QModelIndex& index) const
{
    if (!m_model || !index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return {};
    const QModelIndex& item = m_items[index.row()].index;
    return m_model->index(item.row(), index.column(), item.parent());
}

QModelIndex CTreeModelAdaptor::mapFromModel(const QModelIndex& index) const
{
    // Row and parent are compared but not the column, so a cell in any column finds its flat row.
    // A hidden item gives an invalid index.
    if (!index.isValid())
        return {};
    const QModelIndex parent = index.parent();
    for (int row = 0; row < m_items.size(); ++row) {
        const QModelIndex& item = m_items[row].index;
        if (item.row() == index.row() && item.parent() == parent)
            return this->index(row, index.column());
    }
    return {};
}

bool CTreeModelAdaptor::isExpanded(int row) const
{
    return row >= 0 && row < m_items.size() && m_items[row].expanded;
}

bool CTreeModelAdaptor::isExpanded(const QModelIndex& index) const
{
    // Unlike the row version this also answers for hidden items, from m_expandedItems. An invalid
    // index counts as expanded while a model is set.
    if (!m_model)
        return false;
    return !index.isValid() || m_expandedItems.contains(index);
}

bool CTreeModelAdaptor::hasChildren(int row) const
{
    return m_model && row >= 0 && row < m_items.size() && m_model->hasChildren(m_items[row].index);
}

bool CTreeModelAdaptor::hasSiblings(int row) const
{
    if (!m_model || row < 0 || row >= m_items.size())
        return false;
    const QModelIndex& item = m_items[row].index;
    // True while a later sibling exists: of three children, rows 0 and 1 give true and row 2 gives
    // false.
    return item.row() != m_model->rowCount(item.parent()) - 1;
}

int CTreeModelAdaptor::depthAtRow(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items[row].depth : 0;
}

// Gives -1 for a hidden item, the root or an invalid index. Entries hold column 0, so other
// columns do not match. m_lastItemIndex is only a search hint: it may lie past the end after a
// removal, and the loop bounds allow for that.
int CTreeModelAdaptor::itemIndex(const QModelIndex& index) const
{
    if (!index.isValid() || isRoot(index) || m_items.isEmpty())
        return -1;
    const int count = static_cast<int>(m_items.size());
    const auto matches = [&](int row) {
        if (m_items[row].index != index)
            return false;
        m_lastItemIndex = row;
        return true;
    };
    // Outward from the last hit, then the rest of each side.
    const int localCount = std::min(m_lastItemIndex - 1, count - m_lastItemIndex);
    // With the last hit at 5 and 8 rows, localCount is 3 and the rows are tried as 5, 4, 6, 3, 7,
    // 2. The next loop starts at 8 and has nothing left; the last one tries 1 and 0.
    for (int i = 0; i < localCount; ++i) {
        if (matches(m_lastItemIndex + i))
            return m_lastItemIndex;
        if (matches(m_lastItemIndex - i - 1))
            return m_lastItemIndex;
    }
    for (int row = std::max(0, m_lastItemIndex + localCount); row < count; ++row) {
        if (matches(row))
            return row;
    }
    for (int row = std::min(count, m_lastItemIndex - localCount) - 1; row >= 0; --row) {
        if (matches(row))
            return row;
    }
    return -1;
}

// For an expanded item the end is found by climbing until an ancestor has a next sibling; the row
// before that sibling is the answer. With A, its only child B, B's child C and then D at rows 0 to
// 3, B leads to D and gives 2.
int CTreeModelAdaptor::lastChildIndex(const QModelIndex& index) const
{
    if (!m_expandedItems.contains(index))
        return itemIndex(index);
    // The subtree ends before the next item at this level or above.
    QModelIndex ancestor = index.parent();
    while (ancestor.isValid() && !isRoot(ancestor)) {
        const QModelIndex next = ancestor.sibling(ancestor.row() + 1, 0);
        if (next.isValid())
            return itemIndex(next) - 1;
        ancestor = ancestor.parent();
    }
    return static_cast<int>(m_items.size()) - 1;
}

int CTreeModelAdaptor::lastRowOfSubtree(const QModelIndex& index) const
{
    const int rows = m_model->rowCount(index);
    int last = -1;
    if (m_expandedItems.contains(index) && rows > 0)
        last = lastChildIndex(m_model->index(rows - 1, 0, index));
    return last == -1 ? itemIndex(index) : last;
}

bool CTreeModelAdaptor::childrenVisible(const QModelIndex& index) const
{
    // The root counts only while the list has rows; another item must be both expanded and visible
    // itself.
    return (isRoot(index) && !m_items.isEmpty()) || (m_expandedItems.contains(index) && itemIndex(index) != -1);
}

int CTreeModelAdaptor::depthOf(const QModelIndex& index) const
{
    const int row = itemIndex(index);
    return row == -1 ? -1 : m_items[row].depth;
}

// ---- Filling

void CTreeModelAdaptor::clearModelData()
{
    beginResetModel();
    m_items.clear();
    m_expandedItems.clear();
    endResetModel();
}

void CTreeModelAdaptor::fetchMoreIfPossible(const QModelIndex& parent)
{
    if (m_model->hasChildren(parent) && m_model->canFetchMore(parent))
        m_model->fetchMore(parent);
}

void CTreeModelAdaptor::showModelTopLevelItems(bool doInsertRows)
{
    if (!m_model)
        return;
    fetchMoreIfPossible(m_rootIndex);
    const int rows = m_model->rowCount(m_rootIndex);
    if (rows > 0)
        showModelChildItems(TreeItem { m_rootIndex, 0, false }, 0, rows - 1, doInsertRows, true);
}

void CTreeModelAdaptor::showModelChildItems(
    const TreeItem& parentItem, int start, int end, bool doInsertRows, bool doExpandPendingRows)
{
    // parentItem may be an entry of m_items, as in relayoutChildren, so it is read only before the
    // insert below, which can move the entries in memory.
    const QModelIndex parent = parentItem.index;
    const bool belowAnItem = parent.isValid() && !isRoot(parent);
    const int rowIdx = belowAnItem ? itemIndex(parent) + 1 : 0;
    // A hidden parent has itemIndex -1 and so rowIdx 0. Its children, like those of a collapsed
    // one, get no rows now.
    if (belowAnItem && (rowIdx == 0 || !parentItem.expanded))
        return;
    if (m_model->rowCount(parent) == 0) {
        fetchMoreIfPossible(parent);
        return;
    }
    const int insertCount = end - start + 1;
    int startIdx = rowIdx;
    // A block at the front goes right below its parent. Otherwise it takes the next sibling's row
    // or, without one, follows the previous sibling's whole subtree. Inserting children 2 and 3
    // while child 4 is at flat row 9 gives startIdx 9 and moves child 4 to 11.
    if (start > 0) {
        const QModelIndex next = m_model->index(end + 1, 0, parent);
        startIdx = next.isValid() ? itemIndex(next) : lastChildIndex(m_model->index(start - 1, 0, parent)) + 1;
    }
    const int depth = rowIdx == 0 ? 0 : parentItem.depth + 1;
    if (doInsertRows)
        beginInsertRows(QModelIndex(), startIdx, startIdx + insertCount - 1);
    // The rows below move once for the whole block, not once per item.
    m_items.insert(startIdx, insertCount, TreeItem {});
    for (int i = 0; i < insertCount; ++i) {
        TreeItem& item = m_items[startIdx + i];
        item.index = m_model->index(start + i, 0, parent);
        item.depth = depth;
        // An item expanded while it was hidden gets its flag back here and is queued so that its
        // own children follow.
        item.expanded = m_expandedItems.contains(item.index);
        if (item.expanded)
            m_itemsToExpand.push_back(item);
    }
    if (doInsertRows)
        endInsertRows();
    if (doExpandPendingRows)
        expandPendingRows(doInsertRows);
}

// Works through a queue instead of recursing: showing one item's children may append more expanded
// items, and the final false keeps that call from draining the queue itself.
void CTreeModelAdaptor::expandPendingRows(bool doInsertRows)
{
    while (!m_itemsToExpand.empty()) {
        const TreeItem item = m_itemsToExpand.front();
        m_itemsToExpand.pop_front();
        const int rows = m_model->rowCount(item.index);
        if (rows == 0)
            fetchMoreIfPossible(item.index);
        else
            showModelChildItems(item, 0, rows - 1, doInsertRows, false);
    }
}

// With doRemoveRows false only the list changes and no signal is sent. A negative bound, which
// itemIndex gives for an item without a row, makes the call do nothing.
void CTreeModelAdaptor::removeVisibleRows(int start, int end, bool doRemoveRows)
{
    if (start < 0 || end < 0 || start > end)
        return;
    if (doRemoveRows)
        beginRemoveRows(QModelIndex(), start, end);
    m_items.remove(start, end - start + 1);
    if (doRemoveRows) {
        endRemoveRows();
        // The rows below now stand for other source positions.
        if (start < m_items.size())
            queueDataChanged(index(start, 0), index(static_cast<int>(m_items.size()) - 1, 0), { ModelIndexRole });
    }
}

// ---- Expansion

void CTreeModelAdaptor::expandRow(int row)
{
    if (!m_model || row < 0 || row >= m_items.size() || m_items[row].expanded)
        return;
    TreeItem& item = m_items[row];
    if ((m_model->flags(item.index) & Qt::ItemNeverHasChildren) || !m_model->hasChildren(item.index))
        return;
    // Flag and set change before the item is queued, because showModelChildItems skips a copy
    // whose flag is false.
    item.expanded = true;
    m_expandedItems.insert(item.index);
    const QModelIndex flat = index(row, 0);
    emit dataChanged(flat, flat, { ExpandedRole });
    m_itemsToExpand.push_back(item);
    expandPendingRows(true);
}

void CTreeModelAdaptor::collapseRow(int row)
{
    if (!m_model || !isExpanded(row))
        return;
    // The ExpandedRole change is held back until the child rows are gone, so listeners see the
    // shortened list.
    enableSignalAggregation();
    TreeItem& item = m_items[row];
    item.expanded = false;
    // Only this item leaves the set; expanded descendants stay in it and open again when this item
    // is next expanded.
    m_expandedItems.remove(item.index);
    queueRowChanged(row, { ExpandedRole });
    const QModelIndex source = item.index;
    const int rows = m_model->rowCount(source);
    if (!(m_model->flags(source) & Qt::ItemNeverHasChildren) && m_model->hasChildren(source) && rows > 0)
        removeVisibleRows(row + 1, lastChildIndex(m_model->index(rows - 1, 0, source)), true);
    disableSignalAggregation();
}

// Also accepts a hidden item, which is only recorded until showModelChildItems gives it a row. The
// expanded signal comes from here; calling expandRow directly does not send it.
void CTreeModelAdaptor::expand(const QModelIndex& index)
{
    if (!m_model || !index.isValid() || !m_model->hasChildren(index) || m_expandedItems.contains(index))
        return;
    const int row = itemIndex(index);
    if (row != -1)
        expandRow(row);
    else
        m_expandedItems.insert(index);
    emit expanded(index);
}

void CTreeModelAdaptor::collapse(const QModelIndex& index)
{
    if (!m_model || !index.isValid() || !m_model->hasChildren(index) || !m_expandedItems.contains(index))
        return;
    const int row = itemIndex(index);
    if (row != -1)
        collapseRow(row);
    else
        m_expandedItems.remove(index);
    emit collapsed(index);
}

// ---- Change aggregation

void CTreeModelAdaptor::disableSignalAggregation()
{
    // Each enableSignalAggregation needs one matching call. Pairs may nest: going from 2 to 1
    // sends nothing, and reaching 0 sends the queue.
    if (--m_signalAggregatorStack == 0)
        emitQueuedSignals();
}

void CTreeModelAdaptor::queueDataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (m_signalAggregatorStack < 1)
        emit dataChanged(topLeft, bottomRight, roles);
    else
        m_queuedDataChanged.Append(topLeft, bottomRight, roles);
}

void CTreeModelAdaptor::queueRowChanged(int row, const QList<int>& roles)
{
    const QModelIndex flat = index(row, 0);
    queueDataChanged(flat, flat, roles);
}

void CTreeModelAdaptor::emitQueuedSignals()
{
    // TakeMerged empties the queue before the first signal, so changes caused by a listener cannot
    // alter the list being walked.
    for (const CDataChangeQueue::Change& change : m_queuedDataChanged.TakeMerged())
        emit dataChanged(change.topLeft, change.bottomRight, change.roles);
}

// ---- Source listeners

void CTreeModelAdaptor::modelHasBeenDestroyed()
{
    clearModelData();
    emit modelChanged(nullptr);
}

void CTreeModelAdaptor::modelHasBeenReset()
{
    clearModelData();
    showModelTopLevelItems(true);
}

void CTreeModelAdaptor::modelDataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    const QModelIndex parent = topLeft.parent();
    if (parent.isValid() && !childrenVisible(parent))
        return;
    int topIndex = itemIndex(topLeft.siblingAtColumn(0));
    if (topIndex == -1)
        return;
    const int count = static_cast<int>(m_items.size());
    // One notification per run of adjacent visible siblings.
    for (int i = topLeft.row();;) {
        // i is the source row of topIndex. Say source rows 1 to 3 changed and sit at flat rows 1,
        // 2 and 5, with two children of row 2 between. The first pass sends 1 to 2, the search
        // skips to 5, and the second pass sends 5 and ends.
        int bottomIndex = topIndex;
        while (bottomIndex + 1 < count && m_items[bottomIndex].index.row() != bottomRight.row()
            && m_items[bottomIndex + 1].index.parent() == parent)
            ++bottomIndex;
        emit dataChanged(index(topIndex, topLeft.column()), index(bottomIndex, bottomRight.column()), roles);
        i += bottomIndex - topIndex;
        if (i >= bottomRight.row())
            return;
        topIndex = bottomIndex + 1;
        while (topIndex < count && m_items[topIndex].index.parent() != parent)
            ++topIndex;
        if (topIndex == count)
            return;
        ++i;
    }
}

void CTreeModelAdaptor::relayoutChildren(int parentRow, const QModelIndex& parent)
{
    const int rows = m_model->rowCount(parent);
    if (rows == 0)
        return;
    const int lastRow = lastChildIndex(m_model->index(rows - 1, 0, parent));
    removeVisibleRows(parentRow + 1, lastRow, false);
    // The root has no flat row and comes in as -1. Neither branch sends row signals, since
    // modelLayoutChanged puts layout signals around the call.
    if (parentRow == -1)
        showModelTopLevelItems(false);
    else
        showModelChildItems(m_items[parentRow], 0, rows - 1, false, true);
    // The parent's own column count: the children of a leaf have none.
    const int columns = m_model->columnCount(parent);
    if (lastRow > parentRow && columns > 0)
        emit dataChanged(index(parentRow + 1, 0), index(lastRow, columns - 1));
}

void CTreeModelAdaptor::modelLayoutChanged(const QList<QPersistentModelIndex>& parents)
{
    if (parents.isEmpty()) {
        emit layoutAboutToBeChanged();
        m_items.clear();
        showModelTopLevelItems(false);
        const int columns = m_model->columnCount(m_rootIndex);
        if (!m_items.isEmpty() && columns > 0)
            emit dataChanged(index(0, 0), index(static_cast<int>(m_items.size()) - 1, columns - 1));
        emit layoutChanged();
        return;
    }
    bool announced = false;
    for (const QPersistentModelIndex& parent : parents) {
        if (!m_expandedItems.contains(parent) && !isRoot(parent))
            continue;
        if (!announced) {
            emit layoutAboutToBeChanged();
            announced = true;
        }
        const int row = itemIndex(parent);
        if (row != -1 || isRoot(parent))
            relayoutChildren(row, parent);
    }
    if (announced)
        emit layoutChanged();
}

void CTreeModelAdaptor::modelRowsInserted(const QModelIndex& parent, int start, int end)
{
    // The root has no entry of its own, hence this one; showModelChildItems gives top-level rows
    // depth 0 without reading its depth.
    TreeItem parentItem { m_rootIndex, 0, false };
    if (const int row = itemIndex(parent); row != -1) {
        queueRowChanged(row, { HasChildrenRole });
        if (!m_items[row].expanded)
            return;
        parentItem = m_items[row];
    } else if (!isRoot(parent)) {
        return;
    }
    showModelChildItems(parentItem, start, end, true, true);
}

void CTreeModelAdaptor::modelRowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Lowered again in modelRowsRemoved, so changes wait until the source has finished. The rows
    // leave the list now, while the source still resolves their indexes.
    enableSignalAggregation();
    if (isRoot(parent) || childrenVisible(parent)) {
        const int startIndex = itemIndex(m_model->index(start, 0, parent));
        // The block includes the open children of the last removed item: at row 4 with two visible
        // children it ends at 6.
        const int endIndex = lastRowOfSubtree(m_model->index(end, 0, parent));
        removeVisibleRows(startIndex, endIndex, true);
    }
    // Descendants stay in the set until modelRowsRemoved, which knows them by their persistent
    // indexes having become invalid.
    for (int row = start; row <= end; ++row)
        m_expandedItems.remove(m_model->index(row, 0, parent));
}

void CTreeModelAdaptor::modelRowsRemoved(const QModelIndex& parent, int, int)
{
    // Forget the expansion of the removed items' descendants.
    m_expandedItems.removeIf([](const QPersistentModelIndex& index) { return !index.isValid(); });
    if (const int row = itemIndex(parent); row != -1)
        queueRowChanged(row, { HasChildrenRole });
    disableSignalAggregation();
}

void CTreeModelAdaptor::modelRowsAboutToBeMoved(const QModelIndex& sourceParent, int sourceStart, int sourceEnd,
    const QModelIndex& destinationParent, int destinationRow)
{
    // The case depends on which parents show their children: both means a move, only the source a
    // removal, only the destination an insertion in modelRowsMoved. Queued changes wait, so none
    // goes out inside an open move.
    enableSignalAggregation();
    m_visibleRowsMoved = false;
    if (!childrenVisible(sourceParent))
        return; // shown as an insertion once moved
    if (!childrenVisible(destinationParent)) {
        // This raises the counter a second time; modelRowsRemoved, called from modelRowsMoved,
        // lowers it.
        modelRowsAboutToBeRemoved(sourceParent, sourceStart, sourceEnd);
        const int destinationItem = itemIndex(destinationParent);
        if (destinationItem != -1 && m_model->rowCount(destinationParent) == 0)
            queueRowChanged(destinationItem, { HasChildrenRole });
        return;
    }
    // The root counts as -1: from the root to below an item at depth 2 the difference is 3, so
    // depth 0 becomes 3.
    const int depthDifference = depthOf(destinationParent) - depthOf(sourceParent);
    const int startIndex = itemIndex(m_model->index(sourceStart, 0, sourceParent));
    const int endIndex = lastRowOfSubtree(m_model->index(sourceEnd, 0, sourceParent));
    const int destinationRows = m_model->rowCount(destinationParent);
    // The block goes in front of this row, counted before the move. Behind the last child it must
    // follow that child's whole subtree, not just its row.
    int destIndex;
    if (destinationRow < destinationRows)
        destIndex = itemIndex(m_model->index(destinationRow, 0, destinationParent));
    else if (destinationRow > 0)
        destIndex = lastChildIndex(m_model->index(destinationRow - 1, 0, destinationParent)) + 1;
    else
        destIndex = itemIndex(destinationParent) + 1; // an expanded parent without children
    const int total = endIndex - startIndex + 1;
    // beginMoveRows refuses a target inside or directly behind the block. The result is kept
    // because endMoveRows may only follow a begun move.
    m_visibleRowsMoved
        = startIndex != destIndex && beginMoveRows(QModelIndex(), startIndex, endIndex, QModelIndex(), destIndex);

    // The swaps shift the rows in between but can mix up the block, so it is written back from
    // this copy. Moving a and b of a b c d e to 5 leaves c d e b a; writing a b at offset 3 gives
    // c d e a b.
    const QList<TreeItem> moved = m_items.mid(startIndex, total);
    int offset;
    if (destIndex > endIndex) {
        for (int i = endIndex + 1; i < destIndex; ++i)
            std::swap(m_items[i], m_items[i - total]);
        offset = destIndex - total;
    } else {
        for (int i = startIndex - 1; i >= destIndex; --i)
            std::swap(m_items[i], m_items[i + total]);
        offset = destIndex;
    }
    for (int i = 0; i < total; ++i) {
        m_items[offset + i] = moved[i];
        m_items[offset + i].depth += depthDifference;
    }

    const int top = std::min(startIndex, offset);
    int bottom = std::max(endIndex, offset + total - 1);
    // A move between parents also renumbers later siblings in the source, so the range grows to
    // cover the children of the parent at its lower end.
    if (sourceParent != destinationParent) {
        const QModelIndex& bottomParent = bottom == endIndex ? sourceParent : destinationParent;
        const int rows = m_model->rowCount(bottomParent);
        if (rows >= 1)
            bottom = std::max(bottom, lastChildIndex(m_model->index(rows - 1, 0, bottomParent)));
    }
    bottom = std::min(bottom, static_cast<int>(m_items.size()) - 1);
    queueDataChanged(index(top, 0), index(bottom, 0), { ModelIndexRole });
    if (depthDifference != 0)
        queueDataChanged(index(offset, 0), index(offset + total - 1, 0), { DepthRole });
}

void CTreeModelAdaptor::modelRowsMoved(const QModelIndex& sourceParent, int sourceStart, int sourceEnd,
    const QModelIndex& destinationParent, int destinationRow)
{
    if (!childrenVisible(sourceParent))
        modelRowsInserted(destinationParent, destinationRow, destinationRow + sourceEnd - sourceStart);
    else if (!childrenVisible(destinationParent))
        modelRowsRemoved(sourceParent, sourceStart, sourceEnd);
    if (m_visibleRowsMoved)
        endMoveRows();
    // A visible parent left without children is collapsed, so children it gets later do not show
    // up by themselves.
    if (const int row = itemIndex(sourceParent); row != -1 && m_model->rowCount(sourceParent) == 0) {
        collapseRow(row);
        queueRowChanged(row, { ExpandedRole, HasChildrenRole });
    }
    disableSignalAggregation();
}

QItemSelection CTreeModelAdaptor::selectionForRowRange(const QModelIndex& fromIndex, const QModelIndex& toIndex) const
{
    int from = itemIndex(fromIndex);
    int to = itemIndex(toIndex);
    QItemSelection selection;
    if (from == -1) {
        if (to != -1)
            selection.append(QItemSelectionRange(toIndex, toIndex));
        return selection;
    }
    to = std::max(to, 0);
    if (from > to)
        std::swap(from, to);
    // One range per source parent, from its first to its last row here.
    QHash<QModelIndex, std::pair<QModelIndex, QModelIndex>> ranges;
    // A selection range needs one common parent, but flat rows mix levels. For A, A1, A2, B with
    // A1 and A2 below A, A opens one range, A1 to A2 form another, and B extends the first.
    for (int row = from; row <= to;) {
        const QModelIndex first = m_items[row].index;
        const QModelIndex parent = first.parent();
        int last = row;
        while (last + 1 <= to && m_items[last + 1].index.parent() == parent)
            ++last;
        const QModelIndex lastIndex = m_items[last].index;
        auto found = ranges.find(parent);
        if (found == ranges.end())
            ranges.insert(parent, { first, lastIndex });
        else
            found->second = lastIndex;
        row = last + 1;
    }
    for (const auto& [first, last] : std::as_const(ranges))
        selection.append(QItemSelectionRange(first, last));
    return selection;
}
