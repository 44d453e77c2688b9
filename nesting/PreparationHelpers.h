#pragma once

// The outline clean-ups and checks of the nest preparation: filling holes too small
// to take a part, one-sided simplification of every ring, dropping tiny contours,
// the same-ring test of de-duplication, and the way a failure reaches the user.

#include "nesting/FullNest.h"

class QString;

namespace FullNest {

// Removes, keeping the others' order, every hole whose absolute area is below the
// area limit or whose minimum width is below the width limit (units). When any hole
// went and there is more than one contour, the contours are united again (non-zero),
// so an island that stood in a removed hole merges with its outline. Returns the
// number of holes removed.
int FillSmallHoles(Contours& contours, double widthLimit, double areaLimit);

// Simplifies every ring with SimplifyLoop: outer rings in outerMode, holes in
// holeMode (0 the enclosed area only grows, 1 it only shrinks), one after another in
// list order, each against all other rings in their current state as obstacles.
// Outer 0 and holes 1 only ever add material; outer 1 and holes 0 only remove it.
// Nothing happens for a tolerance of 0 or less.
void SimplifyContours(Contours& contours, std::int64_t tolerance, int outerMode, int holeMode);

// Drops, keeping order, every contour whose outer ring has fewer than three points
// or an absolute area below the minimum, then every such hole of the others.
void RemoveTinyContours(Contours& contours, double minimumArea);

// Whether b is a moved by the offset, within the tolerance in x and y, starting at
// any of its points but running the same way; two empty rings match.
bool RingsMatch(
    const Path64& a, const Path64& b, std::int64_t offsetX, std::int64_t offsetY, std::int64_t tolerance);

// The preparation's way out: error (when given) receives the message translated in
// the context "FullNest"; always false.
bool Fail(QString* error, const char* message);

} // namespace FullNest
