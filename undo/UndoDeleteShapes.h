#pragma once

#include "undo/DeletedShapeRecord.h"
#include "undo/UndoNode.h"

#include <QList>

class CutSetting;
class Shape;

// Shapes taken out of the project with their operation assignments, their
// page positions and their selection, all restored by undo.
class UndoDeleteShapes : public UndoNode
{
public:
    using Record = DeletedShapeRecord;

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
