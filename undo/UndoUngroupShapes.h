#pragma once

#include "core/Matrix2.h"
#include "undo/UndoNode.h"

#include <QList>

class ArrayShape;
class GroupShape;
class Shape;

// Whole groups dissolved into their children, which keep their place in
// the world and go to the end of the current page. Parametric children take
// the group's scale into their own size; a group that cropped a bitmap stops
// cropping it; the children of an array's source group become its sources.
class UndoUngroupShapes : public UndoNode
{
public:
    struct Child
    {
        Shape* child = nullptr;
        Matrix2 transform;
        GroupShape* group = nullptr;
        // Of a parametric child; empty for the other kinds.
        QList<float> parameters;
        ArrayShape* array = nullptr;
    };
    struct User
    {
        GroupShape* group = nullptr;
        Shape* user = nullptr;
    };

    UndoUngroupShapes(const QList<Shape*>& groups, bool select);
    ~UndoUngroupShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool select = false;
    QList<GroupShape*> groups;
    QList<User> users;
    QList<Child> children;
    bool ownsGroups = false;
};
