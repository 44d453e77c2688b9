/*
 * Keeps a doubly linked list whose links live in the nodes themselves, so inserting and removing
 * allocate nothing. Remove only unlinks and hands the node back; DeleteRange deletes nodes
 * whatever ownsNodes says, and the destructor does so only when it is set.
 */
#include "core/MinList.h"

MinList::~MinList()
{
    if (!ownsNodes) return;
    // Unlink before deleting, so a node's destructor never sees itself linked.
    while (head)
        delete Remove(head);
}

void MinList::InsertAfter(MinNode* after, MinNode* node)
{
    if (!node) return;
    if (after) {
        node->next = after->next;
        if (node->next) node->next->prev = node;
        node->prev = after;
        after->next = node;
    } else {
        node->next = head;
        if (head) head->prev = node;
        node->prev = nullptr;
        head = node;
    }
    // Covers appending after the last node and also the first insertion, where after and tail are
    // both null.
    if (after == tail) tail = node;
    ++count;
}

MinNode* MinList::Remove(MinNode* node)
{
    if (!node) return nullptr;
    // The node must belong to this list: membership is not checked, and count drops regardless.
    if (node == head) head = node->next;
    if (node == tail) tail = node->prev;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
    --count;
    return node;
}

MinNode* MinList::GetAt(int index) const
{
    if (index < 0 || index >= count) return nullptr;
    MinNode* node = head;
    while (node && index-- > 0)
        node = node->next;
    return node;
}

bool MinList::Contains(const MinNode* node) const
{
    if (!node) return false;
    for (const MinNode* n = head; n; n = n->next) {
        if (n == node) return true;
    }
    return false;
}

void MinList::DeleteRange(int first, int number)
{
    MinNode* node = GetAt(first);
    while (node && number-- > 0) {
        // Read before the removal, which clears the node's links and frees it.
        MinNode* following = node->next;
        delete Remove(node);
        node = following;
    }
}
