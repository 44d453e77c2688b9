/*
 * Hands out the one table of shape hooks and expands shapes into their leaves through it. Without
 * the leaf hook a shape counts as its own single leaf, and null contributes nothing.
 */
#include "core/ShapeServices.h"

ShapeServices& ShapeServices::Get()
{
    static ShapeServices services;
    return services;
}

QList<Shape*> CollectLeafShapes(Shape* shape)
{
    if (!shape) return {};
    const ShapeServices& s = ShapeServices::Get();
    if (!s.leafShapes) return { shape };
    return s.leafShapes(shape);
}

QList<Shape*> CollectLeafShapesFromList(const QList<Shape*>& shapes)
{
    QList<Shape*> out;
    for (Shape* s : shapes) {
        if (s) out += CollectLeafShapes(s);
    }
    return out;
}
