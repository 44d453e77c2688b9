#pragma once

#include "core/Rect2.h"

#include <QList>

class CutRegistry;
class Layer;
class PathShape;
class Shape;
class WorkArea;

// Which shapes the rule-based selection commands choose, apart from the
// window. "Page walk" lists are all shapes of a page, group members
// included, in page order.

// Why a shape cannot be the container of Select Contained Shapes.
enum class ContainerProblem
{
    None,
    GroupOrBitmap,
    NotSimpleClosed
};
ContainerProblem ContainerProblemOf(Shape& shape);

// The container first, then every other top-level shape whose outline lies
// inside the container's world outline (a single closed path), in page order.
QList<Shape*> ContainedShapes(Shape* container, PathShape& worldOutline, const QList<Shape*>& topLevel);

// The shapes of the walk with a path on the layer.
QList<Shape*> LayerShapes(const QList<Shape*>& walk, const Layer* layer);

// The shapes of the walk whose bounds area is at most the limit: not on a
// hidden layer, not locked, not an array and not a group.
QList<Shape*> ShapesNoLargerThan(const QList<Shape*>& walk, float limitArea);

// The shapes of the walk with an open path; with pocketOnly only those with
// a pocket or rest pocket operation, bitmaps never.
QList<Shape*> OpenShapes(const QList<Shape*>& walk, bool pocketOnly, const CutRegistry* registry);

// The top-level shapes that are not selected, in page order.
QList<Shape*> UnselectedShapes(const QList<Shape*>& topLevel);

// What Frame Selection zooms to: the selection's bounds; without a
// selection the page's; on an empty page the whole workspace.
Rect2 FrameRect(const QList<Shape*>& selection, const QList<Shape*>& topLevel, const WorkArea& area);

// Every shape of the list and, depth first, of the groups in it.
QList<Shape*> WalkShapes(Shape* first);
