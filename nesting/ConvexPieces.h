#pragma once

// Convex hulls and the split of an outline into convex pieces: an ear-clipping
// triangulation whose triangles are merged greedily into convex polygons. No-fit
// polygons of two split outlines are unions of small convex Minkowski sums instead
// of one large union of edge quadrilaterals.

#include "nesting/FullNest.h"

#include <array>
#include <vector>

namespace FullNest {

using Triangle = std::array<int, 3>; // indices into a ring
using IndexCycle = std::vector<int>; // a counter-clockwise cycle of ring indices

// The hull of the points of all outer rings (holes ignored) by a monotone chain:
// counter-clockwise, from the smallest point in (x, y) order, without repeated or
// collinear points. Fewer than three distinct points come back sorted as they are.
Path64 ConvexHull(const Contours& contours);
// The hull of one ring's points.
Path64 RingHull(const Path64& ring);

// Ear clipping of a counter-clockwise ring. A collinear corner is dropped before
// any ear is cut; an ear is a convex corner whose triangle holds (on its edges
// included) no other remaining vertex. False when a scan finds no ear (a
// self-crossing or badly degenerate ring). Three collinear last vertices end
// without a last triangle and still succeed.
bool TriangulateRing(const Path64& ring, std::vector<Triangle>& triangles);

// Joins triangles that share an edge while the union stays convex (collinear
// vertices allowed), one merge per pass, until a pass merges nothing. The pieces
// keep the order of the triangles they grew from.
void MergeTriangles(
    const Path64& ring, const std::vector<Triangle>& triangles, std::vector<IndexCycle>& pieces);

// The cycle round the diagonal that p has as edge a -> c and q as c -> a: p from c
// once round (ending with a), then q's vertices after a, all but a and c.
IndexCycle SpliceCycles(const IndexCycle& p, const IndexCycle& q, int a, int c);

// Splits the contour's outer ring into convex pieces (each counter-clockwise, at
// least three points, no collinear ones). A clockwise ring splits like its
// counter-clockwise twin. False, with out empty, when the ring cannot be
// triangulated or its triangles do not cover it (a self-crossing ring); callers
// then fall back to the edge sweep. The output is cleared first.
bool ConvexSplit(const Contour& contour, std::vector<Path64>& out);

} // namespace FullNest
