#pragma once

#include "core/Point2.h"
#include "shapes/Prim.h"
#include "shapes/Vert.h"
#include "undo/UndoNode.h"

#include <QList>

class PathShape;

// A T-bone relief at the start (side false) or end (side true) of primitive
// c: the corner vertex is replaced by the arc's cubic segments, optionally
// with an extra point on the side away from the arc.
class UndoTboneCorner : public UndoNode
{
public:
    UndoTboneCorner(PathShape* path, int primitive, bool atEnd, const QList<Point2>& segments, bool addExtra,
        const Point2& extra);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    // False when the path is not one connected run: nothing was changed.
    bool IsValid() const { return valid; }

    PathShape* path = nullptr;
    qint32 primitive = 0;
    bool atEnd = false;
    QList<Prim> primsBefore;
    QList<Vert> vertsBefore;
    QList<Prim> primsAfter;
    QList<Vert> vertsAfter;
    bool valid = true;
};
