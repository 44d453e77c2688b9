#pragma once

#include "undo/ArrayMembershipRecord.h"
#include "undo/UndoNode.h"

#include <QList>

class ArrayShape;
class CutSetting;
class Shape;

// Shapes taken out of the project with their operation assignments, their
// page positions and their selection, all restored by undo.
class UndoDeleteShapes : public UndoNode
{
public:
    struct Record : ArrayMembershipRecord
    {
        Shape* anchor = nullptr;
        Shape* shape = nullptr;
        QList<CutSetting*> operations;
        bool selected = false;
    };

    UndoDeleteShapes(const QList<Shape*>& shapes, bool cut);
    explicit UndoDeleteShapes(Shape* shape);
    ~UndoDeleteShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;

    bool cut = false;
    QList<Record> records;
    bool ownsShapes = false;
};
