#pragma once

#include "undo/UndoNode.h"

// A page moved to another index. The moves of one drag merge into one step
// from the first index to the last.
class UndoMovePage : public UndoNode
{
public:
    UndoMovePage(int from, int to);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;
    bool AbsorbPrevious(UndoNode* previous) override;

    qint32 from = 0;
    qint32 to = 0;

private:
    static void Move(int a, int b);
};
