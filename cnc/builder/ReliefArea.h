#pragma once

#include <QList>

#include <functional>

class Shape;

// Area preparation shared by relief finishing and roughing.

// Removes the bitmap shapes from the list, last to first, deleting them.
void RemoveBitmaps(QList<Shape*>& shapes);
// Removes the paths that are not closed, last to first, deleting them;
// calls dropped once when there was one.
void DropOpenShapes(QList<Shape*>& shapes, const std::function<void()>& dropped);
// The closed paths of the boundary shapes' intersection with the outline,
// appended to area (owned by the caller); false when they do not overlap.
// The inputs stay the caller's.
bool ClipToOutline(const QList<Shape*>& boundary, Shape* outline, QList<Shape*>& area);
// The paths of a shape (the path children of a group, or the shape itself
// when it is a path), taken out of it; the rest is deleted with it.
void TakePathsOf(Shape* shape, QList<Shape*>& out);
