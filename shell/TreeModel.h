#pragma once

#include "shell/TreeViewNode.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// The item model through which a tree of nodes reaches QML: pop-up menus
// build their entries from it and tree dialogs show it in the tree view.
// The model owns the root, whose children are the top-level rows; the owner
// fills the tree and then calls rebuild. The index of a node carries the
// node, in column 0 of its row in the parent's display order.
class CTreeModel : public QAbstractItemModel {
    Q_OBJECT
    // Added by the tree delegate to the height of every row: more for
    // fingers when the last input at creation was a touch.
    Q_PROPERTY(double extraPadding READ extraPadding NOTIFY onPaddingChanged)

public:
    enum Role {
        TextRole = Qt::UserRole,
        SubtextRole,
        IconRole,
        CheckboxRole,
        CheckedStateRole,
        ButtonRole,
        AppearanceRole,
    };

    explicit CTreeModel(QObject* parentObject = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parentIndex = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parentIndex = QModelIndex()) const override;
    int columnCount(const QModelIndex& parentIndex = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The node of a valid index; the root for an invalid one.
    TreeViewNode* nodeFromIndex(const QModelIndex& index) const;
    // The node's index; invalid for the root.
    QModelIndex indexOfNode(TreeViewNode* node) const;

    // Opens the branch at the ':'-separated path and asks the view to show
    // it open.
    Q_INVOKABLE void expandPath(const QString& path);
    // Selects the rows with data from one index to the other (siblings
    // only); false for invalid indexes or different parents.
    Q_INVOKABLE bool selectRange(const QModelIndex& first, const QModelIndex& second);

    // Starts a refill: the views forget every row and the root's children
    // are deleted. The rebuild after the filling ends it.
    void beginRefill();
    // After the tree was filled (with or without beginRefill): the views
    // read it afresh in order, open the expanded branches and make the first
    // selected node current (true when there is one).
    Q_INVOKABLE bool rebuild();

    double extraPadding() const { return m_extraPadding; }

    // Tells the views that the appearance of the node changed.
    void RefreshAppearance(TreeViewNode* node);
    // The first selected node below the node, each child's subtree before
    // the child; null when none is.
    static TreeViewNode* FindSelected(TreeViewNode* node);

    // Orders the children of every node of the tree; empty keeps insertion
    // order.
    std::function<bool(TreeViewNode*, TreeViewNode*)> lessThan;
    // Never shown; its children are the top-level rows.
    TreeViewNode root;

public slots:
    // A check box set from the view; a request to partly check unchecks.
    void onCheckedItem(const QModelIndex& index, int state);
    // Checks an unchecked or partly checked row, unchecks a checked one.
    void onToggleCheckstate(const QModelIndex& index);
    void onExpanded(const QModelIndex& index, bool expanded);

signals:
    void rolesChanged();
    void expandItem(const QModelIndex& index);
    void setCurrentItem(const QModelIndex& index);
    void onPaddingChanged();
    void scrollToTop();
    // The delegate's signals carry the QML item of the row's label or
    // button, the anchor of a pop-up menu. It is a QQuickItem, passed as
    // its QObject since this library has no Qt Quick.
    void clickedItem(const QModelIndex& index, QObject* item);
    void doubleClickedItem(const QModelIndex& index, QObject* item);
    void rightClickedItem(const QModelIndex& index, QObject* item);
    void clickedItemButton(const QModelIndex& index, QObject* item);
    void clickedCheckbox(const QModelIndex& index);

private:
    // After a check change from the view: the rows below and above the
    // index changed, and the owner hears of the click.
    void SignalCheckChange(const QModelIndex& index);
    // Signals the rows below the node changed, deepest first.
    void SignalDescendantsChanged(const QModelIndex& index);
    // Signals each ancestor row of the index changed.
    void SignalAncestorsChanged(const QModelIndex& index);
    // Orders the children of the node and of its expanded descendants.
    void SortExpanded(TreeViewNode* node);
    // Asks the view to open every expanded node below the node, last row
    // first.
    void EmitExpandItems(TreeViewNode* node);

    double m_extraPadding;
    // Between beginRefill and rebuild: a model reset is open.
    bool m_refilling = false;
};
