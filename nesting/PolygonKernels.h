#pragma once

// The small geometric operations that no-fit polygons, preparation, clustering,
// placement and the wizard's checks share, on integer contours (units: millimetres
// times scale; angles in degrees). Every contour list returned is in normal form
// (see FullNest.h). All are pure functions of their arguments: callers run them
// concurrently on every worker thread.

#include "geometry/PolyNode.h"
#include "geometry/PolyTree64.h"
#include "nesting/FullNest.h"

namespace FullNest {

using ClipperLib::FillRule;
using ClipperLib::JoinType;
using ClipperLib::PolyPath64;

// A + B of two convex counter-clockwise rings of at least three points without
// repeated or collinear points (as a hull gives them). Linear in |A| + |B|; starts
// at the sum of the two lowest-then-leftmost vertices; parallel edges of A and B
// make one step, so the sum has no collinear points either.
Path64 ConvexMinkowskiSum(const Path64& a, const Path64& b);

// Appends one top-level tree node as a contour (its ring made counter-clockwise,
// its children's rings clockwise as the holes), then, in tree order, the contours
// of the islands inside those holes.
void PolyTreeToContours(const PolyPath64& node, Contours& out);

// The union of all rings under the fill rule.
Contours UnionToContours(const Paths64& rings, FillRule fillRule);

// All rings of subject against all rings of clip under the non-zero rule. The
// operation is numbered 1 intersection, 2 union, 3 difference, 4 xor (the clipper's
// ClipType plus one); a number outside 1..4 gives nothing.
Contours ClipContours(const Contours& subject, int operation, const Contours& clip);

// The filled outline: the outer rings alone, united (holes vanish, touching or
// overlapping outer rings become one).
Contours OuterShells(const Contours& contours);

// Grows (delta > 0) or shrinks every ring by delta units, miter limit 2, the given
// arc tolerance (units) and join. A delta of exactly 0 offsets nothing but still
// returns the non-zero union, so self-overlapping outlines come back clean.
Contours OffsetContours(const Contours& contours, double delta, double arcTolerance, JoinType join);

// The pre-rotation angle, in [0, 90): turning the part counter-clockwise by it puts
// its tightest bounding rectangle (over the hull's edge directions) on the axes.
// Areas within one part in 1e9 keep the smaller angle. 0 for fewer than three
// hull points.
double PrimeAngle(const Contours& contours);

// The smallest width of the convex hull (over its edges, the largest distance of a
// hull point from the edge's line), units; 0 for fewer than three hull points.
double MinimumWidth(const Contours& contours);

// The orientation's box moved by (x, y), merged into the placed box.
void ExtendPlacedBounds(PlacedBox& placed, const Box& box, std::int64_t x, std::int64_t y);
// An empty box becomes the point; any other grows to cover it.
void ExtendPointBounds(Box& box, const Point64& p);

// Appends, for every edge u[i] -> u[i+1] (outer loop) and every edge v[j] -> v[j+1]
// (inner loop), both wrapping, the quadrilateral u[i]+v[j], u[i+1]+v[j],
// u[i+1]+v[j+1], u[i]+v[j+1], reversed when its signed area is negative. Their union
// is the sum of the two boundaries. Nothing unless both rings have two points.
void EdgeQuads(const Path64& u, const Path64& v, Paths64& out);

// A point inside the ring: the middle of the leftmost inside span on the
// horizontal line through the middle of its box (half a unit off the integer rows,
// so no vertex lies on it). The ring's first point when the line crosses it fewer
// than twice.
Point64 InteriorPoint(const Path64& ring);

} // namespace FullNest
