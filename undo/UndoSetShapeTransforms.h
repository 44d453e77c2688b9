/*
 * Declares an undo step that keeps two lists of absolute transforms beside its shapes, one for
 * each direction.
 */
#pragma once

#include "core/Matrix2.h"
#include "undo/UndoNode.h"

#include <QList>

class Shape;

// Given transforms set on shapes (transform i for shape i).
class UndoSetShapeTransforms : public UndoNode
{
public:
    UndoSetShapeTransforms(
        const QList<Shape*>& shapes, const QList<Matrix2>& transforms, const QString& name);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    QList<Shape*> shapes;
    QList<Matrix2> newTransforms;
    // Has an entry for every shape, even when fewer new transforms were given.
    QList<Matrix2> oldTransforms;
    QString name;

private:
    void Apply(const QList<Matrix2>& list);
};
