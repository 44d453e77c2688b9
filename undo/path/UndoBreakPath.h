#pragma once

#include "shapes/Prim.h"
#include "shapes/Vert.h"
#include "undo/UndoNode.h"

#include <QList>

class PathShape;

// A path broken open at a vertex: a plain loop becomes one chain that starts
// and ends there; any other path gets a copy of the vertex for one of the two
// primitives meeting at it, with the vertices renumbered in order of use.
class UndoBreakPath : public UndoNode
{
public:
    UndoBreakPath(PathShape* path, int vertex);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    PathShape* path = nullptr;
    qint32 vertex = 0;
    bool loop = false;
    QList<Prim> primsBefore;
    QList<Vert> vertsBefore;
};
