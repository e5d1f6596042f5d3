#pragma once

// The program-wide registries (settings sections and pages, serialisable
// types, sentence types, position formats) are singly linked lists whose
// entries push themselves to the front when they are constructed.
namespace registry {

// Takes `entry` out of the list that starts at `head` and links on through
// each entry's member `next`; does nothing when the entry is not in it.
template <typename Entry> void Unlink(Entry*& head, Entry* entry, Entry* Entry::*next)
{
    for (Entry** link = &head; *link; link = &((*link)->*next)) {
        if (*link == entry) {
            *link = entry->*next;
            return;
        }
    }
}

} // namespace registry
