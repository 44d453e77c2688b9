#pragma once

#include "undo/UndoNode.h"

#include <QList>

class Shape;

// Shapes a tool or command has made, added to the current page.
class UndoAddNewShapes : public UndoNode
{
public:
    UndoAddNewShapes(const QList<Shape*>& shapes, bool notifyLayers);
    UndoAddNewShapes(Shape* shape, bool notifyLayers);
    ~UndoAddNewShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool ownsShapes = false;
    bool notifyLayers = false;
    QList<Shape*> shapes;
};
