#pragma once

#include "undo/DeletedShapeRecord.h"
#include "undo/UndoNode.h"

#include <QList>

class CutSetting;
class GroupShape;
class Shape;

// A list of shapes deleted wherever they are, inside groups too, optionally
// on a given page. Groups the deletion leaves empty go as well.
class UndoDeleteListOfShapes : public UndoNode
{
public:
    struct Record : DeletedShapeRecord
    {
        GroupShape* parent = nullptr;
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
