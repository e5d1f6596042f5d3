/*
 * Keeps a channel's subscribers in order and calls them one by one, while they may alter the list
 * or empty the channel. Each walk registers a cursor from its own stack frame; unsubscribing moves
 * those cursors on, and deletion is put off while one remains.
 */
#include "core/channels/ListenerChannel.h"

#include "core/clock/ProgramClock.h"

void CListenerChannel::Subscribe(
    CListenerSubscription* node, CListenerSubscription::Callback callback, void* owner, int priority)
{
    node->channel = this;
    node->priority = priority;
    node->callback = callback;
    node->owner = owner;
    m_subscriptions.InsertByPriority(node);
}

void CListenerChannel::Unsubscribe(CListenerSubscription* node)
{
    CListenerChannel* channel = node->channel;
    if (channel) {
        // Every walk under way, nested ones too, must leave the node, since its owner may free it
        // next.
        for (Cursor* cursor = channel->m_cursors; cursor; cursor = cursor->outer) {
            if (cursor->next == node)
                cursor->next = node->next;
        }
        PriorityList::Unlink(node);
    }
    node->callback = nullptr;
    node->channel = nullptr;
}

bool CListenerChannel::Publish(void* object)
{
    m_publishTime = 0.0;
    stop = false;
    bool stopped = false;
    Walk(
        [&](CListenerSubscription& subscription) {
            subscription.callback(subscription.owner, object);
            // Copied while the channel is still alive, as the end of Walk may delete it.
            stopped = stop;
        },
        [&] { return !stopped; });
    return stopped;
}

double CListenerChannel::PublishTime()
{
    // Zero stands for not read yet.
    if (m_publishTime == 0.0)
        m_publishTime = ProgramClockNow();
    return m_publishTime;
}

void CListenerChannel::ReleaseIfEmpty(CListenerChannel* channel, CListenerChannel*& pointer)
{
    if (!channel || !channel->Empty())
        return;
    // With the pointer cleared, a new subscriber gets a fresh channel even if this one lingers
    // until its walk ends.
    if (pointer == channel)
        pointer = nullptr;
    if (channel->m_cursors)
        channel->m_orphaned = true;
    else
        delete channel;
}

void CListenerChannel::BeginWalk(Cursor& cursor)
{
    cursor.outer = m_cursors;
    m_cursors = &cursor;
}

void CListenerChannel::EndWalk(CListenerChannel* channel, Cursor& cursor)
{
    channel->m_cursors = cursor.outer;
    if (!channel->m_cursors && channel->m_orphaned)
        delete channel;
}
