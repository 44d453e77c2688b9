#pragma once

class Shape;

namespace ParametricStepRules {

// After a value of the shape's own changed: everything cached is stale, and
// the main window redraws nothing itself but refreshes shapes and the tool.
void Changed(Shape& shape);

} // namespace ParametricStepRules
