#pragma once

#include "core/Point2.h"

class ShapePathTree;

// Reorders the regions of the tree within each run of equal nested-island
// count (the tree's sort key): each next region is the one whose outline's
// bounds centre lies nearest the running point, a vertical step weighing
// 1.25 times a horizontal one. The point starts at the tool position before
// the regions and follows every region that had to be moved into place.
void OrderRunsByNearest(ShapePathTree& tree, Point2& point);
