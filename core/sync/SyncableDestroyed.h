#pragma once

#include "core/channels/Listener.h"

class CSyncable;

// Published on Listener<SyncableDestroyed> by every mark, route and track
// as it is destroyed, by whatever path (a deletion, the purge of tombstones
// and disposable tracks at a save, a cloud sync's clean-up, a file read over
// it): whatever keeps its address forgets it. Only the address is left to
// compare.
struct SyncableDestroyed {
    const CSyncable* object;

    // Publishes the object's destruction; called first in its destructor.
    static void Publish(const CSyncable& object)
    {
        SyncableDestroyed gone { &object };
        Listener<SyncableDestroyed>::Publish(gone);
    }
};
