/*
 * Converts between contour-local and global vertex numbers through running start offsets; sizes
 * {3, 4} give starts {0, 3, 7}.
 */
#include "geometry/ContourNumbering.h"

ContourNumbering ContourNumbering::FromSizes(const std::vector<std::int32_t>& sizes)
{
    ContourNumbering n;
    n.count = std::int32_t(sizes.size());
    n.sizes = sizes;
    n.starts.reserve(sizes.size() + 1);
    for (std::int32_t k : sizes)
        n.starts.push_back(n.starts.back() + k);
    return n;
}

std::int32_t ContourNumbering::SegmentIndexAt(std::int32_t a) const
{
    if (count <= 0) return -1;
    // The first contour ending past a wins, so empty contours are passed over and a negative a
    // lands in contour 0.
    for (std::int32_t i = 0; i < count; ++i)
        if (a < starts[std::size_t(i) + 1]) return i;
    return count - 1;
}

std::int32_t ContourNumbering::PrevIndexInSegment(std::int32_t a) const
{
    const std::int32_t i = SegmentIndexAt(a);
    if (i < 0) return -1;
    const std::int32_t s = starts[std::size_t(i)];
    const std::int32_t k = sizes[std::size_t(i)];
    if (k <= 0) return s;
    // With sizes {3, 4}, vertex 3 gives (3 - 3 - 1 + 4) % 4 = 3, hence global number 6.
    const std::int32_t m = (a - s - 1 + k) % k;
    return s + (m < 0 ? m + k : m);
}

std::int32_t ContourNumbering::GlobalIndexOf(std::int32_t j, const std::vector<PointRef>& points) const
{
    if (j < 0 || std::size_t(j) >= points.size()) return -1;
    const PointRef& p = points[std::size_t(j)];
    if (p.contour < 0 || p.contour >= count) return -1;
    return starts[std::size_t(p.contour)] + p.offset;
}
