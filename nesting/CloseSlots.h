#pragma once

// Closing narrow, deep inlets of outer rings by a straight chord, so that no part
// is ever offered a slot it cannot really enter and the no-fit polygons lose the
// vertices of the slot.

#include "nesting/FullNest.h"

namespace FullNest {

// Closes, in the contour's outer ring, every inlet whose chord is shorter than the
// width (units) and that is deep (at least twice its mouth) and narrow on average
// (twice its area over its perimeter below the width), when the chord touches no
// other edge of the ring, no obstacle ring, and the inlet holds no obstacle point.
// The points inside a closed inlet are dropped; the search starts again until
// nothing closes. Chords span 2 to 32 ring points, so rings of fewer than five
// points have none. Returns the number closed; nothing for a width of 0 or less.
int CloseRingSlots(Contour& contour, double width, const Paths64& obstacles);

// CloseRingSlots on each contour's outer ring in turn, the obstacles being the other
// contours' outer rings and every contour's holes (its own included). Returns the
// total; a width of 0 or less changes nothing.
int CloseSlots(Contours& contours, double width);

} // namespace FullNest
