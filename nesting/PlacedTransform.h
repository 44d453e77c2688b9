#pragma once

// Where a nested shape goes: the local transform that moves it as a placement says
// while it stays in its group.

#include "core/Matrix2.h"

class Shape;

namespace FullNest {

// The shape's world transform followed by t, brought back into its parent's frame.
Matrix2 PlacedTransform(const Shape& shape, const Matrix2& t);

} // namespace FullNest
