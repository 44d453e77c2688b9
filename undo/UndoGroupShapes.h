#pragma once

#include "core/Matrix2.h"
#include "undo/UndoNode.h"

#include <QList>

class ArrayShape;
class GroupShape;
class Shape;

// Top-level shapes of the current page put into a new group at the end of
// the page. A text and the path it follows go together; shapes that are all
// sources of one array make the group that array's source instead.
class UndoGroupShapes : public UndoNode
{
public:
    struct Member
    {
        Shape* anchor = nullptr;
        Shape* shape = nullptr;
        Matrix2 transform;
        ArrayShape* array = nullptr;
    };

    explicit UndoGroupShapes(const QList<Shape*>& shapes);
    ~UndoGroupShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    GroupShape* group = nullptr;
    QList<Member> members;
    ArrayShape* commonArray = nullptr;
    bool ownsGroup = false;
};
