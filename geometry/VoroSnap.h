#pragma once

#include "geometry/VoroDiagram.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace voro {

struct IntPoint
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const IntPoint& o) const { return x == o.x && y == o.y; }
};

struct IntSegment
{
    IntPoint a;
    IntPoint b;
};

// Builder input after snapping: segments that may meet only at shared end
// points, each remembering the position in the input list it came from.
struct SnappedInput
{
    std::vector<IntSegment> segments;
    std::vector<int> inputIndex;
    // Unsnapped end points of each segment: the input's own, or the crossing
    // where an input segment was cut.
    std::vector<std::pair<DPoint2, DPoint2>> ends;
};

// Snapped coordinates stay within +-2^30: the builder's predicates overflow
// near the ends of the int32 range.
constexpr int32_t kGridLimit = 1 << 30;

// Nearest grid integer, halves away from zero, clamped to the grid limit.
int32_t snapCoordinate(double c, double centre, double scale);

// Snaps the input onto the grid, cuts segments that really cross at their
// crossing, drops segments that collapse to a point and
// nudges the grid points of segments that touch or cross after snapping until
// the builder's input rule holds. Segments that cannot be separated that way
// are left out, so the builder never sees crossing input.
SnappedInput snapSegments(const QList<InputSegment>& segments, const Grid& grid);

// Whether two integer segments meet anywhere other than at one shared end
// point (crossing, touching, overlapping or identical).
bool segmentsConflict(const IntSegment& s, const IntSegment& t);

} // namespace voro
