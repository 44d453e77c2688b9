#pragma once

#include "core/Point2.h"
#include "shapes/Prim.h"
#include "shapes/Vert.h"

#include <QList>

class MinNode;
class PathShape;
class VertList;
struct DMatrix2;

// Pieces shared by the corner steps.
namespace CornerArcs {

// Number of whole cubic segments (four points each) from index first on.
int SegmentCount(const QList<Point2>& points, int first);

// Appends the arc's nodes after node after: the first segment's start as a
// curve node, every segment's end as a smooth curve node except the last,
// which is a plain line node. Returns the last node inserted.
MinNode* InsertArcNodes(VertList& list, MinNode* after, const QList<Point2>& points, int first, int segments);

// The path's own transform composed with its groups', in doubles.
DMatrix2 WorldTransform(const PathShape& path);

// Sets the arrays and refreshes bounds, then tells the main window.
void SetArrays(PathShape& path, const QList<Prim>& prims, const QList<Vert>& verts);

} // namespace CornerArcs
