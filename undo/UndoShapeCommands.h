#pragma once

#include "shapes/ShapeCommandUndo.h"

class UndoManager;

// The shape commands' undo interface over the real history: every call
// pushes the step that performs and records the change.
class UndoShapeCommands : public ShapeCommandUndo
{
public:
    explicit UndoShapeCommands(UndoManager& history);

    void BeginGroup(const QString& name) override;
    void AddNewShapes(const QList<Shape*>& shapes, Shape* array) override;
    void AddNewShapesToGroup(const QList<Shape*>& shapes, GroupShape* parent) override;
    void DeleteShapes(const QList<Shape*>& shapes) override;
    void ImportShape(Shape* shape, const QString& name) override;
    void ReplaceShapes(
        const QList<Shape*>& oldShapes, const QList<Shape*>& newShapes, const QString& name) override;
    void ChangeSelection(const QList<Shape*>& shapes) override;
    void EndGroup() override;

private:
    UndoManager& history;
};
