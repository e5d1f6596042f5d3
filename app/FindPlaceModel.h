#pragma once

#include "shell/TreeModel.h"

#include <QModelIndex>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class TreeViewNode;

// The tree of the find place dialog: a branch may count rows it has not
// made yet, which it makes when the view opens it. Until then the view
// shows it as a closed branch.
class CFindPlaceModel : public CTreeModel {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit CFindPlaceModel(QObject* parentObject = nullptr);

    bool hasChildren(const QModelIndex& parentIndex = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parentIndex) const override;
    void fetchMore(const QModelIndex& parentIndex) override;

    // The rows the node holds but has not made; 0 when none wait.
    std::function<std::size_t(const TreeViewNode&)> rowsToMake;
    // Makes the rows the node counts, children of it not yet in its list;
    // fewer when some can no longer be made.
    std::function<std::vector<std::unique_ptr<TreeViewNode>>(TreeViewNode&)> makeRows;
};
