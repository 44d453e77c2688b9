#pragma once

#include <QList>
#include <QString>

class GroupShape;
class Shape;

// The undo steps the shape commands record. The undo history lies above the
// shape model, so the application hands the commands an implementation that
// pushes its real steps.
class ShapeCommandUndo
{
public:
    virtual ~ShapeCommandUndo() = default;

    virtual void BeginGroup(const QString& name) = 0;
    // Adds the new shapes to the project; with an array also as its sources.
    virtual void AddNewShapes(const QList<Shape*>& shapes, Shape* array) = 0;
    // Adds the new shapes to the project as members of the group, or as
    // AddNewShapes does without one. Implementations that cannot place shapes
    // into groups add them to the page.
    virtual void AddNewShapesToGroup(const QList<Shape*>& shapes, GroupShape* parent)
    {
        (void)parent;
        AddNewShapes(shapes, nullptr);
    }
    virtual void DeleteShapes(const QList<Shape*>& shapes) = 0;
    // Adds one shape (a group of results) under the given name, unselected.
    virtual void ImportShape(Shape* shape, const QString& name)
    {
        (void)name;
        AddNewShapes({ shape }, nullptr);
    }
    // Exchanges the shapes one for one in place, as one named step.
    virtual void ReplaceShapes(
        const QList<Shape*>& oldShapes, const QList<Shape*>& newShapes, const QString& name)
    {
        BeginGroup(name);
        AddNewShapes(newShapes, nullptr);
        DeleteShapes(oldShapes);
        EndGroup();
    }
    // Records the current selection and selects the shapes.
    virtual void ChangeSelection(const QList<Shape*>& shapes) = 0;
    virtual void EndGroup() = 0;
};
