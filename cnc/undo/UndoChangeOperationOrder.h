#pragma once

#include "undo/UndoNode.h"

// An operation moved to another place in the list.
class UndoChangeOperationOrder : public UndoNode
{
public:
    UndoChangeOperationOrder(int from, int to);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    qint32 from = 0;
    qint32 to = 0;

private:
    static void Move(int a, int b);
};
