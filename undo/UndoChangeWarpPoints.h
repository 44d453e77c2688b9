#pragma once

#include "core/Point2.h"
#include "undo/UndoNode.h"

#include <QList>

class UndoToolState;

// One finished drag of a warp corner (the 4 corners of the quadrilateral).
// The step names the tool by its id: once the tool is gone, undo and redo
// leave its corners alone.
class UndoChangeWarpPoints : public UndoNode
{
public:
    UndoChangeWarpPoints(UndoToolState& tool, const QList<Point2>& oldPoints, const QList<Point2>& newPoints);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;

    QList<Point2> newPoints;
    QList<Point2> oldPoints;
    qint32 toolId = 0;
};
