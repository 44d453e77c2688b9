#pragma once

#include "shapes/Vert.h"
#include "undo/UndoNode.h"

class PathShape;

// A point the line tool appends to the path it draws, with the segment from
// the previous point.
class UndoAddLinePoint : public UndoNode
{
public:
    // segmentType: 1 when the drag made a curve, else 0.
    UndoAddLinePoint(PathShape* path, const Vert& vertex, int segmentType);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    PathShape* path = nullptr;
    Vert vertex;
    qint32 segmentType = 0;
};
