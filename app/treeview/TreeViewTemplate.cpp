/*
 * Shows a tree in a table view by putting an adaptor, which lists the visible rows flat, between
 * the assigned model and the table. The current cell is kept as a persistent source index; flat
 * indexes are worked out from it on demand, and polishes and viewport moves compare it with a
 * snapshot to announce changes. Keys and clicks end in storeCurrent or in expand and collapse,
 * which change the adaptor before they tell the delegate and emit. Delegates learn their row's
 * state from an attached object, written when an item is created, reused or reported as changed.
 */
#include "app/treeview/TreeViewTemplate.h"

#include "app/treeview/TreeModelAdaptor.h"

#include <QJSValue>
#include <QQmlInfo>
#include <QtQuick/private/qquicktableview_p_p.h>

#include <algorithm>

namespace {

// Stores the value; false when it was there already.
template <class T> bool SetIfChanged(T& member, T value)
{
    // Refreshes write the same values again and again; this early return keeps them from
    // re-evaluating the bindings of delegates whose state has not changed.
    if (member == value)
        return false;
    member = value;
    return true;
}

// The loaded section (column or row) under a position, the sections
// walked from the loaded table's first edge; with includeSpacing each half
// of a gap belongs to the section beside it, else a gap gives -1.
template <class Sections, class SizeOf>
int SectionAt(
    qreal position, qreal firstEdge, const Sections& sections, qreal spacing, bool includeSpacing, const SizeOf& sizeOf)
{
    // Example with widths 100 and 50, spacing 10 and first edge 0: the sections cover 0 to 100 and
    // 110 to 160. With a margin of 5, position 104 gives the first section and 105 the second;
    // without a margin both give -1.
    const qreal margin = includeSpacing ? spacing / 2 : 0;
    qreal start = firstEdge;
    for (int section : sections) {
        const qreal end = start + sizeOf(section);
        // Sections come in ascending order, so the first one whose end lies past the position
        // decides. If the position is also before that section's start, it is in a gap or ahead of
        // the first edge.
        if (position < end + margin)
            return position >= start - margin ? section : -1;
        start = end + spacing;
    }
    return -1;
}

} // namespace

void CTreeViewTemplateAttached::setHasChildren(bool hasChildren)
{
    if (SetIfChanged(m_hasChildren, hasChildren))
        emit hasChildrenChanged();
}

void CTreeViewTemplateAttached::setIsExpanded(bool isExpanded)
{
    if (SetIfChanged(m_isExpanded, isExpanded))
        emit isExpandedChanged();
}

// Depth starts at -1, so a first write of 0 counts as a change and is announced.
void CTreeViewTemplateAttached::setDepth(int depth)
{
    if (SetIfChanged(m_depth, depth))
        emit depthChanged();
}

// The table base always shows the adaptor; the model QML assigns becomes
// the adaptor's source.
class CTreeViewTemplatePrivate : public QQuickTableViewPrivate {
public:
    Q_DECLARE_PUBLIC(CTreeViewTemplate)

    QVariant modelImpl() const override { return assignedTreeModel; }
    void setModelImpl(const QVariant& newModel) override;
    void initItemCallback(int serializedModelIndex, QObject* object) override;
    void itemReusedCallback(int serializedModelIndex, QObject* object) override;
    void updatePolish() override;

    // Row -1, which an invalid index reports, fails this test, so callers can pass on the row of
    // an unmapped index without checking it.
    bool inRange(int row) const { return row >= 0 && row < proxyModel.rowCount(); }
    QQuickItem* loadedItem(int column, int row) const;
    void updateAttached(QQuickItem* item, int row);
    void updateAttachedIsExpanded(int row, bool isExpanded);
    void refreshAttached(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    // Announces a current index the source moved, and a changed current item.
    void checkCurrentIndex();
    void moveCurrent(int dx, int dy);
    void storeCurrent(const QModelIndex& modelIndex);

    CTreeModelAdaptor proxyModel;
    // The value exactly as QML assigned it, possibly still wrapped in a QJSValue; modelImpl gives
    // it back so that QML never sees the adaptor.
    QVariant assignedTreeModel;
    // An index of the source model, not of the adaptor. Being persistent, it follows its item when
    // the source inserts, removes or moves rows.
    QPersistentModelIndex currentModelIndex;
    // A plain copy that does not follow the source, which is what makes a move detectable. It is
    // only compared, since it may be stale.
    QModelIndex lastSeenCurrentIndex;
    // The item last announced as current. Items come and go as the table loads and unloads, so
    // this is a guarded pointer and not an owner.
    QPointer<QQuickItem> currentItem;
    QPointF contentPositionAtPress;
    CTreeViewTemplate::NavigateMode navigationMode = CTreeViewTemplate::List;
    CTreeViewStyleHints styleHints;
};

// Keeps the assigned value for modelImpl, gives the adaptor its new source and schedules a full
// rebuild. The table's own model stays the adaptor throughout.
void CTreeViewTemplatePrivate::setModelImpl(const QVariant& newModel)
{
    Q_Q(CTreeViewTemplate);
    if (newModel == assignedTreeModel)
        return;
    assignedTreeModel = newModel;
    QVariant plain = newModel;
    // QML can pass a model wrapped in a JavaScript value; qobject_cast needs the QObject pointer
    // inside it.
    if (plain.userType() == qMetaTypeId<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    if (plain.isNull())
        proxyModel.setModel(nullptr);
    else if (auto* itemModel = qobject_cast<QAbstractItemModel*>(plain.value<QObject*>()))
        proxyModel.setModel(itemModel);
    else
        qmlWarning(q) << "treeView only accept models of type QAbstractItemModel";
    scheduleRebuildTable(RebuildOption::All);
    emit q->modelChanged();
}

// The serialized index counts cells, not rows, so cellAtModelIndex turns it back into a cell,
// whose y is the flat row.
void CTreeViewTemplatePrivate::initItemCallback(int serializedModelIndex, QObject* object)
{
    QQuickTableViewPrivate::initItemCallback(serializedModelIndex, object);
    updateAttached(qobject_cast<QQuickItem*>(object), cellAtModelIndex(serializedModelIndex).y());
}

// A reused item still carries the state of the row it showed before; without this refresh it would
// draw that row's depth and indicator.
void CTreeViewTemplatePrivate::itemReusedCallback(int serializedModelIndex, QObject* object)
{
    QQuickTableViewPrivate::itemReusedCallback(serializedModelIndex, object);
    updateAttached(qobject_cast<QQuickItem*>(object), cellAtModelIndex(serializedModelIndex).y());
}

void CTreeViewTemplatePrivate::updatePolish()
{
    QQuickTableViewPrivate::updatePolish();
    // While a load request is active the set of loaded items is still changing, so the check waits
    // for a polish that finishes with the table at rest.
    if (!loadRequest.isActive())
        checkCurrentIndex();
}

// Returns null for a cell that has no loaded item, which the callers use as the test for being
// loaded.
QQuickItem* CTreeViewTemplatePrivate::loadedItem(int column, int row) const
{
    const FxTableItem* item = loadedTableItem(QPoint(column, row));
    return item ? item->item.data() : nullptr;
}

void CTreeViewTemplatePrivate::updateAttached(QQuickItem* item, int row)
{
    if (!item)
        return;
    Q_Q(CTreeViewTemplate);
    // This call creates the attached object if the delegate has none yet.
    auto* attached = qobject_cast<CTreeViewTemplateAttached*>(qmlAttachedPropertiesObject<CTreeViewTemplate>(item));
    if (!attached)
        return;
    // The view comes first, so a handler run by one of the notifying setters below can already
    // reach it.
    attached->setView(q);
    attached->setIsExpanded(proxyModel.isExpanded(row));
    attached->setHasChildren(proxyModel.hasChildren(row));
    attached->setDepth(proxyModel.depthAtRow(row));
}

// Writes to the item in column 0 only. If the row has no loaded item nothing is lost:
// updateAttached asks the adaptor when one is created.
void CTreeViewTemplatePrivate::updateAttachedIsExpanded(int row, bool isExpanded)
{
    if (QQuickItem* item = loadedItem(0, row)) {
        auto* attached = qobject_cast<CTreeViewTemplateAttached*>(qmlAttachedPropertiesObject<CTreeViewTemplate>(item));
        if (attached)
            attached->setIsExpanded(isExpanded);
    }
}

// Runs for each dataChanged of the adaptor, whichever roles changed. Both corners are included,
// and cells that are not loaded fall out at the null test in updateAttached.
void CTreeViewTemplatePrivate::refreshAttached(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
            updateAttached(loadedItem(column, row), row);
    }
}

void CTreeViewTemplatePrivate::checkCurrentIndex()
{
    Q_Q(CTreeViewTemplate);
    if (currentModelIndex != lastSeenCurrentIndex) {
        // The snapshot is updated before the signals, so a handler that gets back here does not
        // announce the same move twice.
        lastSeenCurrentIndex = currentModelIndex;
        emit q->currentIndexChanged();
        emit q->currentModelIndexChanged();
    }
    QQuickItem* item = q->currentItem();
    if (item != currentItem) {
        currentItem = item;
        emit q->currentItemChanged();
    }
}

// Expects the caller to have found the index different, since it emits without comparing. All
// three fields are written before the first signal, so handlers see a consistent state and the
// next checkCurrentIndex does not report this change again.
void CTreeViewTemplatePrivate::storeCurrent(const QModelIndex& modelIndex)
{
    Q_Q(CTreeViewTemplate);
    currentModelIndex = modelIndex;
    lastSeenCurrentIndex = modelIndex;
    currentItem = q->currentItem();
    emit q->currentIndexChanged();
    emit q->currentModelIndexChanged();
    emit q->currentItemChanged();
}

// Moves the current cell by a step, clamped to the table, then scrolls until it is in view. The
// new index is stored first, so currentItem() below already means the new cell.
void CTreeViewTemplatePrivate::moveCurrent(int dx, int dy)
{
    Q_Q(CTreeViewTemplate);
    if (loadedItems.isEmpty())
        return;
    const QModelIndex current = proxyModel.mapFromModel(currentModelIndex);
    // With no current cell both start at -1 and clamping does the rest: Down gives row -1 + 1 = 0
    // and column max(0, -1) = 0, and Up also ends at row 0.
    const int row = current.isValid() ? current.row() : -1;
    const int column = current.isValid() ? current.column() : -1;
    const int newRow = std::max(0, std::min(proxyModel.rowCount() - 1, row + dy));
    const int newColumn = std::max(0, std::min(proxyModel.columnCount() - 1, column + dx));
    const QModelIndex next = proxyModel.mapToModel(proxyModel.index(newRow, newColumn));
    if (next != currentModelIndex)
        storeCurrent(next);

    // Load the cell first when it lies beyond the loaded table.
    if (newColumn < leftColumn())
        q->setContentX(q->contentX() - cellSpacing.width() - 1);
    else if (newColumn > rightColumn())
        q->setContentX(q->contentX() + cellSpacing.width() + 1);
    // Scrolling by the spacing plus one pixel brings the first pixel of the neighbouring row into
    // view, which makes the table load it. With a spacing of 4 the content moves by 5.
    if (newRow < topRow())
        q->setContentY(q->contentY() - cellSpacing.height() - 1);
    else if (newRow > bottomRow())
        q->setContentY(q->contentY() + cellSpacing.height() + 1);

    // The item can still be missing here; the current index has then changed, but there is no
    // geometry to align the view to.
    QQuickItem* item = q->currentItem();
    if (!item)
        return;
    // Item positions are in content coordinates; the tests below need them relative to the view.
    const QRectF rect = q->mapRectFromItem(q->contentItem(), QRectF(item->position(), item->size()));
    if (rect.left() <= 0)
        q->setContentX(item->x());
    else if (rect.right() > q->width())
        q->setContentX(item->x() + item->width() - q->width());
    // Scrolls as little as possible: a row above the view is aligned to the top edge, one below it
    // to the bottom edge. An item at y 500 with height 30 in a view 400 high gives contentY 500 +
    // 30 - 400 = 130.
    if (rect.top() <= 0)
        q->setContentY(item->y());
    else if (rect.bottom() > q->height())
        q->setContentY(item->y() + item->height() - q->height());
}

// ---- The item

CTreeViewTemplate::CTreeViewTemplate(QQuickItem* parent)
    : QQuickTableView(*(new CTreeViewTemplatePrivate), parent)
{
    Q_D(CTreeViewTemplate);
    // The qualified call hands the adaptor to the table itself. The override would take it for an
    // assigned model and make the adaptor its own source.
    d->QQuickTableViewPrivate::setModelImpl(QVariant::fromValue(static_cast<QObject*>(&d->proxyModel)));
    connect(&d->proxyModel, &QAbstractItemModel::dataChanged, this,
        [d](const QModelIndex& topLeft, const QModelIndex& bottomRight) { d->refreshAttached(topLeft, bottomRight); });
    // This view's own keys and clicks replace the table's.
    setKeyNavigationEnabled(false);
    setPointerNavigationEnabled(false);
}

CTreeViewTemplate::~CTreeViewTemplate() = default;

CTreeViewTemplateAttached* CTreeViewTemplate::qmlAttachedProperties(QObject* object)
{
    // The delegate becomes the parent and so deletes the attached object with itself.
    return new CTreeViewTemplateAttached(object);
}

// Mapped on each read and not stored, because the flat row of the same source item shifts whenever
// rows above it expand or collapse.
QModelIndex CTreeViewTemplate::currentIndex() const
{
    Q_D(const CTreeViewTemplate);
    return d->proxyModel.mapFromModel(d->currentModelIndex);
}

void CTreeViewTemplate::setCurrentIndex(const QModelIndex& viewIndex)
{
    Q_D(CTreeViewTemplate);
    setCurrentModelIndex(d->proxyModel.mapToModel(viewIndex));
}

QModelIndex CTreeViewTemplate::currentModelIndex() const
{
    Q_D(const CTreeViewTemplate);
    return d->currentModelIndex;
}

// An invalid index clears the current cell. Setting the same index again emits nothing.
void CTreeViewTemplate::setCurrentModelIndex(const QModelIndex& modelIndex)
{
    Q_D(CTreeViewTemplate);
    if (modelIndex != d->currentModelIndex)
        d->storeCurrent(modelIndex);
}

QQuickItem* CTreeViewTemplate::currentItem() const
{
    return itemAtIndex(currentIndex());
}

CTreeViewTemplate::NavigateMode CTreeViewTemplate::navigationMode() const
{
    Q_D(const CTreeViewTemplate);
    return d->navigationMode;
}

void CTreeViewTemplate::setNavigationMode(NavigateMode mode)
{
    Q_D(CTreeViewTemplate);
    if (mode == d->navigationMode)
        return;
    d->navigationMode = mode;
    emit navigationModeChanged();
}

CTreeViewStyleHints* CTreeViewTemplate::styleHints() const
{
    Q_D(const CTreeViewTemplate);
    // The hints live inside the private class, so the view owns them and the pointer stays the
    // same for its whole life, as CONSTANT promises. The cast is needed because the getter is
    // const while QML writes through the result.
    return const_cast<CTreeViewStyleHints*>(&d->styleHints);
}

bool CTreeViewTemplate::hasChildren(int row) const
{
    Q_D(const CTreeViewTemplate);
    return d->inRange(row) && d->proxyModel.hasChildren(row);
}

bool CTreeViewTemplate::hasSiblings(int row) const
{
    Q_D(const CTreeViewTemplate);
    return d->inRange(row) && d->proxyModel.hasSiblings(row);
}

// Returns -1 for a row outside the flat list, the same value an attached object has before its
// first refresh.
int CTreeViewTemplate::depth(int row) const
{
    Q_D(const CTreeViewTemplate);
    return d->inRange(row) ? d->proxyModel.depthAtRow(row) : -1;
}

bool CTreeViewTemplate::isExpanded(int row) const
{
    Q_D(const CTreeViewTemplate);
    return d->inRange(row) && d->proxyModel.isExpanded(row);
}

void CTreeViewTemplate::expand(int row)
{
    Q_D(CTreeViewTemplate);
    if (!d->inRange(row) || isExpanded(row))
        return;
    // The adaptor changes first, then the delegate, then the signal goes out, so a handler of
    // expanded finds isExpanded(row) and the delegate in agreement.
    d->proxyModel.expandRow(row);
    d->updateAttachedIsExpanded(row, true);
    emit expanded(row);
}

void CTreeViewTemplate::collapse(int row)
{
    Q_D(CTreeViewTemplate);
    if (!d->inRange(row) || !isExpanded(row))
        return;
    d->proxyModel.collapseRow(row);
    d->updateAttachedIsExpanded(row, false);
    emit collapsed(row);
}

void CTreeViewTemplate::toggleExpanded(int row)
{
    // For a row out of range isExpanded gives false and expand then returns at once, so nothing
    // happens.
    if (isExpanded(row))
        collapse(row);
    else
        expand(row);
}

// This and the three methods below go through the flat row. An index that maps to nothing has row
// -1, which the row methods reject.
bool CTreeViewTemplate::isModelIndexExpanded(const QModelIndex& modelIndex) const
{
    return isExpanded(mapFromModel(modelIndex).row());
}

void CTreeViewTemplate::collapseModelIndex(const QModelIndex& modelIndex)
{
    collapse(mapFromModel(modelIndex).row());
}

void CTreeViewTemplate::expandModelIndex(const QModelIndex& modelIndex)
{
    expand(mapFromModel(modelIndex).row());
}

void CTreeViewTemplate::toggleModelIndexExpanded(const QModelIndex& modelIndex)
{
    toggleExpanded(mapFromModel(modelIndex).row());
}

// One loaded row is enough to measure the columns, so the widths come from the items of the top
// row.
int CTreeViewTemplate::columnAtX(qreal x, bool includeSpacing) const
{
    Q_D(const CTreeViewTemplate);
    if (x < 0 || x >= width() || d->loadedItems.isEmpty())
        return -1;
    const int row = d->topRow();
    // Subtracting contentX turns the table's left edge into view coordinates: an edge at 300 with
    // contentX 340 gives -40, a first column that starts 40 pixels left of the view.
    return SectionAt(x, d->loadedTableOuterRect.x() - contentX(), d->loadedColumns, d->cellSpacing.width(),
        includeSpacing, [&](int column) { return d->loadedItem(column, row)->width(); });
}

int CTreeViewTemplate::rowAtY(qreal y, bool includeSpacing) const
{
    Q_D(const CTreeViewTemplate);
    if (y < 0 || y >= height() || d->loadedItems.isEmpty())
        return -1;
    const int column = d->leftColumn();
    return SectionAt(y, d->loadedTableOuterRect.y() - contentY(), d->loadedRows, d->cellSpacing.height(),
        includeSpacing, [&](int row) { return d->loadedItem(column, row)->height(); });
}

QQuickItem* CTreeViewTemplate::itemAtCell(const QPoint& cell) const
{
    Q_D(const CTreeViewTemplate);
    return d->loadedItem(cell.x(), cell.y());
}

QQuickItem* CTreeViewTemplate::itemAtIndex(const QModelIndex& viewIndex) const
{
    return viewIndex.isValid() ? itemAtCell(QPoint(viewIndex.column(), viewIndex.row())) : nullptr;
}

QQuickItem* CTreeViewTemplate::itemAtModelIndex(const QModelIndex& modelIndex) const
{
    return itemAtIndex(mapFromModel(modelIndex));
}

QModelIndex CTreeViewTemplate::viewIndex(int column, int row) const
{
    Q_D(const CTreeViewTemplate);
    // The arguments swap places here: QML passes column first, QAbstractItemModel::index takes row
    // first.
    return d->proxyModel.index(row, column);
}

QModelIndex CTreeViewTemplate::mapToModel(const QModelIndex& viewIndex) const
{
    Q_D(const CTreeViewTemplate);
    return d->proxyModel.mapToModel(viewIndex);
}

QModelIndex CTreeViewTemplate::mapFromModel(const QModelIndex& modelIndex) const
{
    Q_D(const CTreeViewTemplate);
    return d->proxyModel.mapFromModel(modelIndex);
}

void CTreeViewTemplate::viewportMoved(Qt::Orientations orientation)
{
    Q_D(CTreeViewTemplate);
    // The base call may load or unload items, so the current item is compared only afterwards.
    QQuickTableView::viewportMoved(orientation);
    d->checkCurrentIndex();
}

void CTreeViewTemplate::keyPressEvent(QKeyEvent* event)
{
    Q_D(CTreeViewTemplate);
    const bool list = d->navigationMode == List;
    // Is -1 when there is no current cell; toggleExpanded, collapse and expand then do nothing.
    const int row = currentIndex().row();
    switch (event->key()) {
    case Qt::Key_Space:
        toggleExpanded(row);
        break;
    case Qt::Key_Left:
        if (list)
            collapse(row);
        else
            d->moveCurrent(-1, 0);
        break;
    case Qt::Key_Right:
        if (list)
            expand(row);
        else
            d->moveCurrent(1, 0);
        break;
    case Qt::Key_Up:
        d->moveCurrent(0, -1);
        break;
    case Qt::Key_Down:
        d->moveCurrent(0, 1);
        break;
    default:
        // Skips the table's own handler. QQuickItem ignores the event, so other keys travel on to
        // the parent item.
        QQuickItem::keyPressEvent(event);
        return;
    }
    // Handled keys are accepted even when they changed nothing, such as Left on a collapsed row in
    // List mode, so they do not reach the parent.
    event->accept();
}

void CTreeViewTemplate::mousePressEvent(QMouseEvent* event)
{
    Q_D(CTreeViewTemplate);
    QQuickTableView::mousePressEvent(event);
    // Remembered so the release can tell a click from a drag: dragging moves the content item.
    d->contentPositionAtPress = contentItem()->position();
}

void CTreeViewTemplate::mouseReleaseEvent(QMouseEvent* event)
{
    Q_D(CTreeViewTemplate);
    QQuickTableView::mouseReleaseEvent(event);
    forceActiveFocus(Qt::MouseFocusReason);
    // A release that ended a flick chooses nothing.
    const QPointF moved = contentItem()->position() - d->contentPositionAtPress;
    if (!qFuzzyIsNull(moved.x()) || !qFuzzyIsNull(moved.y()))
        return;
    const QPointF position = event->position();
    const int column = columnAtX(position.x(), true);
    const int row = rowAtY(position.y(), true);
    if (column == -1 || row == -1)
        return;
    // List mode stores column 0 whichever column was clicked, so clicks in different cells of one
    // row give the same current index.
    setCurrentModelIndex(mapToModel(viewIndex(d->navigationMode == List ? 0 : column, row)));
}

void CTreeViewTemplate::mouseDoubleClickEvent(QMouseEvent* event)
{
    QQuickItem::mouseDoubleClickEvent(event);
    // Only the height counts, so a double click beside the last column toggles the row as well.
    const int row = rowAtY(event->position().y(), true);
    if (row != -1)
        toggleExpanded(row);
}
