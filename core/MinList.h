#pragma once

#include "core/MinNode.h"

// Doubly linked list over nodes that carry their own links. Inserting and
// removing only rewrite links; callers iterate themselves from head along next
// or from tail along prev. An owning list deletes its remaining nodes when it
// is destroyed; a list that only refers to nodes owned elsewhere clears
// ownsNodes after construction.
class MinList
{
public:
    MinList() = default;
    virtual ~MinList();

    MinList(const MinList&) = delete;
    MinList& operator=(const MinList&) = delete;

    // Links node directly behind after; a null after makes node the new head.
    void InsertAfter(MinNode* after, MinNode* node);
    // Unlinks node without deleting it and clears its links.
    MinNode* Remove(MinNode* node);
    MinNode* GetAt(int index) const;
    bool Contains(const MinNode* node) const;
    // Unlinks and deletes up to count nodes from position first on; stops at
    // the end of the list, does nothing when first is out of range.
    void DeleteRange(int first, int count);

    bool ownsNodes = true;
    int count = 0;
    MinNode* head = nullptr;
    MinNode* tail = nullptr;
};
