#pragma once

#include "undo/UndoNode.h"

#include <QList>

class ArrayShape;
class GroupShape;
class Shape;

// Shapes a tool or command has made, added to the current page, or as
// members at the end of a group when one is given.
class UndoAddNewShapes : public UndoNode
{
public:
    UndoAddNewShapes(
        const QList<Shape*>& shapes, ArrayShape* array, bool notifyLayers, GroupShape* parent = nullptr);
    UndoAddNewShapes(Shape* shape, ArrayShape* array, bool notifyLayers);
    ~UndoAddNewShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool ownsShapes = false;
    bool notifyLayers = false;
    QList<Shape*> shapes;
    // The array the shapes become sources of, or null.
    ArrayShape* array = nullptr;
    // The group the shapes join instead of the page, or null.
    GroupShape* parent = nullptr;
};
