#pragma once

#include "undo/UndoNode.h"

class PolygonShape;

// A polygon's side count set by its handle; the steps of one drag merge.
class UndoChangePolygonSides : public UndoNode
{
public:
    UndoChangePolygonSides(PolygonShape* polygon, int sides);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;
    bool AbsorbPrevious(UndoNode* previous) override;

    PolygonShape* polygon = nullptr;
    qint32 oldSides = 0;
    qint32 newSides = 0;

private:
    void Apply(int sides);
};
