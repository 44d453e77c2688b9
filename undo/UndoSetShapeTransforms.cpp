/*
 * Sets absolute transforms on shapes and goes back by setting the ones read when the step was
 * built. Both directions run through one routine that differs only in the list it is given.
 */
#include "undo/UndoSetShapeTransforms.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>
#include <QSet>

UndoSetShapeTransforms::UndoSetShapeTransforms(
    const QList<Shape*>& shapes, const QList<Matrix2>& transforms, const QString& name)
    : shapes(shapes)
    , newTransforms(transforms)
    , name(name)
{
    // Must come before Apply, which overwrites these values.
    for (Shape* shape : shapes)
        oldTransforms.append(shape->Transform);
    Apply(newTransforms);
}

QString UndoSetShapeTransforms::DisplayName() const
{
    return name.isEmpty() ? QCoreApplication::translate("UndoSetShapeTransforms", "Set shape positions")
                          : name;
}

void UndoSetShapeTransforms::Apply(const QList<Matrix2>& list)
{
    QList<Shape*> tops;
    QSet<Shape*> seen;
    // Shapes beyond the end of a shorter list keep their transforms.
    const qsizetype n = qMin(shapes.size(), list.size());
    for (qsizetype i = 0; i < n; ++i) {
        Shape* shape = shapes.at(i);
        shape->SetTransform(list.at(i));
        // Shapes may share an outermost shape, so each such shape is invalidated once, after all
        // the transforms are set.
        Shape* top = UndoShapeRules::Outermost(shape);
        if (!seen.contains(top)) {
            seen.insert(top);
            tops.append(top);
        }
    }
    for (Shape* top : tops)
        top->InvalidateAll();
    sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoSetShapeTransforms::Undo()
{
    Apply(oldTransforms);
}

void UndoSetShapeTransforms::Redo()
{
    Apply(newTransforms);
}
