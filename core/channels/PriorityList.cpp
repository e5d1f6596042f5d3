/*
 * Links nodes into a ring closed by a sentinel, so that inserting and unlinking need no special
 * case for the ends or an empty list.
 */
#include "core/channels/PriorityList.h"

void PriorityList::Init()
{
    m_sentinel.next = &m_sentinel;
    m_sentinel.previous = &m_sentinel;
    m_sentinel.priority = INT32_MAX;
}

void PriorityList::InsertByPriority(PriorityListNode* node)
{
    // The search runs from the back and the sentinel's INT32_MAX ends it. In 5, 3, 1 a new 3 goes
    // behind the old one.
    PriorityListNode* after = m_sentinel.previous;
    while (after->priority < node->priority)
        after = after->previous;
    PushBack(node, after->next);
}

void PriorityList::PushBack(PriorityListNode* node, PriorityListNode* before)
{
    node->next = before;
    node->previous = before->previous;
    before->previous->next = node;
    before->previous = node;
}

PriorityListNode* PriorityList::PopBack()
{
    if (Empty())
        return nullptr;
    PriorityListNode* last = m_sentinel.previous;
    Unlink(last);
    return last;
}

void PriorityList::Unlink(PriorityListNode* node)
{
    node->previous->next = node->next;
    node->next->previous = node->previous;
}
