#pragma once

#include "core/channels/PriorityList.h"

// One subscription of a channel: a list node with the subscriber.
struct CListenerSubscription : PriorityListNode {
    using Callback = void (*)(void* owner, void* object);

    Callback callback = nullptr;
    void* owner = nullptr;
    class CListenerChannel* channel = nullptr;
};

// The program-wide channel of one data type: the subscriptions in publish
// order (descending priority, then order of subscription), the stop flag
// and the time of the publication under way. User-interface thread only.
//
// Subscribers may subscribe, unsubscribe or destroy any subscriber, even
// the last one, while a publication walks the list: every walk keeps a
// cursor on the node it visits next, which an unsubscription moves on, and
// a channel emptied during a walk is freed when the outermost walk ends.
class CListenerChannel {
public:
    CListenerChannel() = default;
    CListenerChannel(const CListenerChannel&) = delete;
    CListenerChannel& operator=(const CListenerChannel&) = delete;

    void Subscribe(CListenerSubscription* node, CListenerSubscription::Callback callback, void* owner, int priority);
    // Unlinks a subscription; a detached one is left alone.
    static void Unsubscribe(CListenerSubscription* node);

    // Delivers the object to each subscriber in turn until one sets the stop
    // flag. Returns the stop flag; the channel may be gone afterwards when the
    // publication removed its last subscriber.
    bool Publish(void* object);

    // The program clock at the publication under way, read once per
    // publication by the first subscriber that asks.
    double PublishTime();
    void ResetPublishTime() { m_publishTime = 0.0; }

    bool Empty() { return m_subscriptions.Empty(); }

    // Calls visit(subscription) for every subscription in publish order while
    // `proceed()` holds. Safe against changes of the list made by `visit`.
    template <typename Visit, typename Proceed> void Walk(Visit visit, Proceed proceed);

    // Frees a channel whose last subscriber left, at once or, during a
    // publication, when it ends; `pointer` is the type's channel pointer.
    static void ReleaseIfEmpty(CListenerChannel* channel, CListenerChannel*& pointer);

    // Set by a subscriber to keep the later subscribers from receiving the
    // object; cleared at the start of every publication.
    bool stop = false;

private:
    struct Cursor {
        PriorityListNode* next;
        Cursor* outer;
    };

    void BeginWalk(Cursor& cursor);
    // Frees an orphaned channel when its outermost walk ends.
    static void EndWalk(CListenerChannel* channel, Cursor& cursor);

    double m_publishTime = 0.0;
    PriorityList m_subscriptions;
    Cursor* m_cursors = nullptr;
    bool m_orphaned = false;
};

template <typename Visit, typename Proceed> void CListenerChannel::Walk(Visit visit, Proceed proceed)
{
    Cursor cursor { m_subscriptions.First(), nullptr };
    BeginWalk(cursor);
    while (cursor.next != m_subscriptions.Sentinel() && proceed()) {
        auto* subscription = static_cast<CListenerSubscription*>(cursor.next);
        cursor.next = subscription->next;
        visit(*subscription);
    }
    EndWalk(this, cursor);
}
