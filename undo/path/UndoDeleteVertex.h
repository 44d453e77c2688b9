#pragma once

#include "shapes/Prim.h"
#include "shapes/Vert.h"
#include "undo/UndoNode.h"

#include <QList>

class PathShape;

// A vertex taken out of a path, its two primitives joined into one.
class UndoDeleteVertex : public UndoNode
{
public:
    UndoDeleteVertex(PathShape* path, int vertex, int startV);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    PathShape* path = nullptr;
    qint32 vertex = 0;
    qint32 incoming = -1;
    qint32 outgoing = -1;
    Vert deleted;
    QList<Prim> removed;
    qint32 startV = -1;
};
