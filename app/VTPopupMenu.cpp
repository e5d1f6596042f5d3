#include "app/VTPopupMenu.h"

#include "app/VeltropeAppModel.h"
#include "app/adaptors/ComponentCache.h"
#include "app/adaptors/ViewAdaptor.h"
#include "shell/MainWindowHooks.h"
#include "shell/OpenDialogs.h"

#include <QCursor>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr double kTouchItemPadding = 12.0;
constexpr double kItemPadding = 6.0;

// The handle's item when it is in a window, else the main window's parent
// item; null when neither is.
QQuickItem* OwnerItem(VT_HWND& owner)
{
    auto* item = qobject_cast<QQuickItem*>(owner.item);
    if (item && item->window())
        return item;
    owner = VT_HWND { MainWindowParentItem(), 0.0, 0.0 };
    item = qobject_cast<QQuickItem*>(owner.item);
    return item && item->window() ? item : nullptr;
}

// The engine that made the item, else the one that made its window.
QQmlEngine* EngineOf(const QQuickItem& item)
{
    QQmlEngine* engine = qmlEngine(&item);
    return engine ? engine : qmlEngine(item.window());
}

// Where the menu opens, in the owner item's coordinates: the handle's
// point, else the mouse cursor after mouse input, else the item's centre.
QPointF OpeningPoint(const QQuickItem& item, const VT_HWND& owner)
{
    const QPointF point(owner.x, owner.y);
    if (!point.isNull())
        return point;
    if (CVeltropeAppModel::IsMouseInput())
        return item.mapFromGlobal(QCursor::pos());
    return QPointF(item.width() / 2, item.height() / 2);
}

// Keeps the point, in the item's coordinates, off the page's unsafe
// border: right of the left inset, below the top one, and below the
// top-left corner at the page's left edge.
QPointF OffUnsafeBorder(QPointF point, const QQuickItem& item)
{
    const auto* page = qobject_cast<CViewAdaptor_q*>(MainWindowPageItem());
    if (!page)
        return point;
    const QPointF pageCorner = page->mapToItem(&item, QPointF(0.0, 0.0));
    const QPointF safeCorner = page->mapToItem(&item, QPointF(page->safeAreaLeft(), page->safeAreaTop()));
    point.setX(std::max(point.x(), safeCorner.x()));
    point.setY(std::max(point.y(), safeCorner.y()));
    if (point.x() == pageCorner.x())
        point.setY(std::max(point.y(), pageCorner.y() + page->safeAreaTopLeft()));
    return point;
}

// A pop-up begun from the engine's component, not yet complete; null (and
// nothing left over) when the component cannot make one.
CVTPopupMenu* BeginPopup(QQmlEngine& engine, QQmlComponent*& component)
{
    component = CachedComponent(engine, QLatin1String(CVTPopupMenu::kUrl));
    if (!component->isReady()) {
        qWarning().noquote() << component->errorString();
        return nullptr;
    }
    QObject* object = component->beginCreate(engine.rootContext());
    if (auto* popup = qobject_cast<CVTPopupMenu*>(object))
        return popup;
    if (object) {
        qWarning("%s is not the pop-up menu it should be", CVTPopupMenu::kUrl);
        component->completeCreate();
        delete object;
    }
    return nullptr;
}

void ShowPopupMenu(std::unique_ptr<CActionSheetMenu> menu, VT_HWND owner)
{
    QQuickItem* item = OwnerItem(owner);
    QQmlEngine* engine = item ? EngineOf(*item) : nullptr;
    if (!engine) {
        qWarning("A menu with no window to show in was dropped");
        return;
    }
    QQmlComponent* component = nullptr;
    CVTPopupMenu* popup = BeginPopup(*engine, component);
    if (!popup)
        return;
    QQuickItem* contentItem = item->window()->contentItem();
    const bool taken = popup->TakeMenu(menu);
    if (taken) {
        popup->setParent(contentItem);
        popup->setParentItem(contentItem);
        popup->setPosition(OffUnsafeBorder(item->mapToItem(contentItem, OpeningPoint(*item, owner)), *contentItem));
    }
    component->completeCreate();
    if (!taken) {
        qWarning("%s holds no CTreeModel", CVTPopupMenu::kUrl);
        delete popup;
    }
}

} // namespace

CVTPopupMenu::CVTPopupMenu(QQuickItem* parentItem)
    : QQuickItem(parentItem)
    , m_itemPadding(CVeltropeAppModel::IsTouchInput() ? kTouchItemPadding : kItemPadding)
{
    NoteDialogOpened();
}

CVTPopupMenu::~CVTPopupMenu()
{
    NoteDialogClosed();
}

bool CVTPopupMenu::TakeMenu(std::unique_ptr<CActionSheetMenu>& menu)
{
    m_model = findChild<CTreeModel*>();
    if (!m_model)
        return false;
    m_menu = std::move(menu);
    m_menu->root.SetModel(m_model);
    // The menu's entries and the model's rows change places.
    std::vector<TreeViewNode*> entries;
    m_menu->root.children.swap(entries);
    m_model->root.children.swap(entries);
    m_menu->root.children.swap(entries);
    for (TreeViewNode* root : { &m_menu->root, &m_model->root }) {
        for (TreeViewNode* child : root->children)
            child->parent = root;
    }
    emit model_changed();
    return true;
}

void CVTPopupMenu::setItemPadding(double padding)
{
    if (padding == m_itemPadding)
        return;
    m_itemPadding = padding;
    emit itemPaddingChanged();
}

void CVTPopupMenu::itemTriggered(const QModelIndex& index)
{
    if (!m_model || !m_menu)
        return;
    TreeViewNode* node = m_model->nodeFromIndex(index);
    if (node->data == m_menu.get())
        static_cast<CActionSheetItem*>(node)->activate();
}

void CVTPopupMenu::closeMenu()
{
    if (m_menu)
        m_menu->RunCloseCallback();
    deleteLater();
}

PopupMenus::PopupMenus()
{
    SetMenuPopupHandler(ShowPopupMenu);
}

PopupMenus::~PopupMenus()
{
    SetMenuPopupHandler(nullptr);
}
