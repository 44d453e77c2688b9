#pragma once

#include "core/Matrix2.h"
#include "undo/UndoNode.h"

#include <QList>

class ArrayShape;
class GroupShape;
class Shape;

// Single shapes taken out of the groups that hold them to the top level of
// the current page; a group left empty is removed.
class UndoUngroupSingleShapes : public UndoNode
{
public:
    struct Parent
    {
        GroupShape* group = nullptr;
        GroupShape* parent = nullptr;
        Shape* anchor = nullptr;
        bool removed = false;
    };
    struct Member
    {
        Shape* shape = nullptr;
        Matrix2 transform;
        GroupShape* parent = nullptr;
        Shape* anchor = nullptr;
        ArrayShape* array = nullptr;
    };

    explicit UndoUngroupSingleShapes(const QList<Shape*>& shapes);
    ~UndoUngroupSingleShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    QList<Parent> parents;
    QList<Member> members;
    bool ownsRemovedGroups = false;
};
