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
        // The text that follows this shape or the bitmap it crops.
        Shape* user = nullptr;
        // The path this text follows or this bitmap's crop boundary.
        Shape* partner = nullptr;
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
    // A text emptied just before by a string edit goes with its former
    // string: the edit is reverted and absorbed.
    bool AbsorbPrevious(UndoNode* previous) override;

    bool cut = false;
    QList<Record> records;
    bool ownsShapes = false;
    // One-shape form: the shape's own operation and its place in the job,
    // which the operation loses when its last shape goes.
    CutSetting* ownOperation = nullptr;
    qint32 ownOperationIndex = -1;
};
