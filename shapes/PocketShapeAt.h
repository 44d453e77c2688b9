#pragma once

#include "core/Point2.h"

class MinList;
class Shape;

// The pocketed shape under p among the shapes of a page list: the closed
// shape on the highest layer above layerFloor whose first operation is a
// pocket and whose outline contains p (a group stands for its members).
// Raises layerFloor to that shape's layer. The project's query of its
// current page runs this on the page's list.
Shape* PocketShapeAt(const MinList& shapes, const Point2& p, int& layerFloor, bool includeHidden);
