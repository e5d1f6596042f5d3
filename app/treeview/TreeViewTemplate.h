#pragma once

#include "app/treeview/TreeViewStyleHints.h"

#include <QModelIndex>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/private/qquicktableview_p.h>

class CTreeViewTemplate;
class CTreeViewTemplatePrivate;

// What a delegate of a tree view knows of its row: the view, whether the row
// has children and is expanded, and its depth (-1 until the view tells).
class CTreeViewTemplateAttached : public QQuickTableViewAttached {
    Q_OBJECT
    Q_PROPERTY(CTreeViewTemplate* view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool hasChildren READ hasChildren NOTIFY hasChildrenChanged)
    Q_PROPERTY(bool isExpanded READ isExpanded NOTIFY isExpandedChanged)
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    QML_ANONYMOUS

public:
    using QQuickTableViewAttached::QQuickTableViewAttached;

    CTreeViewTemplate* view() const { return m_view; }
    bool hasChildren() const { return m_hasChildren; }
    bool isExpanded() const { return m_isExpanded; }
    int depth() const { return m_depth; }

    // Set on every refresh, without a notification.
    void setView(CTreeViewTemplate* view) { m_view = view; }
    void setHasChildren(bool hasChildren);
    void setIsExpanded(bool isExpanded);
    void setDepth(int depth);

signals:
    void hasChildrenChanged();
    void isExpandedChanged();
    void depthChanged();

private:
    QPointer<CTreeViewTemplate> m_view;
    bool m_hasChildren = false;
    bool m_isExpanded = false;
    int m_depth = -1;
};

// The QML item that shows a tree (QML type TreeViewTemplate): a table view
// fed with the flat list of the visible rows of the assigned item model,
// with expansion by row and by source index, a current index that follows
// its source item, key and mouse navigation, the attached object above and
// style hints for delegates. "CustomTreeView.qml" gives it its look.
//
// Rows and cells are those of the flat list ("view" indexes); "model"
// indexes are those of the assigned model.
class CTreeViewTemplate : public QQuickTableView {
    Q_OBJECT
    QML_NAMED_ELEMENT(TreeViewTemplate)
    QML_ATTACHED(CTreeViewTemplateAttached)
    Q_PROPERTY(QModelIndex currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(
        QModelIndex currentModelIndex READ currentModelIndex WRITE setCurrentModelIndex NOTIFY currentModelIndexChanged)
    Q_PROPERTY(QQuickItem* currentItem READ currentItem NOTIFY currentItemChanged)
    Q_PROPERTY(NavigateMode navigationMode READ navigationMode WRITE setNavigationMode NOTIFY navigationModeChanged)
    Q_PROPERTY(CTreeViewStyleHints* styleHints READ styleHints CONSTANT)

public:
    // List: a row is current as a whole, Left and Right collapse and
    // expand. Table: a cell is current, Left and Right move between columns.
    enum NavigateMode { List, Table };
    Q_ENUM(NavigateMode)

    explicit CTreeViewTemplate(QQuickItem* parent = nullptr);
    ~CTreeViewTemplate() override;

    QModelIndex currentIndex() const;
    void setCurrentIndex(const QModelIndex& viewIndex);
    QModelIndex currentModelIndex() const;
    void setCurrentModelIndex(const QModelIndex& modelIndex);
    QQuickItem* currentItem() const;
    NavigateMode navigationMode() const;
    void setNavigationMode(NavigateMode mode);
    CTreeViewStyleHints* styleHints() const;

    Q_INVOKABLE bool hasChildren(int row) const;
    Q_INVOKABLE bool hasSiblings(int row) const;
    Q_INVOKABLE int depth(int row) const;
    Q_INVOKABLE bool isExpanded(int row) const;
    Q_INVOKABLE void expand(int row);
    Q_INVOKABLE void collapse(int row);
    Q_INVOKABLE void toggleExpanded(int row);
    Q_INVOKABLE bool isModelIndexExpanded(const QModelIndex& modelIndex) const;
    Q_INVOKABLE void collapseModelIndex(const QModelIndex& modelIndex);
    Q_INVOKABLE void expandModelIndex(const QModelIndex& modelIndex);
    Q_INVOKABLE void toggleModelIndexExpanded(const QModelIndex& modelIndex);
    // The loaded column (row) under x (y) in the view's coordinates, -1 for
    // none; with includeSpacing the nearer half of a gap counts.
    Q_INVOKABLE int columnAtX(qreal x, bool includeSpacing) const;
    Q_INVOKABLE int rowAtY(qreal y, bool includeSpacing) const;
    Q_INVOKABLE QQuickItem* itemAtCell(const QPoint& cell) const;
    Q_INVOKABLE QQuickItem* itemAtIndex(const QModelIndex& viewIndex) const;
    Q_INVOKABLE QQuickItem* itemAtModelIndex(const QModelIndex& modelIndex) const;
    Q_INVOKABLE QModelIndex viewIndex(int column, int row) const;
    Q_INVOKABLE QModelIndex mapToModel(const QModelIndex& viewIndex) const;
    Q_INVOKABLE QModelIndex mapFromModel(const QModelIndex& modelIndex) const;

    static CTreeViewTemplateAttached* qmlAttachedProperties(QObject* object);

signals:
    void currentIndexChanged();
    void currentModelIndexChanged();
    void expanded(int row);
    void collapsed(int row);
    void navigationModeChanged();
    void currentItemChanged();

protected:
    void viewportMoved(Qt::Orientations orientation) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Q_DISABLE_COPY(CTreeViewTemplate)
    Q_DECLARE_PRIVATE(CTreeViewTemplate)
};
