#pragma once

#include "shapes/ShapeCopier.h"
#include "undo/UndoNode.h"

#include <QList>

class Shape;

// Copies of the clipboard's shapes moved by an offset, added to the current
// page and selected.
class UndoPasteShapes : public UndoNode
{
public:
    // offset: two floats, x then y, in millimetres; null for none.
    UndoPasteShapes(const QList<Shape*>& shapes, const float* offset);
    ~UndoPasteShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;

    bool ownsCopies = false;
    ShapeCopier copier;
    QList<Shape*> previousSelection;
    QList<Shape*> newSelection;
};
