#pragma once

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>

// The engine's component of a QML file: made on first use and kept, by the
// engine, until the engine goes; one per URL and engine. Dialogs, pop-ups
// and the windows of display items are made from these. A component that
// turned out unusable stays cached too: its errors say why on every use.
QQmlComponent* CachedComponent(QQmlEngine& engine, const QString& url);

// Makes the item of the QML file under the parent item, with the engine
// that made the parent; `prepare` runs on it before its bindings are first
// evaluated. Null, with the reason in the log, when the parent was not made
// by QML, or the file does not load or does not make an `Item`.
template <class Item, class Prepare> Item* CreateItemFromQml(const QString& url, QQuickItem& parent, Prepare prepare)
{
    QQmlEngine* engine = qmlEngine(&parent);
    if (!engine) {
        qWarning().noquote() << url << "needs a parent item made by QML";
        return nullptr;
    }
    QQmlComponent* component = CachedComponent(*engine, url);
    QObject* object = component->beginCreate(engine->rootContext());
    if (!object) {
        qWarning().noquote() << component->errorString();
        return nullptr;
    }
    auto* item = qobject_cast<Item*>(object);
    if (!item) {
        component->completeCreate();
        delete object;
        qWarning().noquote() << url << "is not the item it should be";
        return nullptr;
    }
    item->setParentItem(&parent);
    prepare(*item);
    component->completeCreate();
    return item;
}
