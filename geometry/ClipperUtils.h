#pragma once

// Free functions around the clipper: signed area, orientation, reversal,
// simplification, thinning of near-collinear vertices and Minkowski sums.

#include "geometry/ClipperTypes.h"

namespace ClipperLib {
inline namespace qm {

// Shoelace area; positive for a counter-clockwise path in a y-up frame, which is how
// the clipper emits outer polygons.
double Area(const Path& path);
bool Orientation(const Path& path);
void ReversePath(Path& path);
// The polygons as strictly simple, non-self-intersecting rings under the fill rule.
void SimplifyPolygons(const Paths& in, Paths& out, PolyFillType fillType = EvenOdd);
// Drops vertices of a closed path that lie within tolerance of the segment between
// their neighbours, never two neighbours in one call, so that no remaining edge
// strays more than tolerance from a dropped vertex. At least three vertices stay.
void DropNearCollinear(Path& path, double tolerance);
// The area swept by the pattern when its origin moves along each path.
void MinkowskiSum(const Path& pattern, const Paths& paths, Paths& solution, bool pathIsClosed);

} // namespace qm
} // namespace ClipperLib
