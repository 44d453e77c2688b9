#pragma once

#include "core/Point2.h"
#include "shapes/Prim.h"
#include "shapes/Vert.h"
#include "undo/UndoNode.h"

#include <QList>

class PathShape;

// A dogbone relief cut into the corner where primitive A ends and primitive
// B starts. The points, in the path's own coordinates, are the point A now
// ends at, the cubic segments of the arc (four points each: start, two
// controls, end) and the point B now starts at.
class UndoDogboneCorner : public UndoNode
{
public:
    UndoDogboneCorner(PathShape* path, int primA, int primB, const QList<Point2>& points);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    // False when the path is not one connected run and the primitives do not
    // meet: nothing was changed, and the caller drops the step.
    bool IsValid() const { return valid; }

    PathShape* path = nullptr;
    qint32 primA = 0;
    qint32 primB = 0;
    QList<Point2> points;
    bool consecutive = false;
    qint32 corner = -1;
    qint32 added = 0;
    Vert cornerCopy;
    Prim copyA;
    Prim copyB;
    QList<Prim> primsBefore;
    QList<Vert> vertsBefore;
    QList<Prim> primsAfter;
    QList<Vert> vertsAfter;
    bool valid = true;
};
