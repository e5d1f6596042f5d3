#include "app/MessageBoxDlg.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {

const char* const kDialogParentName = "dlgParent";
const char* const kFocusItemName = "dlgFocusScope";
const char* const kComponentName = "MessageBoxComponent";

// The engine's message-box component, made once and kept by the engine.
QQmlComponent* MessageBoxComponent(QQmlEngine& engine)
{
    auto* component = engine.findChild<QQmlComponent*>(QLatin1String(kComponentName), Qt::FindDirectChildrenOnly);
    if (!component) {
        component = new QQmlComponent(&engine, QUrl(QLatin1String(CMessageBoxDlg::kUrl)), &engine);
        component->setObjectName(QLatin1String(kComponentName));
    }
    return component;
}

} // namespace

CMessageBoxDlg::CMessageBoxDlg(QQuickItem* parent)
    : QQuickItem(parent)
{ }

void CMessageBoxDlg::onButtonClicked(int button)
{
    if (m_closed)
        return;
    // The callback may forget the box; it stays alive until deleted later.
    if (const std::function<void(int)> call = callback)
        call(button);
    closeDialog(button);
}

void CMessageBoxDlg::closeDialog(int)
{
    if (m_closed)
        return;
    m_closed = true;
    setVisible(false);
    deleteLater();
}

CMessageBoxDlg* CreateMessageBox(QQuickItem* parentItem, const std::function<void(CMessageBoxDlg&)>& initialise)
{
    if (!parentItem)
        return nullptr;
    QQuickWindow* window = parentItem->window();
    QQuickItem* dialogParent = window ? window->findChild<QQuickItem*>(QLatin1String(kDialogParentName)) : nullptr;
    QQmlEngine* engine = dialogParent ? qmlEngine(dialogParent) : nullptr;
    if (!engine)
        return nullptr;
    QQmlComponent* component = MessageBoxComponent(*engine);
    if (!component->isReady()) {
        qWarning().noquote() << component->errorString();
        return nullptr;
    }
    QObject* object = component->beginCreate(engine->rootContext());
    auto* box = qobject_cast<CMessageBoxDlg*>(object);
    if (!box) {
        if (object)
            component->completeCreate();
        delete object;
        return nullptr;
    }
    initialise(*box);
    box->setParent(dialogParent);
    box->setParentItem(dialogParent);
    component->completeCreate();
    if (auto* focus = box->findChild<QQuickItem*>(QLatin1String(kFocusItemName)))
        focus->forceActiveFocus(Qt::PopupFocusReason);
    return box;
}
