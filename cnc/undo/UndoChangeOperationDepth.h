#pragma once

#include "undo/UndoNode.h"

class Cut_Cnc;

// Common part of the start- and final-depth steps: a depth and its share of
// the stock (negative: not set) written into an operation. The changes of
// one operation's field in a row merge.
class UndoChangeOperationDepth : public UndoNode
{
public:
    void Undo() override;
    void Redo() override;
    bool AbsorbPrevious(UndoNode* previous) override;

    Cut_Cnc* operation = nullptr;
    float newDepth = 0.0f;
    float oldDepth = 0.0f;
    float newPercent = -1.0f;
    float oldPercent = -1.0f;

protected:
    UndoChangeOperationDepth(Cut_Cnc* operation, float depth, float percent);
    // Writes the pair into the operation's own field and drops the results
    // it makes stale.
    virtual void Write(float depth, float percent) = 0;
};
