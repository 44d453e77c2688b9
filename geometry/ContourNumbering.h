#pragma once

#include <cstdint>
#include <vector>

// The vertices of several closed contours numbered in one global sequence:
// contour i holds the numbers starts[i] .. starts[i + 1] - 1, and starts has
// one entry more than there are contours, the total vertex count.
struct ContourNumbering
{
    // A point named by its contour and its offset inside that contour.
    struct PointRef
    {
        std::int32_t contour = 0;
        std::int32_t offset = 0;
    };

    std::int32_t count = 0;
    std::vector<std::int32_t> starts { 0 };
    std::vector<std::int32_t> sizes;

    static ContourNumbering FromSizes(const std::vector<std::int32_t>& sizes);

    // The contour that holds global vertex a; a number at or past the total
    // falls in the last contour; -1 without contours.
    std::int32_t SegmentIndexAt(std::int32_t a) const;
    // The vertex before a on its closed contour (the first wraps to the last).
    std::int32_t PrevIndexInSegment(std::int32_t a) const;
    // The global number of points[j]; -1 for a j or a contour out of range.
    std::int32_t GlobalIndexOf(std::int32_t j, const std::vector<PointRef>& points) const;
};
