#pragma once

#include "shapes/Prim.h"
#include "shapes/Vert.h"
#include "undo/UndoNode.h"

class PathShape;

// A vertex inserted into a primitive at a parameter along it; a Bezier is
// split so that the two halves trace the same curve.
class UndoSplitPrimitive : public UndoNode
{
public:
    UndoSplitPrimitive(PathShape* path, int primitive, float t);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    PathShape* path = nullptr;
    qint32 primitive = 0;
    float t = 0.0f;
    Prim before;
    Vert startCopy;
    Vert endCopy;
    qint32 inserted = -1;
};
