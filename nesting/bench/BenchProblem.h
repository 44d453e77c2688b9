#pragma once

// A benchmark instance as the engine's prepared problem, and the bottom-left fill's
// layout in the engine's terms, for the benchmarks that run the engine's own
// search on the benchmark set.

#include "nesting/FullNest.h"
#include "nesting/bench/BottomLeftFill.h"
#include "nesting/bench/NestingSets.h"

#include <cstdint>
#include <vector>

namespace nestbench {

// One geometry per piece at its allowed turns, one item per copy (piece by piece),
// pushed left. A strip gets one container record per length given (all of the
// strip's height); a sheet gets the sheet.
FullNest::PreparedNest PrepareInstance(
    const NestingInstance& instance, const std::vector<std::int64_t>& stripLengths);

// Placed area over the strip height times the used length (the rightmost placed
// point).
double StripDensity(const FullNest::PreparedNest& p, const FullNest::Layout& layout, std::int64_t height);

// Placed area over the container record's area.
double SheetFill(const FullNest::PreparedNest& p, const FullNest::Layout& layout);

// The fill's placements as a layout of the container record, scored by placed area.
FullNest::Layout BlfLayout(
    const FullNest::PreparedNest& p, const NestingInstance& instance, const BlfResult& blf, int container);

} // namespace nestbench
