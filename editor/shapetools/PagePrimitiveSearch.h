#pragma once

#include "core/Point2.h"
#include "editor/PrimitiveHits.h"

// The primitive nearest to the point among the shapes of the current page,
// groups searched through (a group itself is never the hit), hidden shapes
// and, when asked, locked ones skipped. The tolerance is in pixels
// (NodeMarkerSize when not positive) and pixelSize converts it to scene
// millimetres. Returns the scene distance of the hit, or NoPrimitiveHit when
// nothing lies within the tolerance.
constexpr float NoPrimitiveHit = 1e26f;
float FindNearestPrimitiveOnPage(
    const Point2& point, PrimitiveHit& hit, float tolerancePixels, float pixelSize, bool skipLocked);

// The vector from reference to point turned into its horizontal, vertical or
// 45-degree form: horizontal or vertical when one component exceeds the other
// by more than half the length, diagonal (both components max(|dx|, |dy|),
// signs kept) when they differ by less; exactly on a boundary unchanged.
Point2 ConstrainAxisOrDiagonal(const Point2& point, const Point2& reference);
