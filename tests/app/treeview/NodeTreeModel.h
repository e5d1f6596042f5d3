/*
 * Keeps a tree of nodes, each owned by its parent's child vector, and offers it to Qt as an item
 * model with one column. An index carries a raw pointer to its node, which NodeOf gives back, and
 * the invalid index stands for the root. Insert, Remove and Move change the vectors between Qt's
 * begin and end calls, so that whoever watches the model hears of each change.
 */
#pragma once

// A tree of named nodes as an item model that moves rows (QStandardItemModel
// only removes and inserts them), for the tree model adaptor's tests.

#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <vector>

namespace ostrel::test {

class NodeTreeModel : public QAbstractItemModel {
public:
    struct Node {
        QString name;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;

        int Row() const
        {
            // Searches the parent's children each time, so no stored row can go stale after a
            // move. The root has no parent and must not be asked.
            const auto& siblings = parent->children;
            for (std::size_t i = 0; i < siblings.size(); ++i) {
                if (siblings[i].get() == this)
                    return static_cast<int>(i);
            }
            return -1;
        }
    };

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        if (!hasIndex(row, column, parent))
            return {};
        return createIndex(row, column, NodeOf(parent)->children[static_cast<std::size_t>(row)].get());
    }

    QModelIndex parent(const QModelIndex& index) const override
    {
        Node* parent = index.isValid() ? NodeOf(index)->parent : nullptr;
        // Top-level nodes have m_root as parent, which has to come out as the invalid index.
        return parent && parent != &m_root ? IndexOf(parent) : QModelIndex();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.column() > 0 ? 0 : static_cast<int>(NodeOf(parent)->children.size());
    }

    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        return index.isValid() && role == Qt::DisplayRole ? QVariant(NodeOf(index)->name) : QVariant();
    }

    Node* NodeOf(const QModelIndex& index) const
    {
        return index.isValid() ? static_cast<Node*>(index.internalPointer()) : const_cast<Node*>(&m_root);
    }

    QModelIndex IndexOf(Node* node) const
    {
        return node == &m_root ? QModelIndex() : createIndex(node->Row(), 0, node);
    }

    QModelIndex Insert(const QModelIndex& parent, int row, const QString& name)
    {
        Node* node = NodeOf(parent);
        beginInsertRows(parent, row, row);
        auto child = std::make_unique<Node>();
        child->name = name;
        child->parent = node;
        node->children.insert(node->children.begin() + row, std::move(child));
        endInsertRows();
        return index(row, 0, parent);
    }

    void Remove(const QModelIndex& index)
    {
        Node* parent = NodeOf(index)->parent;
        beginRemoveRows(index.parent(), index.row(), index.row());
        parent->children.erase(parent->children.begin() + index.row());
        endRemoveRows();
    }

    // Moves the node to `row` among the destination's children as they are
    // before the move; false where item models allow no move.
    bool Move(const QModelIndex& index, const QModelIndex& destination, int row)
    {
        const QModelIndex from = index.parent();
        // Qt refuses a move into the node's own subtree or to the place it already has, before
        // anything has changed.
        if (!beginMoveRows(from, index.row(), index.row(), destination, row))
            return false;
        Node* source = NodeOf(from);
        Node* target = NodeOf(destination);
        std::unique_ptr<Node> node = std::move(source->children[static_cast<std::size_t>(index.row())]);
        source->children.erase(source->children.begin() + index.row());
        // Erasing the node shifts later siblings down by one: moving row 0 to 2 among three
        // siblings inserts at 1, between the former rows 1 and 2.
        if (source == target && row > index.row())
            --row;
        node->parent = target;
        target->children.insert(target->children.begin() + row, std::move(node));
        endMoveRows();
        return true;
    }

private:
    Node m_root;
};

} // namespace ostrel::test
