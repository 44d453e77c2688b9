#pragma once

#include "undo/UndoNode.h"

#include <QList>

class Shape;

// A new selection of the design view, so that undo gives back the old one.
class UndoChangeSelection : public UndoNode
{
public:
    explicit UndoChangeSelection(const QList<Shape*>& selection);
    explicit UndoChangeSelection(Shape* shape);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;

    QList<Shape*> newSelection;
    QList<Shape*> oldSelection;

private:
    static void Select(const QList<Shape*>& shapes);
};
