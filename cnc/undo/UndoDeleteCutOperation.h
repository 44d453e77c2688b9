#pragma once

#include "undo/UndoNode.h"

#include <QList>

class CutSetting;
class Shape;

// An operation taken out of the list with its shapes and out of its link
// chain; undo links it back directly in front of or behind the chain's
// primary. Applied, the step owns the operation.
class UndoDeleteCutOperation : public UndoNode
{
public:
    explicit UndoDeleteCutOperation(CutSetting* operation);
    ~UndoDeleteCutOperation() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool ownsOperation = false;
    CutSetting* operation = nullptr;
    qint32 index = -1;
    QList<Shape*> shapes;
    CutSetting* primary = nullptr;
    bool behindPrimary = false;
    CutSetting* frontNeighbour = nullptr;
    CutSetting* backNeighbour = nullptr;
};
