#include "nesting/StripOutlines.h"

#include <cmath>
#include <cstddef>

namespace StripOpt {

namespace {

bool Near(const std::array<float, 2>& a, const std::array<float, 2>& b, double tolerance)
{
    return std::fabs(double(a[0]) - double(b[0])) <= tolerance
        && std::fabs(double(a[1]) - double(b[1])) <= tolerance;
}

void MergeNear(OutlinePoints& points, double tolerance)
{
    OutlinePoints kept;
    kept.reserve(points.size());
    for (const auto& p : points)
        if (kept.empty() || !Near(kept.back(), p, tolerance)) kept.push_back(p);
    while (kept.size() > 1 && Near(kept.back(), kept.front(), tolerance))
        kept.pop_back();
    points = std::move(kept);
}

// The point folds back: the outline leaves it the way it came, and it lies
// within tolerance of the line through its neighbours.
bool Spike(const std::array<float, 2>& a, const std::array<float, 2>& p, const std::array<float, 2>& b,
    double tolerance)
{
    const double ux = double(p[0]) - a[0], uy = double(p[1]) - a[1];
    const double vx = double(b[0]) - p[0], vy = double(b[1]) - p[1];
    if (ux * vx + uy * vy >= 0) return false;
    const double wx = double(b[0]) - a[0], wy = double(b[1]) - a[1];
    const double length = std::hypot(wx, wy);
    const double cross = std::fabs(ux * wy - uy * wx);
    // Neighbours on one spot: the point is the tip of a needle.
    if (length <= tolerance) return true;
    return cross / length <= tolerance;
}

} // namespace

OutlinePoints CleanOutline(const OutlinePoints& points, double tolerance)
{
    OutlinePoints out = points;
    MergeNear(out, tolerance);
    // Dropping a tip can put its neighbours together or make a new tip.
    for (bool changed = true; changed && out.size() >= 3;) {
        changed = false;
        for (std::size_t i = 0; i < out.size() && out.size() >= 3;) {
            const std::size_t n = out.size();
            if (Spike(out[(i + n - 1) % n], out[i], out[(i + 1) % n], tolerance)) {
                out.erase(out.begin() + std::ptrdiff_t(i));
                changed = true;
                if (i > 0) --i;
            } else {
                ++i;
            }
        }
        if (changed) MergeNear(out, tolerance);
    }
    return out;
}

} // namespace StripOpt
