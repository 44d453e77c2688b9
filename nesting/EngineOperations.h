#pragma once

// Small operations that the search, the separator, the preparation and the
// diagnostics of the nesting engine share.

#include "nesting/FullNest.h"
#include "nesting/FullNestEngine.h"

#include <QPainterPath>

#include <random>
#include <unordered_set>
#include <vector>

namespace FullNest {

// The side a layout is pulled towards, 0 to 3, from the packing goal: push left
// gives 0, push right 1, push to bottom 2 and push to top 3; any other goal draws
// one uniformly from the generator.
int PullDirection(int density, std::mt19937& rng);

// Best first under the layout order, individuals of equal layouts keeping their
// order. Populations are small, so up to 32 individuals go by insertion.
void SortPopulation(std::vector<FullNestEngine::Individual>& population);

// Inserts the item of every placement and, for a cluster item, its two members.
void PlacedParts(
    const PreparedNest& problem, const std::vector<Placement>& placements, std::unordered_set<int>& items);

// The reference points (rectangle centres) at which an axis-aligned rectangle of
// width aspect x height and the height (units) lies inside the region without
// touching its boundary: the region less the boundary swept by the rectangle.
Contours RectangleFreeArea(const Paths64& region, double aspect, double height);

// The hole test of hole filling: a ring is small when its absolute area is below
// the minimum area, narrow when its minimum width (of its non-zero union) is below
// the minimum width. Units.
struct IsSmallOrNarrow
{
    double minimumWidth = 0;
    double minimumArea = 0;

    bool operator()(const Path64& ring) const;
};

// One closed subpath per ring (outer rings and holes, in order), odd-even fill, for
// a picture of the box at f pixels per unit: x grows to the right, y downwards, with
// a margin of 10 pixels; the contours are moved by (dx, dy) first.
QPainterPath PicturePath(
    const Contours& contours, std::int64_t dx, std::int64_t dy, const Box& box, double f);

} // namespace FullNest
