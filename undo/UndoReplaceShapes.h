#pragma once

#include "undo/UndoNode.h"

#include <QList>

class Shape;

// Shapes exchanged one for one in place: the i-th new shape takes the page
// position, operations and selection slot of the i-th old one.
class UndoReplaceShapes : public UndoNode
{
public:
    UndoReplaceShapes(const QList<Shape*>& oldShapes, const QList<Shape*>& newShapes, const QString& name);
    ~UndoReplaceShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    QList<Shape*> oldShapes;
    QList<Shape*> newShapes;
    QString name;
    bool applied = false;

private:
    static void Exchange(const QList<Shape*>& from, const QList<Shape*>& to);
};
