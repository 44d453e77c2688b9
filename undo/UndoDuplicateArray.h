#pragma once

#include "undo/UndoNode.h"

class ArrayShape;
class UndoDuplicateShapes;

// A copy of an array together with copies of its sources.
class UndoDuplicateArray : public UndoNode
{
public:
    explicit UndoDuplicateArray(ArrayShape* array);
    ~UndoDuplicateArray() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    UndoDuplicateShapes* inner = nullptr;
    ArrayShape* sourceArray = nullptr;
    ArrayShape* newArray = nullptr;
    bool ownsNewArray = false;
};
