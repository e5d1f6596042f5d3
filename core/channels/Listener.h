#pragma once

#include "core/channels/ListenerChannel.h"

// A subscription to the one program-wide channel of data type T. It
// subscribes on construction and unsubscribes on destruction; every object
// published on the channel arrives, synchronously and in publish order, in
// OnUpdate. The channel exists while at least one Listener<T> does.
template <typename T> class Listener {
public:
    explicit Listener(int priority = 0)
    {
        CListenerChannel*& channel = Channel();
        if (!channel)
            channel = new CListenerChannel;
        channel->Subscribe(&m_subscription, &Deliver, this, priority);
    }

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    virtual void OnUpdate(T& object) = 0;

    // The channel of T; nullptr while nobody subscribes.
    static CListenerChannel*& Channel()
    {
        static CListenerChannel* channel = nullptr;
        return channel;
    }

    // Publishes the object when T has subscribers; returns the stop flag.
    static bool Publish(T& object)
    {
        CListenerChannel* channel = Channel();
        return channel && channel->Publish(&object);
    }

protected:
    ~Listener() { StopListening(); }

    // Leaves the channel for good: nothing more arrives in OnUpdate, and the
    // channel goes when this was its last subscriber.
    void StopListening()
    {
        CListenerChannel* channel = m_subscription.channel;
        CListenerChannel::Unsubscribe(&m_subscription);
        CListenerChannel::ReleaseIfEmpty(channel, Channel());
    }

    // The subscriber whose subscription this is, for walks that are not
    // publications (the heartbeat's tick).
    static Listener* FromSubscription(CListenerSubscription& subscription)
    {
        return static_cast<Listener*>(subscription.owner);
    }

private:
    static void Deliver(void* owner, void* object)
    {
        static_cast<Listener*>(owner)->OnUpdate(*static_cast<T*>(object));
    }

    CListenerSubscription m_subscription;
};
