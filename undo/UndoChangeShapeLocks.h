#pragma once

#include "undo/UndoNode.h"

#include <QByteArray>
#include <QList>

class Shape;

// Shapes locked or unlocked; only those whose state changes are kept.
class UndoChangeShapeLocks : public UndoNode
{
public:
    UndoChangeShapeLocks(const QList<Shape*>& shapes, bool lock);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool lock = true;
    QList<Shape*> shapes;
    QByteArray oldBits;
};
