#include "undo/UndoShearShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>

UndoShearShapes::UndoShearShapes(const QList<Shape*>& shapes, const Point2& shear, const Point2& centre)
    : shear(shear)
    , centre(centre)
    , shapes(shapes)
{
    Redo();
}

QString UndoShearShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoShearShapes", "Shear Selection");
}

void UndoShearShapes::Redo()
{
    Matrix2 s;
    s.SetShear(shear);
    savedTransforms.clear();
    savedTabs.clear();
    for (Shape* shape : shapes) {
        if (UndoShapeRules::IsLeftOut(shape)) continue;
        savedTransforms.append(shape->Transform);
        Matrix2 t = shape->Transform;
        t.Translate(Point2(-centre.x, -centre.y));
        t = Matrix2::Multiply(t, s);
        t.Translate(centre);
        shape->SetTransform(t);
        savedTabs.append(UndoShapeRules::TabSnapshot(shape));
    }
    sendLaserEvent(LE_SHAPES_CHANGED);
    sendLaserEvent(LE_SHAPES_EDITED);
}

void UndoShearShapes::Undo()
{
    int i = 0;
    for (Shape* shape : shapes) {
        if (UndoShapeRules::IsLeftOut(shape)) continue;
        if (i < savedTransforms.size()) {
            UndoShapeRules::RestoreTabs(shape, savedTabs.at(i));
            shape->SetTransform(savedTransforms.at(i));
        }
        ++i;
    }
    savedTransforms.clear();
    savedTabs.clear();
    sendLaserEvent(LE_SHAPES_CHANGED);
    sendLaserEvent(LE_SHAPES_EDITED);
}
