#pragma once

#include "undo/UndoNode.h"

#include <QList>

class CutSetting;
class GroupShape;
class Shape;

// Erased shapes replaced by the pieces that remain of them, in their place,
// with their operations and selection.
class UndoEraseShapes : public UndoNode
{
public:
    struct Record
    {
        Shape* shape = nullptr;
        QList<Shape*> pieces; // at least one
        GroupShape* parent = nullptr;
        bool selected = false;
        QList<CutSetting*> operations;
    };

    explicit UndoEraseShapes(const QList<Record>& records);
    ~UndoEraseShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    int page = 0;
    QList<Record> records;
    bool ownsOriginals = false;

private:
    void InvalidateParents() const;
    static void SendChanged();
};
