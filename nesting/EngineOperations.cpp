/*
 * Supplies a nesting search with separate steps: choosing a pull direction, ranking layouts,
 * collecting placed items, finding room for a rectangle, filtering out slight rings and drawing
 * outlines. The functions share no state and can be called in any order. What changes is passed in
 * by the caller: the random generator, the population sorted in place and the item set that is
 * added to.
 */
#include "nesting/EngineOperations.h"

#include "geometry/Clipper64.h"
#include "nesting/ConvexPieces.h"
#include "nesting/PolygonKernels.h"

#include <algorithm>
#include <cmath>

namespace FullNest {

using ClipperLib::Clipper64;
using ClipperLib::PolyTree64;

// The mapping is not in numerical order: 3 gives 3 and 4 gives 2. Only values outside 1 to 4 draw
// from rng, so the setting also affects the random sequence that later draws see.
int PullDirection(int density, std::mt19937& rng)
{
    switch (density) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 3;
    case 4:
        return 2;
    default:
        return std::uniform_int_distribution<int>(0, 3)(rng);
    }
}

// Puts better layouts first. Both branches are stable, so individuals of equal rank keep their
// order whatever the population's size.
void SortPopulation(std::vector<FullNestEngine::Individual>& population)
{
    const auto better = [](const FullNestEngine::Individual& a, const FullNestEngine::Individual& b) {
        return LayoutBetter(a.layout, b.layout);
    };
    if (population.size() > 32) {
        std::stable_sort(population.begin(), population.end(), better);
        return;
    }
    for (std::size_t i = 1; i < population.size(); ++i) {
        std::size_t j = i;
        // An individual already in place is left alone, so a nearly sorted population costs few
        // moves.
        if (!better(population[i], population[j - 1])) continue;
        FullNestEngine::Individual moving = std::move(population[i]);
        for (; j > 0 && better(moving, population[j - 1]); --j)
            population[j] = std::move(population[j - 1]);
        population[j] = std::move(moving);
    }
}

// Adds to the set without clearing it, so calls can gather several layouts. A negative member
// index means there is none; members are followed one level deep.
void PlacedParts(
    const PreparedNest& problem, const std::vector<Placement>& placements, std::unordered_set<int>& items)
{
    for (const Placement& p : placements) {
        items.insert(p.item);
        const Item& item = problem.items[static_cast<std::size_t>(p.item)];
        if (item.memberA >= 0) items.insert(item.memberA);
        if (item.memberB >= 0) items.insert(item.memberB);
    }
}

// Finds where the centre of an upright rectangle can lie in the region without the rectangle
// crossing its boundary. Height 100 and aspect 2 give half sizes of 50 and 100.
Contours RectangleFreeArea(const Paths64& region, double aspect, double height)
{
    const std::int64_t hy = std::llround(height / 2);
    const std::int64_t hx = std::llround(aspect * height / 2);
    const auto corners = [hx, hy](const Point64& c, Path64& out) {
        out.emplace_back(c.x - hx, c.y - hy);
        out.emplace_back(c.x + hx, c.y - hy);
        out.emplace_back(c.x + hx, c.y + hy);
        out.emplace_back(c.x - hx, c.y + hy);
    };
    // The rectangle swept along each edge is the hull of its copies at the two ends;
    // together they are the boundary's Minkowski sum with the rectangle, the copies
    // at the vertices included.
    Paths64 swept;
    Path64 ends;
    for (const Path64& ring : region) {
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            ends.clear();
            corners(ring[i], ends);
            corners(ring[i + 1 == n ? 0 : i + 1], ends);
            // A rectangle swept along a straight edge covers a convex shape, so the hull of the
            // eight corners is exact.
            Path64 hull = RingHull(ends);
            if (hull.size() >= 3) swept.push_back(std::move(hull));
        }
    }
    Clipper64 sweep;
    sweep.AddSubject(swept);
    Paths64 touching;
    // Hulls all run counter-clockwise, so under the non-zero rule overlapping ones join; even-odd
    // would cut holes where two overlap.
    sweep.Execute(ClipperLib::Union, FillRule::NonZero, touching);

    Clipper64 clipper;
    clipper.AddSubject(region);
    clipper.AddClip(touching);
    PolyTree64 tree;
    clipper.Execute(ClipperLib::Difference, FillRule::EvenOdd, tree);
    Contours out;
    for (const auto& node : tree)
        PolyTreeToContours(*node, out);
    return out;
}

bool IsSmallOrNarrow::operator()(const Path64& ring) const
{
    // The absolute value accepts rings of either orientation, and this cheaper test spares small
    // rings the union and width calculation.
    if (std::fabs(ClipperLib::Area(ring)) < minimumArea) return true;
    return MinimumWidth(UnionToContours({ ring }, FillRule::NonZero)) < minimumWidth;
}

QPainterPath PicturePath(const Contours& contours, std::int64_t dx, std::int64_t dy, const Box& box, double f)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const auto add = [&](const Path64& ring) {
        if (ring.empty()) return;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // Scales by f with a margin of 10, and flips y because it grows downwards on the
            // picture. With left 0, bottom 100, f = 2 and no shift, (10, 30) lands on (30, 150).
            const double x = static_cast<double>(ring[i].x + dx - box.left) * f + 10;
            const double y = static_cast<double>(box.bottom - ring[i].y - dy) * f + 10;
            if (i == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        path.closeSubpath();
    };
    for (const Contour& c : contours) {
        add(c.outer);
        for (const Path64& h : c.holes)
            add(h);
    }
    return path;
}

} // namespace FullNest
