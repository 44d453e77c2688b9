/*
 * Turns shapes about a point by changing their transforms, and saves the earlier transforms so
 * that undo puts them back exactly instead of turning by the opposite angle. The saved list has
 * entries only for shapes that took part.
 */
#include "undo/UndoRotateShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>

UndoRotateShapes::UndoRotateShapes(const QList<Shape*>& shapes, float angle, const Point2& centre)
    : centre(centre)
    , angle(angle)
    , shapes(shapes)
{
    Redo();
}

QString UndoRotateShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoRotateShapes", "Rotate Selection");
}

void UndoRotateShapes::Redo()
{
    savedTransforms.clear();
    for (Shape* shape : shapes) {
        if (UndoShapeRules::IsLeftOut(shape)) continue;
        savedTransforms.append(shape->Transform);
        Matrix2 t = shape->Transform;
        // Moving the centre to the origin first makes it the point that stays still under the
        // turn.
        t.Translate(Point2(-centre.x, -centre.y));
        t.Rotate(angle);
        t.Translate(centre);
        shape->SetTransform(t);
    }
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
    sendLaserEvent(LE_SHAPES_EDITED);
}

void UndoRotateShapes::Undo()
{
    int i = 0;
    for (Shape* shape : shapes) {
        // The index advances only for shapes that pass this test, so it must give the same answers
        // as in Redo.
        if (UndoShapeRules::IsLeftOut(shape)) continue;
        if (i < savedTransforms.size()) shape->SetTransform(savedTransforms.at(i));
        ++i;
    }
    savedTransforms.clear();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
    sendLaserEvent(LE_SHAPES_EDITED);
}
