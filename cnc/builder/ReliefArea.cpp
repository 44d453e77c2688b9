/*
 * Prepares lists of owned shapes: unwanted ones are removed and deleted, and ClipToOutline adds
 * the result of a boolean operation, broken up by TakePathsOf. The lists hold raw pointers, so a
 * shape leaves its list before it is deleted.
 */
#include "cnc/builder/ReliefArea.h"

#include "geometry/ShapeBoolean.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

void RemoveBitmaps(QList<Shape*>& shapes)
{
    // Backwards, since removeAt shifts the entries after i.
    for (qsizetype i = shapes.size() - 1; i >= 0; --i) {
        Shape* s = shapes[i];
        if (s && s->GetType() == ShapeType::Bitmap) {
            shapes.removeAt(i);
            delete s;
        }
    }
}

void DropOpenShapes(QList<Shape*>& shapes, const std::function<void()>& dropped)
{
    bool any = false;
    for (qsizetype i = shapes.size() - 1; i >= 0; --i) {
        Shape* s = shapes[i];
        if (s && s->GetType() == ShapeType::Path && !s->IsClosed()) {
            shapes.removeAt(i);
            delete s;
            any = true;
        }
    }
    if (any && dropped) dropped();
}

void TakePathsOf(Shape* shape, QList<Shape*>& out)
{
    if (!shape) return;
    if (shape->GetType() == ShapeType::Path) {
        out.append(shape);
        return;
    }
    if (shape->GetType() == ShapeType::Group) {
        auto* group = static_cast<GroupShape*>(shape);
        // Listed first, because taking a child out of the group would disturb the links being
        // followed.
        QList<Shape*> children;
        for (MinNode* n = group->Children.head; n; n = n->next)
            children.append(static_cast<Shape*>(n));
        for (Shape* child : std::as_const(children)) {
            if (child->GetType() != ShapeType::Path) continue;
            group->RemoveChild(child, false);
            out.append(child);
        }
    }
    delete shape;
}

bool ClipToOutline(const QList<Shape*>& boundary, Shape* outline, QList<Shape*>& area)
{
    ShapeBoolean boolean;
    boolean.subjectList = boundary;
    boolean.clip = outline;
    if (!boolean.MakeShapesFromPaths(1, false, false) || !boolean.result) return false;
    Shape* result = boolean.result;
    // Detached before TakePathsOf deletes the result or hands it to area, so boolean keeps no
    // pointer to it.
    boolean.result = nullptr;
    const qsizetype before = area.size();
    TakePathsOf(result, area);
    return area.size() > before;
}
