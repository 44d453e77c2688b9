#pragma once

// Whether two outlines share area, decided exactly: every sign comes from
// 128-bit products of 64-bit differences, nothing is rounded. Outlines that
// touch along an edge or at a point share none; a sliver one unit thin is
// shared area.

#include "nesting/FullNest.h"

namespace FullNest {

// The largest coordinate magnitude the decision is exact for, as a power of
// two: midpoints of edges are taken at twice the coordinates, and their
// differences still fit 64 bits.
constexpr int SharedAreaBits = 60;

// True when the interiors of the two simple rings (either orientation,
// implicitly closed, coordinates within 2^SharedAreaBits) meet. Repeated
// points, points on a straight run and spikes of no width change nothing; a
// ring of no area shares none.
bool RingsShareArea(const Path64& a, const Path64& b);

} // namespace FullNest
