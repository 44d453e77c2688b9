#pragma once

#include "shapes/Prim.h"
#include "shapes/Vert.h"
#include "undo/UndoNode.h"

#include <QList>

class PathShape;

// A rounded corner taken out again: the edges i and e on either side of the
// rounded part are extended until they meet, and the primitives between them
// go. Parallel edges leave the path unchanged.
class UndoRemoveFillet : public UndoNode
{
public:
    UndoRemoveFillet(PathShape* path, int first, int last);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    // The edges met and the path changed.
    bool ChangedPath() const { return changed; }

    PathShape* path = nullptr;
    QList<Prim> primsBefore;
    QList<Vert> vertsBefore;
    QList<Prim> primsAfter;
    QList<Vert> vertsAfter;
    bool changed = false;

private:
    void Set(const QList<Prim>& prims, const QList<Vert>& verts);
};
