/*
 * Declares the step that switches pages, with the page left, the page entered and the selection
 * Undo restores.
 */
#pragma once

#include "undo/UndoNode.h"

#include <QList>

class Shape;

// Another page made current.
class UndoChangePage : public UndoNode
{
public:
    explicit UndoChangePage(int target);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;

    qint32 previousPage = 0;
    qint32 targetPage = 0;
    QList<Shape*> selection;
};
