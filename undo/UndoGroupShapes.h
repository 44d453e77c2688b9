#pragma once

#include "core/Matrix2.h"
#include "undo/UndoNode.h"

#include <QList>

class GroupShape;
class Shape;

// Top-level shapes of the current page put into a new group at the end of
// the page.
class UndoGroupShapes : public UndoNode
{
public:
    struct Member
    {
        Shape* anchor = nullptr;
        Shape* shape = nullptr;
        Matrix2 transform;
    };

    explicit UndoGroupShapes(const QList<Shape*>& shapes);
    ~UndoGroupShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    GroupShape* group = nullptr;
    QList<Member> members;
    bool ownsGroup = false;
};
