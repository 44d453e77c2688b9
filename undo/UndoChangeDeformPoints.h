#pragma once

#include "core/Point2.h"
#include "undo/UndoNode.h"

#include <QList>

class UndoToolState;

// One finished drag of a deform grid point (16 points, 4 by 4, row by row).
// The step names the tool by its id: once the tool is gone, undo and redo
// leave its grid alone.
class UndoChangeDeformPoints : public UndoNode
{
public:
    UndoChangeDeformPoints(
        UndoToolState& tool, const QList<Point2>& oldPoints, const QList<Point2>& newPoints);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;

    QList<Point2> newPoints;
    QList<Point2> oldPoints;
    qint32 toolId = 0;
};
