#pragma once

#include "shapes/Prim.h"
#include "undo/UndoNode.h"

#include <QList>

class PathShape;

// Primitive values written into paths, swapped like the vertex records of
// UndoEditVerts; these never merge.
class UndoEditPrims : public UndoNode
{
public:
    struct Record
    {
        Prim value;
        qint32 index = 0;
        PathShape* path = nullptr;
    };

    explicit UndoEditPrims(const QList<Record>& records);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    QList<Record> records;

private:
    void Apply();
};
