/*
 * Answers yes or no questions about shapes by reading their type, path, flags and user link;
 * nothing is changed.
 */
#include "mainwindow/SelectionChecks.h"

#include "shapes/GroupShape.h"
#include "shapes/Shape.h"

bool AllShapesClosed(Shape* shape)
{
    if (!shape) return false;
    if (shape->GetType() == ShapeType::Group) {
        for (MinNode* node = static_cast<GroupShape*>(shape)->Children.head; node; node = node->next)
            if (!AllShapesClosed(static_cast<Shape*>(node))) return false;
        // A group without children also gets here and passes.
        return true;
    }
    return shape->GetPath() && shape->IsClosed();
}

namespace {

bool IsBitmap(const Shape* shape)
{
    return shape && shape->GetType() == ShapeType::Bitmap;
}

} // namespace

bool BitmapCropSelection(const QList<Shape*>& shapes)
{
    if (shapes.size() == 1) {
        const Shape* shape = shapes.first();
        if (!shape) return false;
        // A lone bitmap needs the flag, while another shape is judged by its user; IsBitmap takes
        // a null user as no.
        return (IsBitmap(shape) && shape->HasFlag(Shape::UsesShape)) || IsBitmap(shape->UsedBy);
    }
    if (shapes.size() != 2 || !shapes[0] || !shapes[1]) return false;
    // Equal answers mean two bitmaps or none, so past this line exactly one is a bitmap.
    if (IsBitmap(shapes[0]) == IsBitmap(shapes[1])) return false;
    const Shape* bitmap = IsBitmap(shapes[0]) ? shapes[0] : shapes[1];
    const Shape* other = bitmap == shapes[0] ? shapes[1] : shapes[0];
    return bitmap->HasFlag(Shape::UsesShape) || other->UsedBy == bitmap;
}
