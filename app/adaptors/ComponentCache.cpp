/*
 * Keeps QML components by URL, in a cache that hangs on the engine as a named child and is looked
 * up there on every request.
 */
#include "app/adaptors/ComponentCache.h"

#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>

#include <map>

namespace {

const char* const kCacheName = "ComponentCache";

// A child of the engine, so that it and its components go with it.
class ComponentCache : public QObject {
public:
    explicit ComponentCache(QQmlEngine& engine)
        : QObject(&engine)
        , m_engine(engine)
    {
        setObjectName(QLatin1String(kCacheName));
    }

    QQmlComponent* Component(const QString& url)
    {
        // A new URL gets a null slot here, and the reference lets the new component fill it.
        QQmlComponent*& component = m_components[url];
        if (!component)
            component = new QQmlComponent(&m_engine, QUrl(url), QQmlComponent::PreferSynchronous, this);
        return component;
    }

private:
    QQmlEngine& m_engine;
    std::map<QString, QQmlComponent*> m_components;
};

} // namespace

QQmlComponent* CachedComponent(QQmlEngine& engine, const QString& url)
{
    // The class has no Q_OBJECT, so the type alone would match any QObject child; the name picks
    // out the cache.
    auto* cache = engine.findChild<ComponentCache*>(QLatin1String(kCacheName), Qt::FindDirectChildrenOnly);
    if (!cache)
        cache = new ComponentCache(engine);
    return cache->Component(url);
}
