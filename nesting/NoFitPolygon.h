#pragma once

// No-fit and inner-fit polygons: the positions (translations of a part's own
// origin, units) at which a moving part B overlaps a standing part A, and at which
// a part lies wholly inside a container region. With A at the origin, B placed at t
// overlaps A exactly when t lies inside NFP(A, B) = A + (-B); positions on the
// boundary touch. An empty NFP means the parts can never overlap, an empty IFP that
// the part fits nowhere. Results are contour lists in normal form.

#include "nesting/FullNest.h"

#include <vector>

namespace FullNest {

// The general method (an edge sweep): the union of the edge quadrilaterals of every
// ring of A with every ring of -B, plus A and -B moved to one point of the other to
// fill the inside. With withHoles the holes of both parts stay, so B may sit in a
// hole or pocket of A (a hole of the result); without, both are filled first.
// B is given already turned to its orientation relative to A.
Contours NoFitPolygon(const Contours& a, const Contours& b, bool withHoles);

// The convex Minkowski sums of every piece of A with every piece of -B, B's
// pieces (at its base orientation) turned by the angle (degrees) and mirrored
// first when asked; one row per piece of the shorter list.
std::vector<Paths64> ConvexPieceSums(const std::vector<Path64>& aPieces, const std::vector<Path64>& bPieces,
    double angleDegrees, bool mirrored);

// The union of sums row by row, each row on its own first, then the rows: far
// cheaper than one sweep over all of them.
Contours UnionOfRows(const std::vector<Paths64>& rows);

// The convex-piece method: the union of the convex Minkowski sums of every piece of
// A with every piece of -B, B's pieces (at its base orientation) turned by the
// angle (degrees) and mirrored first when asked. Holes do not take part.
Contours ConvexNoFitPolygon(const std::vector<Path64>& aPieces, const std::vector<Path64>& bPieces,
    double angleDegrees, bool mirrored);

// The positions at which the part lies inside the region (touching its boundary is
// allowed). A plain axis-aligned rectangle region is answered from the boxes alone.
Contours InnerFitPolygon(const Contours& region, const Contours& part);

} // namespace FullNest
