#pragma once

#include "core/Point2.h"

#include <QList>

class ArrayShape;
class Shape;

// Rules shared by the steps that transform shapes.
namespace UndoShapeRules {

// Locked shapes stay put, and a text that follows a path moves with its
// path, never by itself.
bool IsLeftOut(const Shape* shape);

// The tab list a transform step keeps, read after the new transform is set.
QList<Point2> TabSnapshot(Shape* shape);

// Puts a snapshot back, only when the shape's tabs are on in its current
// mode and it has tabs now.
void RestoreTabs(Shape* shape, const QList<Point2>& snapshot);

// The outermost enclosing group, or the shape itself at top level.
Shape* Outermost(Shape* shape);

// Links every source back to the array and invalidates it, so that the
// copies are drawn again.
void MarkCopiesDirty(ArrayShape* array);

// The kinds that follow or are cut by another shape: a text set along a
// path, a bitmap cropped by a boundary.
bool CanUseShape(const Shape* shape);
// The shape that uses this one (when its used-by bit is set), or null.
Shape* UserOf(const Shape* shape);
// The shape this one follows or is cropped by (when its linked bit is set
// and it is of a kind that uses shapes), or null.
Shape* UsedShapeOf(const Shape* shape);
// Both link directions, their bits and the project's record of the pair.
void Link(Shape* user, Shape* used);
void Unlink(Shape* user, Shape* used);

} // namespace UndoShapeRules
