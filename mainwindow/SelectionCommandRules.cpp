/*
 * Chooses shapes for the selection commands by filtering lists the caller supplies, and works out
 * the rectangle to frame. WalkShapes makes the flat list that the filters for layer, size and open
 * paths expect, while the containment and unselected filters take top-level shapes. Results keep
 * the order of their input, except that a container is put first.
 */
#include "mainwindow/SelectionCommandRules.h"

#include "cnc/CutSetting.h"
#include "cnc/OperationType.h"
#include "core/CutRegistry.h"
#include "core/WorkArea.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"
#include "shapes/ShapeIterator.h"
#include "shapes/ShapeListQueries.h"

ContainerProblem ContainerProblemOf(Shape& shape)
{
    if (shape.GetType() == ShapeType::Group || shape.GetType() == ShapeType::Bitmap)
        return ContainerProblem::GroupOrBitmap;
    PathShape* path = shape.GetPath();
    int next = 0, previous = 0;
    // The null test must come first, as FindBreak is called on the path. The two indices are only
    // there to receive its result and are not used.
    if (!path || path->FindBreak(next, previous) || !shape.IsClosed())
        return ContainerProblem::NotSimpleClosed;
    return ContainerProblem::None;
}

QList<Shape*> ContainedShapes(Shape* container, PathShape& worldOutline, const QList<Shape*>& topLevel)
{
    QList<Shape*> chosen { container };
    const Rect2 outer = worldOutline.GetBounds();
    for (Shape* s : topLevel) {
        if (s == container) continue;
        // The bounds reject almost every shape of a full page at once.
        if (!outer.ContainsRect(s->GetBounds())) continue;
        PathShape* path = s->GetPath();
        if (!path) continue;
        // The outline of a parametric shape or text carries the shape's place.
        if (path != s) path->Transform = s->GetWorldTransform();
        if (worldOutline.ContainsShape(*path)) chosen.append(s);
    }
    return chosen;
}

QList<Shape*> LayerShapes(const QList<Shape*>& walk, const Layer* layer)
{
    QList<Shape*> chosen;
    for (Shape* s : walk)
        if (s->GetLayer() == layer && s->GetType() != ShapeType::Group && s->GetPath()) chosen.append(s);
    return chosen;
}

QList<Shape*> ShapesNoLargerThan(const QList<Shape*>& walk, float limitArea)
{
    QList<Shape*> chosen;
    for (Shape* s : walk) {
        const ShapeType type = s->GetType();
        if (type == ShapeType::Group || type == ShapeType::VirtualArray) continue;
        if (s->IsHidden() || s->IsLocked()) continue;
        const Rect2 b = s->GetBounds();
        // A 10 by 5 shape passes a limit of 50. A level straight line has zero height, thus zero
        // area, and passes any limit from 0 up.
        if (b.width * b.height <= limitArea) chosen.append(s);
    }
    return chosen;
}

QList<Shape*> OpenShapes(const QList<Shape*>& walk, bool pocketOnly, const CutRegistry* registry)
{
    QList<Shape*> chosen;
    for (Shape* s : walk) {
        if (s->GetType() == ShapeType::Group) continue;
        if (pocketOnly) {
            // Without a registry no operation can be looked up, so pocketOnly then yields an empty
            // list.
            if (s->GetType() == ShapeType::Bitmap || !registry) continue;
            bool pocket = false;
            for (CutSetting* cut : registry->CutsOf(s)) {
                const int type = cut ? cut->GetType() : -1;
                // One pocket operation among several is enough.
                if (type == OpType_Pocket || type == OpType_RestPocket) pocket = true;
            }
            if (!pocket) continue;
        }
        if (s->GetPath() && !s->IsClosed()) chosen.append(s);
    }
    return chosen;
}

QList<Shape*> UnselectedShapes(const QList<Shape*>& topLevel)
{
    QList<Shape*> chosen;
    for (Shape* s : topLevel)
        if (!s->IsSelected()) chosen.append(s);
    return chosen;
}

Rect2 FrameRect(const QList<Shape*>& selection, const QList<Shape*>& topLevel, const WorkArea& area)
{
    Rect2 r;
    if (!selection.isEmpty()) return ShapeListBounds(selection, r);
    if (!topLevel.isEmpty()) return ShapeListBounds(topLevel, r);
    const float ox = float(area.viewOrigin.x());
    const float oy = float(area.viewOrigin.y());
    // The view is shifted by its origin: a 300 by 200 view with origin (50, 20) gives (-50, -20)
    // to (250, 180).
    return Rect2::FromCoords(-ox, -oy, area.viewSize.width - ox, area.viewSize.height - oy);
}

QList<Shape*> WalkShapes(Shape* first)
{
    QList<Shape*> walk;
    if (!first) return walk;
    ShapeIterator it(first);
    // The iterator already stands on the first shape, so it is read before the first step; a while
    // loop on Next would miss that shape.
    do
        walk.append(it.Current());
    while (it.Next(true));
    return walk;
}
