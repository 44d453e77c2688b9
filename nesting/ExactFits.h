#pragma once

// No-fit polygons that keep the exact fits. Two parts overlap when their
// interiors do, so the positions at which B fits a pocket of A exactly, or
// slides along A's edge in a channel just as wide as B, are free; but the
// union of the closed Minkowski sums of the convex pieces covers them, a slit
// of no width left inside the polygon. Here such slits (and near-exact ones,
// where the sums overlap by less than the tolerance) open as holes about
// twice the tolerance wide. Away from them the polygon is the plain union,
// its outer boundary exact: the tolerance buys no overlap along an edge that
// parts merely touch.

#include "nesting/FullNest.h"

#include <cstdint>
#include <vector>

namespace FullNest {

// The convex ring with every edge moved inward by d units (d > 0), rounded to
// whole units; empty when nothing is left.
Path64 InsetConvex(const Path64& ring, double d);

// The no-fit polygon of the convex pieces of A and of B (B's pieces at their
// base orientation, turned by the angle and mirrored first when asked), with
// the exact fits open. A tolerance of 0, or a single pair of pieces, gives
// the plain union of the sums.
Contours ExactFitNoFitPolygon(const std::vector<Path64>& aPieces, const std::vector<Path64>& bPieces,
    double angleDegrees, bool mirrored, std::int64_t tolerance);

} // namespace FullNest
