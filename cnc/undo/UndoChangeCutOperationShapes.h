#pragma once

#include "undo/UndoNode.h"

#include <QList>

class CutSetting;
class Shape;

// The set of shapes an operation cuts replaced by another.
class UndoChangeCutOperationShapes : public UndoNode
{
public:
    UndoChangeCutOperationShapes(CutSetting* operation, const QList<Shape*>& shapes);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    CutSetting* operation = nullptr;
    QList<Shape*> newShapes;
    QList<Shape*> oldShapes;

private:
    void Apply(const QList<Shape*>& shapes);
};
