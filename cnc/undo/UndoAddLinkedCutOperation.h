#pragma once

#include "undo/UndoNode.h"

#include <QList>

class CutSetting;
class Shape;

// A new operation joined to another operation's link chain, placed in the
// list next to its chain neighbour.
class UndoAddLinkedCutOperation : public UndoNode
{
public:
    UndoAddLinkedCutOperation(
        CutSetting* operation, CutSetting* linkTarget, bool makePrimary, const QList<Shape*>& shapes);
    ~UndoAddLinkedCutOperation() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool ownsOperation = true;
    CutSetting* operation = nullptr;
    CutSetting* linkTarget = nullptr;
    QList<Shape*> shapes;
    bool makePrimary = false;
    bool targetWasPrimary = false;
};
