/*
 * Checks that registry::Unlink takes an entry out of a singly linked list, given the head and the
 * member that holds the link, and leaves the list alone when the entry is not in it.
 */
#include "core/registry/RegistryList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Entry {
    char name;
    Entry* next = nullptr;
};

// The names along the list from `head`.
std::string Names(const Entry* head)
{
    std::string names;
    for (const Entry* entry = head; entry; entry = entry->next)
        names += entry->name;
    return names;
}

TEST(RegistryList, UnlinkTakesOutOnlyTheEntry)
{
    struct Case {
        char unlinked; // '-' for an entry that is not in the list
        const char* left;
    };
    const Case cases[] = {
        { 'a', "bc" },
        { 'b', "ac" },
        { 'c', "ab" },
        { '-', "abc" },
    };
    for (const Case& test : cases) {
        Entry a { 'a' }, b { 'b' }, c { 'c' }, stranger { '-' };
        a.next = &b;
        b.next = &c;
        Entry* head = &a;
        Entry* const entries[] = { &a, &b, &c };
        // Stays the stranger when no name matches, which is how the '-' case asks for an entry
        // outside the list.
        Entry* unlinked = &stranger;
        for (Entry* entry : entries) {
            if (entry->name == test.unlinked)
                unlinked = entry;
        }
        // Removing 'a' has to move the head itself, so the head is a variable that the call can
        // change.
        registry::Unlink(head, unlinked, &Entry::next);
        EXPECT_EQ(Names(head), test.left) << test.unlinked;
    }
}

TEST(RegistryList, UnlinkEmptiesAListOfOneAndLeavesAnEmptyListEmpty)
{
    Entry only { 'x' };
    Entry* head = &only;
    registry::Unlink(head, &only, &Entry::next);
    EXPECT_EQ(head, nullptr);
    // The list is empty by now, so the same entry counts as not found.
    registry::Unlink(head, &only, &Entry::next);
    EXPECT_EQ(head, nullptr);
}

} // namespace
