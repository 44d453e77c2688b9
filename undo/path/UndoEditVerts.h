#pragma once

#include "shapes/Vert.h"
#include "undo/UndoNode.h"

#include <QList>

class PathShape;

// Vertex values written into paths. Each record holds the value its next
// application writes, so undo and redo are the same swap. The edits of one
// node drag merge into one step.
class UndoEditVerts : public UndoNode
{
public:
    struct Record
    {
        Vert value;
        qint32 index = 0;
        PathShape* path = nullptr;
    };

    explicit UndoEditVerts(const QList<Record>& records);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;
    bool KeepsToolState() const override;
    bool AbsorbPrevious(UndoNode* previous) override;

    QList<Record> records;
    // Milliseconds since the start of the local day.
    qint32 stamp = 0;

private:
    void Apply();
};
