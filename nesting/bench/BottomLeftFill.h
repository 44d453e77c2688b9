#pragma once

// The baseline every nesting benchmark compares with: a plain bottom-left fill over
// no-fit and inner-fit polygons. Copies go by decreasing area; each goes to the
// leftmost, then lowest, vertex of its inner-fit polygon minus the union of the
// placed copies' no-fit polygons, over all its turns (the first turn on ties).

#include "nesting/bench/NestingSets.h"

#include <cstdint>
#include <vector>

namespace nestbench {

struct BlfPlacement
{
    int piece = 0; // index into the instance's pieces
    int copy = 0;
    int angle = 0; // index into the piece's angles
    std::int64_t x = 0; // translation of the turned outline, units
    std::int64_t y = 0;
};

struct BlfResult
{
    std::vector<BlfPlacement> placements; // in placing order
    int copies = 0;
    double placedArea = 0; // square units
    // Strips: from x = 0 to the rightmost placed point; sheets: the sheet's width.
    std::int64_t usedLength = 0;
    double density = 0;
    double seconds = 0;
    double noFitSeconds = 0; // of those, computing no-fit polygons
    int noFitPolygons = 0; // computed, one per pair of piece and turn
    int convexNoFitPolygons = 0; // of those, by convex pieces
};

// The container: for a strip a rectangle of the instance's height long enough for
// every copy side by side; for a sheet the sheet.
BlfResult BottomLeftFill(const NestingInstance& instance);

// The outline of a piece at one of its turns, as the fill places it.
FullNest::Contours TurnedPiece(const NestingInstance& instance, int piece, int angle);

} // namespace nestbench
