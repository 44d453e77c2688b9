#pragma once

#include "shapes/ArrayParams.h"
#include "undo/UndoNode.h"

#include <QList>

class ArrayShape;
class Shape;

// An edit of a grid array: its creation, sources added or removed, or new
// parameters. An array whose last source is removed leaves the project.
class UndoEditArray : public UndoNode
{
public:
    explicit UndoEditArray(ArrayShape* array);
    UndoEditArray(ArrayShape* array, const QList<Shape*>& shapes, bool remove);
    UndoEditArray(ArrayShape* array, const ArrayParams& parameters);
    ~UndoEditArray() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool create = false;
    bool ownsArray = false;
    bool params = false;
    QList<Shape*> toAdd;
    QList<Shape*> toRemove;
    ArrayShape* array = nullptr;
    ArrayParams newParams;
    ArrayParams oldParams;
    // Translated when shown, so a change of language reaches the history.
    const char* name = nullptr;

private:
    static void SendChanged();
};
