#pragma once

// How an island of the genetic search makes individuals: seed orders by part area,
// random restarts, rank-weighted parent choice, one-cut order crossover and the
// adjacent-swap mutation. Every random number comes from the island's own MT19937
// in a fixed sequence, so a run with a fixed seed repeats itself exactly.

#include "nesting/FullNestEngine.h"

#include <random>
#include <vector>

namespace FullNest {

// A double in [0, 1) from two 32-bit outputs of the generator (53 bits).
double UniformDraw(std::mt19937& rng);

// An orientation of the item's geometry at the rotation level, uniformly from the
// level's list; an empty list gives 0, a list of one its entry without a draw.
int PickOrientation(const PreparedNest& problem, int item, int level, std::mt19937& rng);

enum SeedKind : int
{
    LargestFirst = 0, // by geometry source area, descending; equal areas keep their order
    SmallestFirst = 1, // the largest-first order reversed
    MediumToSmallest = 2, // from the middle of largest-first to its end, then back to its start
    MediumToLargest = 3, // from the middle back to the start, then on to the end
    RandomOrder = 4,
};

// "largest first", "smallest first", "medium to smallest", "medium to largest",
// "random"; "?" for any other kind.
const char* SeedKindName(int kind);

// An individual in the kind's order, each part in the first orientation of the
// level; kind 4 (and only it) draws from the generator.
FullNestEngine::Individual MakeSeedIndividual(
    const PreparedNest& problem, const std::vector<int>& items, int kind, std::mt19937& rng, int level);
// The items shuffled, each in a random orientation of the level.
FullNestEngine::Individual MakeRandomIndividual(
    const PreparedNest& problem, const std::vector<int>& items, std::mt19937& rng, int level);

// The leading positions at which both individuals have the same item in the same
// orientation: how many placements a child can take over from that parent.
int CommonPrefix(const FullNestEngine::Individual& a, const FullNestEngine::Individual& b);

// Rank selection over a population sorted best first: index i weighs count - i, the
// excluded index (any value outside 0..count-1 excludes nothing) weighs nothing.
int PickParentIndex(int count, std::mt19937& rng, int excluded);

// The child keeps parent 1's first cut positions and takes the remaining items in
// parent 2's order with parent 2's orientations; an item parent 2 lacks is lost, none
// repeats. The cut is lround((n - 1) x u) for a draw u clamped to 0.1..0.9; below two
// positions the child is parent 1 and nothing is drawn.
FullNestEngine::Individual crossover(
    const FullNestEngine::Individual& parent1, const FullNestEngine::Individual& parent2, std::mt19937& rng);
// crossover with the cut given.
FullNestEngine::Individual CrossoverAtCut(
    const FullNestEngine::Individual& parent1, const FullNestEngine::Individual& parent2, int cut);

// Walks the positions once: each position but the last may swap with the next (when
// their items have different geometries), then each may take a random orientation at
// the level, both with the rate of mutationPercent. Both draws are made whatever the
// rate (one for the last position, which has no neighbour to swap with), so a rate
// of 0 advances the generator as far as any other.
void mutate(FullNestEngine::Individual& child, const PreparedNest& problem, std::mt19937& rng,
    int mutationPercent, int level);
// A copy of the seed mutated as a child is, but at least at 10 %, so a starting
// population differs from its seed even with mutation turned off.
FullNestEngine::Individual MakeSeedMutant(const FullNestEngine::Individual& seed, const PreparedNest& problem,
    std::mt19937& rng, int mutationPercent, int level);

} // namespace FullNest
