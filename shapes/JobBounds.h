#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "core/Rect2.h"

#include <span>

class Shape;

// What the shapes that compute their own job bounds share.

// Whether the shape's first operation takes part in a job: it must have one,
// and it must output and be active unless the caller includes those that
// do not.
bool PassesJobFilter(const Shape& shape, bool includeNotOutput, bool includeInactive);

// Grows bounds by one point; the first point (have false) starts them.
void AddBoundsPoint(Rect2& bounds, bool& have, const Point2& p);

// Grows bounds by the points mapped by m.
void AddMappedPoints(const Matrix2& m, std::span<const Point2> points, Rect2& bounds, bool& have);
