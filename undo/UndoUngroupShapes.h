#pragma once

#include "core/Matrix2.h"
#include "undo/UndoNode.h"

#include <QList>

class GroupShape;
class Shape;

// Whole groups dissolved into their children, which keep their place in
// the world and go to the end of the current page.
class UndoUngroupShapes : public UndoNode
{
public:
    struct Child
    {
        Shape* child = nullptr;
        Matrix2 transform;
        GroupShape* group = nullptr;
    };

    UndoUngroupShapes(const QList<Shape*>& groups, bool select);
    ~UndoUngroupShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool select = false;
    QList<GroupShape*> groups;
    QList<Child> children;
    bool ownsGroups = false;
};
