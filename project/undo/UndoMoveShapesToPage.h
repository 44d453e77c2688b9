#pragma once

#include "undo/UndoNode.h"

#include <QList>

class Shape;

// Top-level shapes moved from the current page to the end of another page;
// undo puts each back after the shape it followed.
class UndoMoveShapesToPage : public UndoNode
{
public:
    UndoMoveShapesToPage(const QList<Shape*>& selection, int targetPage);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;
    qint32 TypeId() const override;

    qint32 sourcePage = 0;
    qint32 targetPage = 0;
    QList<Shape*> shapes;
    QList<Shape*> predecessors;
    QList<Shape*> selection;

private:
    bool Applies() const;
};
