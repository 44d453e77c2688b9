#pragma once

#include "core/Matrix2.h"
#include "undo/UndoNode.h"

#include <QList>

class Shape;

// Mirrored copies of shapes added to the current page.
class UndoMirrorShapes : public UndoNode
{
public:
    UndoMirrorShapes(const QList<Shape*>& shapes, const Matrix2& mirror);
    ~UndoMirrorShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    QList<Shape*> copies;
    bool ownsCopies = true;
};
