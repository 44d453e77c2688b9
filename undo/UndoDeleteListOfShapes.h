#pragma once

#include "undo/ArrayMembershipRecord.h"
#include "undo/UndoNode.h"

#include <QList>

class ArrayShape;
class CutSetting;
class GroupShape;
class Shape;

// A list of shapes deleted wherever they are, inside groups too, optionally
// on a given page. Groups the deletion leaves empty go as well.
class UndoDeleteListOfShapes : public UndoNode
{
public:
    struct Record : ArrayMembershipRecord
    {
        GroupShape* parent = nullptr;
        Shape* anchor = nullptr;
        Shape* shape = nullptr;
        Shape* user = nullptr;
        Shape* partner = nullptr;
        QList<CutSetting*> operations;
        bool selected = false;
    };
    struct RemovedGroup
    {
        GroupShape* parent = nullptr;
        Shape* anchor = nullptr;
        GroupShape* group = nullptr;
        bool selected = false;
    };

    UndoDeleteListOfShapes(const QList<Shape*>& shapes, bool useCurrentPage);
    ~UndoDeleteListOfShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    int page = -1;
    QList<Record> records;
    QList<GroupShape*> parents;
    QList<RemovedGroup> removedGroups;
    bool ownsShapes = false;

private:
    void TakeFromPage(Shape* shape) const;
    void PutOnPage(Shape* shape, Shape* anchor) const;
};
