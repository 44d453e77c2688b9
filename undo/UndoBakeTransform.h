/*
 * Declares the undo step that bakes a path's transform and keeps what is needed to reverse it.
 */
#pragma once

#include "core/Matrix2.h"
#include "shapes/SharedPathTable.h"
#include "shapes/Vert.h"
#include "undo/UndoNode.h"

class PathShape;

// A path's transform moved into its vertices.
class UndoBakeTransform : public UndoNode
{
public:
    explicit UndoBakeTransform(PathShape* path);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    PathShape* path = nullptr;
    Matrix2 savedTransform;
    QList<Vert> savedVerts;
    // False for an identity transform; savedVerts then stays empty.
    bool applies = false;

private:
    void Bake();
};
