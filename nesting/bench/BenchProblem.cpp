/*
 * Builds the engine's input from a benchmark instance, then measures or converts layouts against
 * it. PrepareInstance fixes the numbering the other functions rely on: a piece's index is also its
 * geometry, part and owner index, and a turn's index is its orientation index. A layout must
 * therefore be read with the prepared nest it was made for.
 */
#include "nesting/bench/BenchProblem.h"

#include "nesting/ContourHelpers.h"

#include <algorithm>
#include <cmath>

namespace nestbench {

FullNest::PreparedNest PrepareInstance(
    const NestingInstance& instance, const std::vector<std::int64_t>& stripLengths)
{
    FullNest::PreparedNest p;
    p.options.scale = instance.scale;
    p.options.density = 1;
    const double squareUnits = instance.scale * instance.scale;
    for (std::size_t k = 0; k < instance.pieces.size(); ++k) {
        const PieceType& piece = instance.pieces[k];
        FullNest::Geometry g;
        g.ownerPart = g.part = static_cast<int>(k);
        g.contours = piece.contours;
        g.area = std::fabs(FullNest::ContoursArea(g.contours));
        // Back from scaled to source units: at a scale of 100, an area of 50000 becomes 5.
        g.sourceArea = g.area / squareUnits;
        g.vertexCount = FullNest::CountVertices(g.contours);
        for (const double a : piece.angles) {
            FullNest::Orientation o;
            o.angle = a;
            // Thousandths of a degree within one full turn: 90 gives 90000, and 360 gives 0, the
            // same key as no turn.
            o.angleKey = static_cast<int>(std::lround(a * 1000) % 360000);
            o.contours = FullNest::RotateContours(g.contours, a, false);
            o.box = FullNest::ContoursBox(o.contours);
            g.orientations.push_back(o);
        }
        g.BuildLevels();
        p.geometries.push_back(g);
        FullNest::NestPart part;
        part.id = static_cast<int>(k);
        part.count = piece.demand;
        // Takes the turns as evenly spread over the circle: four give 90, two give 180, a single
        // one gives 0.
        part.rotationStep = piece.angles.size() > 1 ? 360.0 / static_cast<double>(piece.angles.size()) : 0;
        part.geometryOwner = static_cast<int>(k);
        p.parts.push_back(part);
        // Copies of a piece stay consecutive, which BlfLayout counts on to compute an item's
        // index.
        for (int c = 0; c < piece.demand; ++c)
            p.items.push_back({ static_cast<int>(k), c, static_cast<int>(k), -1, -1 });
    }
    p.singleItemCount = static_cast<int>(p.items.size());
    std::vector<std::int64_t> lengths = stripLengths;
    if (instance.kind == NestingInstance::Kind::Sheet) lengths = { instance.width };
    for (const std::int64_t length : lengths) {
        FullNest::PreparedContainer c;
        c.freeRegion
            = { { { { 0, 0 }, { length, 0 }, { length, instance.height }, { 0, instance.height } }, {} } };
        c.box = FullNest::ContoursBox(c.freeRegion);
        c.area = static_cast<double>(length) * static_cast<double>(instance.height) / squareUnits;
        c.copies = 1;
        p.containers.push_back(c);
    }
    return p;
}

// Both areas are in squared scaled units, so the scale cancels out. A layout without placements
// has no used length and yields 0 instead of a division by zero.
double StripDensity(const FullNest::PreparedNest& p, const FullNest::Layout& layout, std::int64_t height)
{
    double area = 0;
    std::int64_t used = 0;
    for (const FullNest::Placement& q : layout.placements) {
        const FullNest::Geometry& g = p.geometries[static_cast<std::size_t>(q.geometry)];
        area += g.area;
        used = std::max(used, q.x + g.orientations[static_cast<std::size_t>(q.orientation)].box.right);
    }
    return used > 0 ? area / (static_cast<double>(height) * static_cast<double>(used)) : 0;
}

double SheetFill(const FullNest::PreparedNest& p, const FullNest::Layout& layout)
{
    double area = 0;
    for (const FullNest::Placement& q : layout.placements)
        area += p.geometries[static_cast<std::size_t>(q.geometry)].area;
    const FullNest::Box& b = p.containers[static_cast<std::size_t>(layout.container)].box;
    return area / (static_cast<double>(b.right - b.left) * static_cast<double>(b.bottom - b.top));
}

FullNest::Layout BlfLayout(
    const FullNest::PreparedNest& p, const NestingInstance& instance, const BlfResult& blf, int container)
{
    // Index of each piece's first item: demands of 3, 2 and 4 give 0, 3 and 5, so copy 1 of the
    // third piece is item 6.
    std::vector<int> first(instance.pieces.size(), 0);
    for (std::size_t k = 1; k < instance.pieces.size(); ++k)
        first[k] = first[k - 1] + instance.pieces[k - 1].demand;
    FullNest::Layout layout;
    layout.container = container;
    for (const BlfPlacement& q : blf.placements) {
        const int item = first[static_cast<std::size_t>(q.piece)] + q.copy;
        // The position carries over unchanged because TurnedPiece and PrepareInstance turn the
        // outline with the same call.
        layout.placements.push_back({ item, q.piece, q.angle, q.x, q.y, -1, 0 });
        layout.score += p.geometries[static_cast<std::size_t>(q.piece)].sourceArea;
    }
    return layout;
}

} // namespace nestbench
