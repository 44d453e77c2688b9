#pragma once

#include "undo/UndoNode.h"

#include <QList>

class Shape;

// Shapes moved within their page's drawing order: one place or all the way,
// toward the end (drawn on top) or toward the start.
class UndoChangeDrawOrder : public UndoNode
{
public:
    UndoChangeDrawOrder(const QList<Shape*>& shapes, bool forward, bool toEnd);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool forward = true;
    bool toEnd = false;
    QList<Shape*> shapes;
    QList<Shape*> predecessors;
};
