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


} // namespace UndoShapeRules
