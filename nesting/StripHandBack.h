#pragma once

// The strip optimiser's final layout as the interface hands it back: single
// precision placements, checked on the exact outlines (as the caller maps
// them: a turn about the outline's own origin, then the translation) and
// mended where rounding left a copy outside the strip or over another.

#include "nesting/StripOptimizer.h"

#include <cstdint>
#include <string>

namespace StripOpt {

// Empty when every placement lies inside the strip (0 <= x, 0 <= y <= height),
// no two placed outlines share any area at all (touching is fine), decided
// exactly on the coordinates the placements map them to, and the placements
// and the strip width are floats exactly (what the interface hands back is
// what was checked); else what is wrong first.
std::string LayoutFault(float height, const std::vector<ItemInput>& items, const Solution& solution);

// Puts the placements on the float grid (the nearest float, or where that
// makes a copy share any area with another, the nearest of the floats a few
// steps around it that clears it). Where copies still share area or leave
// the strip, they move apart from where the placements put them by about
// as much as they overlap, every copy at once (RelaxContacts): inside the
// strip as long as solution's width; else, where that strip holds them so,
// each copy from the bottom up on the lowest float a rounding's move away
// that clears those under it (a stack of parts whose heights are no
// multiples of the moves' common float step); else with the strip's end
// free. Only
// where the overlaps are too deep for that, or those moves fail, copies
// move one pair at a time (by the overlap, rounded outward, then by a few
// float steps), are pushed right in turn past their neighbours, or the
// fewest copies that clear it stand in columns of their boxes right of the
// rest, the shortest clear strip of those serving, and only when even that
// fails every copy does. The strip width (rounded up to float) and density
// follow. Returns the number of moves made (a copy taken out counts as
// one), or -1 when the columns of every copy had to serve. Once deadline
// passed on the clock (nullptr: the steady clock's nanoseconds; a deadline
// of 0: two seconds from the call, the largest value: none) every stage,
// the first check too, gives up at its next look at the clock, which leaves
// the columns, the one layout that needs no check.
int SettleLayout(float height, const std::vector<ItemInput>& items, double floatStep, Solution& solution,
    std::int64_t deadline = 0, std::int64_t (*clock)() = nullptr);

} // namespace StripOpt
