#pragma once

// Moves copies of a strip layout apart that overlap by a little (the
// search's fit tolerance, the rounding of its outlines and of the float
// grid), by moves about as long as the overlaps are deep, all of them at
// once: where copies touch or overlap, every corner of one near an edge of
// the other must stay on the edge's outer side, a linear condition on the
// two copies' moves, and the moves that meet every condition (and the
// strip's edges) are found together. A copy held between neighbours, or a
// chain of copies that fit into one another exactly (a part in a pocket
// just as wide, a dovetail in its socket), then moves with them rather than
// out of the way.

#include "nesting/PlacedOutline.h"
#include "nesting/StripOptimizer.h"

#include <cstdint>
#include <vector>

namespace StripOpt {

// Moves the copies, from where the placements put them, onto a common
// power-of-two grid of floats (so that copies which fit exactly keep fitting
// once rounded) and apart until no two share any area, decided exactly, and
// each lies inside 0 <= x <= right, 0 <= y <= height. Returns the number of
// copies it moved beyond the grid's rounding and puts the placements there;
// -1, leaving them as they were, when the overlaps are too deep for small
// moves, the conditions cannot all be met (the strip too short for the
// moves), or the deadline passed.
int RelaxContacts(float height, const std::vector<ItemInput>& items, double right, const Deadline& deadline,
    Solution& solution);

} // namespace StripOpt
