#pragma once

#include <cstdint>

// A node of an intrusive, circular, doubly linked list ordered by priority.
struct PriorityListNode {
    PriorityListNode* next = nullptr;
    PriorityListNode* previous = nullptr;
    std::int32_t priority = 0;
};

// The list behind a sentinel node of priority INT32_MAX. Walking from the
// sentinel's next link gives descending priority; equal priorities keep
// the order in which they were inserted.
class PriorityList {
public:
    PriorityList() { Init(); }
    PriorityList(const PriorityList&) = delete;
    PriorityList& operator=(const PriorityList&) = delete;

    void Init();
    bool Empty() const { return m_sentinel.next == &m_sentinel; }
    PriorityListNode* First() { return m_sentinel.next; }
    PriorityListNode* Last() { return m_sentinel.previous; }
    PriorityListNode* Sentinel() { return &m_sentinel; }

    // Links the node in behind every node of higher or equal priority.
    void InsertByPriority(PriorityListNode* node);
    // Links the node in before `before`; at the end when given the sentinel.
    void PushBack(PriorityListNode* node, PriorityListNode* before);
    // Unlinks and returns the last node; nullptr when the list is empty.
    PriorityListNode* PopBack();

    // Unlinks a node from its neighbours; its own links stay as they were.
    static void Unlink(PriorityListNode* node);

private:
    PriorityListNode m_sentinel;
};
