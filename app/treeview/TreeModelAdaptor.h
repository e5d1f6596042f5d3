#pragma once

#include "app/treeview/DataChangeQueue.h"

#include <QAbstractItemModel>
#include <QItemSelection>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>

#include <deque>

// Turns a hierarchical item model (the source) into the flat list of its
// visible rows, for a table view that shows a tree. An item is visible when
// its parent is the root (rootIndex) or a visible expanded item; flat row i
// is the i-th visible item in depth-first pre-order. The source's row, data,
// layout and reset signals become the matching signals of the flat model,
// so the view never rebuilds from scratch. Expansion is kept per source
// item, also while an ancestor is collapsed.
//
// Not a QML type: the tree view owns one and hands it to its table base.
class CTreeModelAdaptor : public QAbstractItemModel {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QModelIndex rootIndex READ rootIndex WRITE setRootIndex RESET resetRootIndex NOTIFY rootIndexChanged)

public:
    // Roles of the change notifications only (data() does not answer them),
    // just below the sources' first user role.
    enum {
        DepthRole = Qt::UserRole - 5,
        ExpandedRole,
        HasChildrenRole,
        HasSiblingRole, // reserved, never sent
        ModelIndexRole,
    };

    explicit CTreeModelAdaptor(QObject* parent = nullptr);

    QAbstractItemModel* model() const { return m_model; }
    QModelIndex rootIndex() const { return m_rootIndex; }
    void setRootIndex(const QModelIndex& index);
    void resetRootIndex() { setRootIndex(QModelIndex()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QModelIndex mapToModel(const QModelIndex& index) const;
    Q_INVOKABLE QModelIndex mapFromModel(const QModelIndex& index) const;
    Q_INVOKABLE QItemSelection selectionForRowRange(const QModelIndex& fromIndex, const QModelIndex& toIndex) const;

signals:
    void modelChanged(QAbstractItemModel* model);
    void rootIndexChanged();
    void expanded(const QModelIndex& index);
    void collapsed(const QModelIndex& index);

public slots:
    void expand(const QModelIndex& index);
    void collapse(const QModelIndex& index);
    void setModel(QAbstractItemModel* model);
    bool isExpanded(const QModelIndex& index) const;
    bool isExpanded(int row) const;
    bool hasChildren(int row) const;
    bool hasSiblings(int row) const;
    int depthAtRow(int row) const;
    void expandRow(int row);
    void collapseRow(int row);

private:
    struct TreeItem {
        QPersistentModelIndex index;
        int depth = 0;
        bool expanded = false;
    };

    void modelHasBeenDestroyed();
    void modelHasBeenReset();
    void modelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void modelLayoutChanged(const QList<QPersistentModelIndex>& parents);
    void modelRowsAboutToBeMoved(const QModelIndex& sourceParent, int sourceStart, int sourceEnd,
        const QModelIndex& destinationParent, int destinationRow);
    void modelRowsAboutToBeRemoved(const QModelIndex& parent, int start, int end);
    void modelRowsInserted(const QModelIndex& parent, int start, int end);
    void modelRowsMoved(const QModelIndex& sourceParent, int sourceStart, int sourceEnd,
        const QModelIndex& destinationParent, int destinationRow);
    void modelRowsRemoved(const QModelIndex& parent, int start, int end);

    void clearModelData();
    void showModelTopLevelItems(bool doInsertRows);
    void showModelChildItems(
        const TreeItem& parentItem, int start, int end, bool doInsertRows, bool doExpandPendingRows);
    void expandPendingRows(bool doInsertRows);
    void removeVisibleRows(int start, int end, bool doRemoveRows);
    void fetchMoreIfPossible(const QModelIndex& parent);
    // Replaces the flat rows below a parent (the root for an invalid row)
    // after the source reordered its children, and announces them changed.
    void relayoutChildren(int parentRow, const QModelIndex& parent);

    bool isRoot(const QModelIndex& index) const { return index == m_rootIndex; }
    int itemIndex(const QModelIndex& index) const;
    // The last flat row of the subtree that ends with `index`, a last child.
    int lastChildIndex(const QModelIndex& index) const;
    // The last flat row of the subtree of a visible item.
    int lastRowOfSubtree(const QModelIndex& index) const;
    bool childrenVisible(const QModelIndex& index) const;
    // The depth of a visible item, -1 for the root.
    int depthOf(const QModelIndex& index) const;

    void enableSignalAggregation() { ++m_signalAggregatorStack; }
    void disableSignalAggregation();
    void queueDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void queueRowChanged(int row, const QList<int>& roles);
    void emitQueuedSignals();

    QPointer<QAbstractItemModel> m_model;
    QPersistentModelIndex m_rootIndex;
    QList<TreeItem> m_items;
    QSet<QPersistentModelIndex> m_expandedItems;
    std::deque<TreeItem> m_itemsToExpand;
    mutable int m_lastItemIndex = 0;
    bool m_visibleRowsMoved = false;
    int m_signalAggregatorStack = 0;
    CDataChangeQueue m_queuedDataChanged;
};
