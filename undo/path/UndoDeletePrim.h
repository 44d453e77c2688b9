#pragma once

#include "shapes/Prim.h"
#include "shapes/Vert.h"
#include "undo/UndoNode.h"

#include <QList>

class PathShape;

// One primitive taken out of a path. A path in plain loop or chain order is
// changed by index arithmetic (the rest of a loop becomes a chain starting at
// the deleted side's end; a chain drops the end vertex the primitive alone
// used); any other path is normalised and restored from snapshots.
class UndoDeletePrim : public UndoNode
{
public:
    UndoDeletePrim(PathShape* path, int primitive, int startV);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    PathShape* path = nullptr;
    qint32 primitive = 0;
    qint32 startV = -1;
    bool closed = false;
    Prim deleted;
    bool simple = true;
    qint32 vertRotation = 0;
    qint32 primRotation = 0;
    qint32 droppedVertex = -1;
    Vert droppedCopy;
    QList<Prim> primsBefore;
    QList<Vert> vertsBefore;
};
