#pragma once

#include "core/Point2.h"

#include <QList>

class PathShape;
class Shape;

// Straight-move tests of the area-clearing generators. A region is a list of
// closed paths (an outline and its holes) read by even-odd containment.

// Whether the move from a to b leaves the region: its midpoint outside, or
// the move crossing one of its paths. Never for a move of no length.
bool LinkLeavesRegion(const Point2& a, const Point2& b, const QList<Shape*>& region);
// The same test for moves that start or end on the boundary (raster passes
// do): both ends are first moved 0.01 towards each other and must then lie
// inside.
bool LinkLeavesRegionInset(const Point2& a, const Point2& b, const QList<Shape*>& region);
// Whether the segment crosses an edge of the path (curve control points
// ignored); touching at an end is no crossing.
bool SegmentCrossesPath(const Point2& a, const Point2& b, const PathShape& path);
