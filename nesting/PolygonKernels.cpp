#include "nesting/PolygonKernels.h"

#include "geometry/Clipper64.h"
#include "geometry/ClipperOffset.h"
#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/GeometryPredicates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace FullNest {

using ClipperLib::Clipper64;
using ClipperLib::ClipperOffset;
using ClipperLib::PolyTree64;

namespace {

// The lowest vertex, the leftmost of those: where a convex ring's edge angles start.
std::size_t LowestVertex(const Path64& ring)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < ring.size(); ++i)
        if (ring[i].y < ring[best].y || (ring[i].y == ring[best].y && ring[i].x < ring[best].x)) best = i;
    return best;
}

Contours TreeToContours(const PolyTree64& tree)
{
    Contours out;
    for (const auto& node : tree)
        PolyTreeToContours(*node, out);
    return out;
}

} // namespace

Path64 ConvexMinkowskiSum(const Path64& a, const Path64& b)
{
    const std::size_t na = a.size(), nb = b.size();
    const std::size_t a0 = LowestVertex(a), b0 = LowestVertex(b);
    Path64 out;
    out.reserve(na + nb);
    std::size_t i = 0, j = 0;
    while (i < na || j < nb) {
        const std::size_t ia = (a0 + i) % na, jb = (b0 + j) % nb;
        out.push_back(a[ia] + b[jb]);
        const Point64 e = a[(ia + 1) % na] - a[ia];
        const Point64 f = b[(jb + 1) % nb] - b[jb];
        const Wide turn = static_cast<Wide>(e.x) * f.y - static_cast<Wide>(e.y) * f.x;
        // Once one ring is used up only the other can step (for convex input its
        // remaining edges turn the right way anyway).
        const bool stepA = i < na && (turn >= 0 || j == nb);
        const bool stepB = j < nb && (turn <= 0 || i == na);
        if (stepA) ++i;
        if (stepB) ++j;
    }
    return out;
}

void PolyTreeToContours(const PolyPath64& node, Contours& out)
{
    Contour c;
    c.outer = node.Polygon();
    if (ClipperLib::Area(c.outer) < 0) std::reverse(c.outer.begin(), c.outer.end());
    c.holes.reserve(node.Count());
    for (const auto& hole : node) {
        Path64 h = hole->Polygon();
        if (ClipperLib::Area(h) >= 0) std::reverse(h.begin(), h.end());
        c.holes.push_back(std::move(h));
    }
    out.push_back(std::move(c));
    for (const auto& hole : node)
        for (const auto& island : *hole)
            PolyTreeToContours(*island, out);
}

Contours UnionToContours(const Paths64& rings, FillRule fillRule)
{
    Clipper64 clipper;
    clipper.AddSubject(rings);
    PolyTree64 tree;
    clipper.Execute(ClipperLib::Union, fillRule, tree);
    return TreeToContours(tree);
}

Contours ClipContours(const Contours& subject, int operation, const Contours& clip)
{
    if (operation < 1 || operation > 4) return {};
    Clipper64 clipper;
    clipper.AddSubject(ContoursToPaths(subject));
    clipper.AddClip(ContoursToPaths(clip));
    PolyTree64 tree;
    clipper.Execute(static_cast<ClipperLib::ClipType>(operation - 1), FillRule::NonZero, tree);
    return TreeToContours(tree);
}

Contours OuterShells(const Contours& contours)
{
    Paths64 outers;
    outers.reserve(contours.size());
    for (const Contour& c : contours)
        outers.push_back(c.outer);
    return UnionToContours(outers, FillRule::NonZero);
}

Contours OffsetContours(const Contours& contours, double delta, double arcTolerance, JoinType join)
{
    if (delta == 0) return UnionToContours(ContoursToPaths(contours), FillRule::NonZero);
    ClipperOffset offset(2.0, arcTolerance);
    offset.AddPaths(ContoursToPaths(contours), join, ClipperLib::ClosedPolygon);
    PolyTree64 tree;
    offset.Execute(delta, tree);
    return TreeToContours(tree);
}

double PrimeAngle(const Contours& contours)
{
    const Path64 hull = ConvexHull(contours);
    const std::size_t n = hull.size();
    if (n < 3) return 0;
    double bestArea = 0, bestAngle = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const Point64& p = hull[k];
        const Point64& q = hull[(k + 1) % n];
        const double theta = std::atan2(static_cast<double>(q.y - p.y), static_cast<double>(q.x - p.x));
        const double c = std::cos(theta), s = std::sin(theta);
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(hull[i].x), y = static_cast<double>(hull[i].y);
            const double rx = x * c + y * s, ry = -x * s + y * c;
            if (i == 0) {
                minX = maxX = rx;
                minY = maxY = ry;
            } else {
                minX = std::min(minX, rx);
                maxX = std::max(maxX, rx);
                minY = std::min(minY, ry);
                maxY = std::max(maxY, ry);
            }
        }
        const double area = (maxY - minY) * (maxX - minX);
        double m = std::fmod(-theta * 180.0 / std::numbers::pi, 90.0);
        if (m < 0) m += 90.0;
        if (m > 89.999999) m = 0;
        if (k == 0 || area < bestArea * 0.999999999 || (area <= bestArea * 1.000000001 && m < bestAngle)) {
            bestArea = area;
            bestAngle = m;
        }
    }
    return bestAngle;
}

double MinimumWidth(const Contours& contours)
{
    const Path64 hull = ConvexHull(contours);
    const std::size_t n = hull.size();
    if (n < 3) return 0;
    double best = 0;
    bool found = false;
    for (std::size_t k = 0; k < n; ++k) {
        const Point64& a = hull[k];
        const Point64& b = hull[(k + 1) % n];
        const double ex = static_cast<double>(b.x - a.x), ey = static_cast<double>(b.y - a.y);
        const double length = std::hypot(ex, ey);
        if (!(length > 0)) continue;
        double width = 0;
        for (const Point64& p : hull)
            width = std::max(width, std::fabs(static_cast<double>(Cross(a, b, p))) / length);
        if (!found || width < best) best = width;
        found = true;
    }
    return found ? best : 0;
}

void ExtendPlacedBounds(PlacedBox& placed, const Box& box, std::int64_t x, std::int64_t y)
{
    const double l = static_cast<double>(box.left + x), t = static_cast<double>(box.top + y);
    const double r = static_cast<double>(box.right + x), b = static_cast<double>(box.bottom + y);
    if (!placed.valid) {
        placed = { l, t, r, b, true };
        return;
    }
    placed.left = std::min(placed.left, l);
    placed.top = std::min(placed.top, t);
    placed.right = std::max(placed.right, r);
    placed.bottom = std::max(placed.bottom, b);
}

void ExtendPointBounds(Box& box, const Point64& p)
{
    if (box.IsEmpty()) {
        box = { p.x, p.y, p.x, p.y };
        return;
    }
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
}

void EdgeQuads(const Path64& u, const Path64& v, Paths64& out)
{
    const std::size_t nu = u.size(), nv = v.size();
    if (nu < 2 || nv < 2) return;
    out.reserve(out.size() + nu * nv);
    for (std::size_t i = 0; i < nu; ++i) {
        const Point64& u0 = u[i];
        const Point64& u1 = u[i + 1 == nu ? 0 : i + 1];
        for (std::size_t j = 0; j < nv; ++j) {
            const Point64& v0 = v[j];
            const Point64& v1 = v[j + 1 == nv ? 0 : j + 1];
            // The quad is the parallelogram of the two edges: its signed area is the
            // cross product of the edges.
            const Wide turn = static_cast<Wide>(u1.x - u0.x) * (v1.y - v0.y)
                - static_cast<Wide>(u1.y - u0.y) * (v1.x - v0.x);
            if (turn >= 0)
                out.push_back({ u0 + v0, u1 + v0, u1 + v1, u0 + v1 });
            else
                out.push_back({ u0 + v1, u1 + v1, u1 + v0, u0 + v0 });
        }
    }
}

Point64 InteriorPoint(const Path64& ring)
{
    if (ring.empty()) return {};
    std::int64_t top = ring[0].y, bottom = ring[0].y;
    for (const Point64& p : ring) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const double h = static_cast<double>(top + (bottom - top) / 2) + 0.5;
    std::vector<double> xs;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const Point64& a = ring[k];
        const Point64& b = ring[(k + 1) % ring.size()];
        const double ay = static_cast<double>(a.y), by = static_cast<double>(b.y);
        if ((ay > h) == (by > h)) continue;
        xs.push_back(static_cast<double>(a.x) + (h - ay) / (by - ay) * static_cast<double>(b.x - a.x));
    }
    if (xs.size() < 2) return ring[0];
    std::sort(xs.begin(), xs.end());
    return { std::llround((xs[0] + xs[1]) / 2), std::llround(h - 0.5) };
}

} // namespace FullNest
