/*
 * Turns each shape command into a new undo step and pushes it onto the history it was given.
 * BeginGroup and EndGroup bracket the steps pushed between them, so a caller has to pair them.
 */
#include "undo/UndoShapeCommands.h"

#include "shapes/ArrayShape.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteListOfShapes.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoReplaceShapes.h"

UndoShapeCommands::UndoShapeCommands(UndoManager& history)
    : history(history)
{
}

void UndoShapeCommands::BeginGroup(const QString& name)
{
    history.BeginGroup();
    history.SetGroupName(name);
}

void UndoShapeCommands::AddNewShapes(const QList<Shape*>& shapes, Shape* array)
{
    // The cast gives null when array is null or not an ArrayShape.
    history.Push(new UndoAddNewShapes(shapes, dynamic_cast<ArrayShape*>(array), true));
}

void UndoShapeCommands::AddNewShapesToGroup(const QList<Shape*>& shapes, GroupShape* parent)
{
    history.Push(new UndoAddNewShapes(shapes, nullptr, true, parent));
}

void UndoShapeCommands::DeleteShapes(const QList<Shape*>& shapes)
{
    // An empty list pushes nothing, so no step without effect enters the history.
    if (!shapes.isEmpty()) history.Push(new UndoDeleteListOfShapes(shapes, false));
}

void UndoShapeCommands::ImportShape(Shape* shape, const QString& name)
{
    history.Push(new UndoImportShape(shape, name, false));
}

void UndoShapeCommands::ReplaceShapes(
    const QList<Shape*>& oldShapes, const QList<Shape*>& newShapes, const QString& name)
{
    // The step's constructor makes the exchange, so the shapes are already swapped when Push
    // receives it.
    history.Push(new UndoReplaceShapes(oldShapes, newShapes, name));
}

void UndoShapeCommands::ChangeSelection(const QList<Shape*>& shapes)
{
    history.Push(new UndoChangeSelection(shapes));
}

void UndoShapeCommands::EndGroup()
{
    history.EndGroup();
}
