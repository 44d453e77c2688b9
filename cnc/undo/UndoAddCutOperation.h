#pragma once

#include "undo/UndoNode.h"

#include <QList>

class CutSetting;
class Shape;

// A new operation put into the list with its shapes. Undone, the step owns
// the operation.
class UndoAddCutOperation : public UndoNode
{
public:
    // A negative index appends.
    UndoAddCutOperation(CutSetting* operation, const QList<Shape*>& shapes, int index);
    ~UndoAddCutOperation() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool ownsOperation = true;
    CutSetting* operation = nullptr;
    QList<Shape*> shapes;
    qint32 index = -1;
};
