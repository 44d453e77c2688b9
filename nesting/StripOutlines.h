#pragma once

// Outlines as the strip optimiser takes them: points that CAD programs leave
// a hair apart merged, and needles that fold back on themselves dropped.

#include <array>
#include <vector>

namespace StripOpt {

using OutlinePoints = std::vector<std::array<float, 2>>;

// The outline less every point within tolerance (in x and in y) of the one
// kept before it, the last point also against the first, and less every
// point where the outline turns back along itself (a spike of no width,
// within tolerance of the line through its neighbours). The points kept are
// input points; what is left may still be degenerate (fewer than three
// points, no area): the caller refuses those.
OutlinePoints CleanOutline(const OutlinePoints& points, double tolerance);

} // namespace StripOpt
