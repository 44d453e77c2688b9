#pragma once

#include "shapes/ShapeCopier.h"
#include "undo/UndoNode.h"

#include <QList>

class Shape;
class ShapeCopyCallback;

// Copies of shapes added to the current page and selected; arrays among
// them are copied with their sources but not selected.
class UndoDuplicateShapes : public UndoNode
{
public:
    UndoDuplicateShapes(const QList<Shape*>& shapes, ShapeCopyCallback* callback);
    ~UndoDuplicateShapes() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;

    bool ownsCopies = false;
    QList<Shape*> previousSelection;
    QList<Shape*> newSelection;
    ShapeCopier copier;
};
