/*
 * Builds a dialog in two phases, so that C++ can fill it before the QML bindings read it.
 * BeginDialog starts the object from a cached component; FinishDialog names, fills, parents,
 * completes, places and focuses it. An object once begun must end in FinishDialog or
 * DiscardDialog, since these complete the pending creation.
 */
#include "app/dialogs/CreateDialog.h"

#include "app/adaptors/ComponentCache.h"
#include "app/dialogs/DialogPlacement.h"

#include <QDebug>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace dialogs_detail {

namespace {

// The window's item named "dlgParent".
QQuickItem* DialogParent(QQuickWindow* window)
{
    return window ? window->findChild<QQuickItem*>(QStringLiteral("dlgParent")) : nullptr;
}

// The engine that made the item, else the one that made the window's
// "dlgParent".
QQmlEngine* EngineFor(QQuickItem& item)
{
    if (QQmlEngine* engine = qmlEngine(&item))
        return engine;
    QQuickItem* dialogParent = DialogParent(item.window());
    return dialogParent ? qmlEngine(dialogParent) : nullptr;
}

} // namespace

QObject* BeginDialog(QQuickItem& parentItem, const char* url, QQmlComponent*& component)
{
    QQmlEngine* engine = EngineFor(parentItem);
    if (!engine)
        return nullptr;
    component = CachedComponent(*engine, QLatin1String(url));
    if (!component->isReady()) {
        qWarning().noquote() << component->errorString();
        return nullptr;
    }
    QObject* object = component->beginCreate(engine->rootContext());
    if (object && !qobject_cast<CVTDialog*>(object)) {
        qWarning("%s is not the dialog it should be", url);
        DiscardDialog(object, *component);
        return nullptr;
    }
    return object;
}

void DiscardDialog(QObject* object, QQmlComponent& component)
{
    // The component is cached and cannot begin another object while a creation is pending, so even
    // an unwanted object is completed before it is deleted.
    component.completeCreate();
    delete object;
}

bool FinishDialog(CVTDialog& dialog, const char* url, QQuickItem& parentItem, QPointF origin, QQmlComponent& component,
    const std::function<void()>& initialise)
{
    // "qrc:/MessageBox.qml" gives "MessageBox", which PlaceOnOpen needs below to find the
    // placement file.
    dialog.SetName(QFileInfo(QUrl(QLatin1String(url)).path()).completeBaseName().toStdString());
    initialise();
    QQuickWindow* window = parentItem.window();
    QQuickItem* dialogParent = DialogParent(window);
    if (!dialogParent) {
        DiscardDialog(&dialog, component);
        return false;
    }
    auto* focusItem = dialog.findChild<QQuickItem*>(QStringLiteral("dlgFocusScope"));
    dialog.setParent(dialogParent);
    dialog.setParentItem(dialogParent);
    if (origin.isNull())
        origin = QPointF(parentItem.width() / 2, parentItem.height() / 2);
    // Mapped after parenting, as the result depends on where the dialog sits in the window.
    dialog.SetOrigin(parentItem.mapToItem(&dialog, origin));
    component.completeCreate();
    // Placement reads the safe area's size, so it has to follow the completion that evaluates the
    // bindings.
    PlaceOnOpen(dialog, window);
    dialog.NoteOpened();
    (focusItem ? focusItem : dialogParent)->forceActiveFocus(Qt::PopupFocusReason);
    return true;
}

} // namespace dialogs_detail
