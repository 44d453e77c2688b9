#include "geometry/ShapeSortEntries.h"

namespace {

int Descending(float a, float b)
{
    if (b > a) return 1;
    if (a > b) return -1;
    return 0;
}

} // namespace

int CompareBoundsDescending(const void* first, const void* second)
{
    const auto& a = *static_cast<const ShapeBoundsEntry*>(first);
    const auto& b = *static_cast<const ShapeBoundsEntry*>(second);
    if (const int c = Descending(a.x, b.x)) return c;
    if (const int c = Descending(a.y, b.y)) return c;
    if (const int c = Descending(a.width, b.width)) return c;
    return Descending(a.height, b.height);
}

bool CompareAxisKey(const DistributeEntry& first, const DistributeEntry& second)
{
    return second.key - first.key > 0.0f;
}
