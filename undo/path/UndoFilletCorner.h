#pragma once

#include "core/Point2.h"
#include "shapes/Prim.h"
#include "shapes/Vert.h"
#include "undo/UndoNode.h"

#include <QList>

class PathShape;

// The corner where primitive A ends and the next primitive starts rounded by
// an arc of cubic segments (four points each, in the path's coordinates).
class UndoFilletCorner : public UndoNode
{
public:
    UndoFilletCorner(PathShape* path, int primA, const QList<Point2>& segments);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    PathShape* path = nullptr;
    qint32 primA = 0;
    qint32 primB = 0;
    qint32 corner = -1;
    qint32 added = 0;
    QList<Point2> segments;
    Vert cornerCopy;
    Prim copyA;
    Prim copyB;
};
