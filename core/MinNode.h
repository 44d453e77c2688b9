#pragma once

// Base of every element of a MinList. The links live in the element itself so
// that lists of shapes, undo steps and registries never allocate.
class MinNode
{
public:
    MinNode() = default;
    virtual ~MinNode();

    MinNode(const MinNode&) = delete;
    MinNode& operator=(const MinNode&) = delete;

    MinNode* next = nullptr;
    MinNode* prev = nullptr;
};
