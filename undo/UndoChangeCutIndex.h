#pragma once

#include "undo/UndoNode.h"

#include <QList>

class Shape;

// Shapes moved to another layer; members of groups move one by one while the
// group keeps its own layer. Undo gives every shape back its own former
// layer. Moving to a tool layer leaves bitmaps and models where they are.
class UndoChangeCutIndex : public UndoNode
{
public:
    UndoChangeCutIndex(
        int oldLayerIndex, int newLayerIndex, const QList<Shape*>& shapes, bool keepBitmapsAndModels);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    qint32 oldLayerIndex = 0;
    qint32 newLayerIndex = 0;
    bool keepBitmapsAndModels = false;
    QList<Shape*> shapes;
    // The layer index of every leaf before the last apply, in visiting order.
    QList<qint32> savedLayers;

private:
    void Apply(bool forward);
    void Change(Shape* shape, bool forward, int& counter);
};
