#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>

// The life of an owner that is no QObject (a page, a display item, a chart
// view), as what it hands out sees it: a member of the owner, watched by
// LifeWatch. A copy is another owner, with a life of its own.
class OwnerLife {
public:
    OwnerLife() = default;
    OwnerLife(const OwnerLife&) { }
    OwnerLife& operator=(const OwnerLife&) { return *this; }

private:
    friend class LifeWatch;
    std::shared_ptr<const char> m_token = std::make_shared<const char>();
};

// Whether the owner of a menu entry or a callback still lives: a QObject,
// an OwnerLife, or nothing (then it always lives). Cheap to copy; user-
// interface thread only.
class LifeWatch {
public:
    LifeWatch() = default;
    // Implicit: wherever an owner is named, its life is watched.
    LifeWatch(const QObject* owner) // NOLINT(google-explicit-constructor)
        : m_watched(true)
        , m_object(owner)
    { }
    LifeWatch(const OwnerLife& owner) // NOLINT(google-explicit-constructor)
        : m_watched(true)
        , m_plain(owner.m_token)
    { }

    bool Lives() const { return !m_watched || m_object || !m_plain.expired(); }

private:
    bool m_watched = false;
    QPointer<const QObject> m_object;
    std::weak_ptr<const char> m_plain;
};

// A plain object kept over a wait with its life: null once the life ended.
template <class T> class WatchedPointer {
public:
    WatchedPointer() = default;
    WatchedPointer(T* object, LifeWatch life)
        : m_object(object)
        , m_life(std::move(life))
    { }

    T* get() const { return m_life.Lives() ? m_object : nullptr; }

private:
    T* m_object = nullptr;
    LifeWatch m_life;
};
