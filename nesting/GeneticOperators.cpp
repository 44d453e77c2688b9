/*
 * Builds and varies the individuals of the genetic search, where an individual is two parallel
 * lists: the item order and one orientation per position. Seeds come from one descending sort by
 * source area that is cut and reversed, or from a shuffle. PickParentIndex then chooses parents,
 * crossover draws a cut and hands it to CrossoverAtCut, and mutate changes the child in place. No
 * state is kept between calls except in the generator passed in. The number and order of draws
 * therefore belong to the behaviour: adding, dropping or moving one changes every later result of
 * a seeded run.
 */
#include "nesting/GeneticOperators.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace FullNest {

namespace {

const Geometry& GeometryOfItem(const PreparedNest& problem, int item)
{
    return problem
        .geometries[static_cast<std::size_t>(problem.items[static_cast<std::size_t>(item)].geometry)];
}

} // namespace

double UniformDraw(std::mt19937& rng)
{
    return std::generate_canonical<double, std::numeric_limits<double>::digits>(rng);
}

int PickOrientation(const PreparedNest& problem, int item, int level, std::mt19937& rng)
{
    // The length of this list decides whether the generator advances: a list of three uses it, a
    // list of one does not. Changing a geometry's orientations therefore shifts all later draws as
    // well.
    const std::vector<int>& list = GeometryOfItem(problem, item).levelOrientations(level);
    if (list.empty()) return 0;
    if (list.size() == 1) return list.front();
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng)];
}

const char* SeedKindName(int kind)
{
    switch (kind) {
    case LargestFirst:
        return "largest first";
    case SmallestFirst:
        return "smallest first";
    case MediumToSmallest:
        return "medium to smallest";
    case MediumToLargest:
        return "medium to largest";
    case RandomOrder:
        return "random";
    default:
        return "?";
    }
}

FullNestEngine::Individual MakeSeedIndividual(
    const PreparedNest& problem, const std::vector<int>& items, int kind, std::mt19937& rng, int level)
{
    // Leaves before the sort, since a shuffled order has no use for it; the remaining kinds are
    // fully determined by the items and their areas.
    if (kind == RandomOrder) return MakeRandomIndividual(problem, items, rng, level);
    std::vector<int> sorted = items;
    // The sort is stable, so copies of equal area stay in the order of items and a seed order can
    // be reproduced. The other area-based kinds are all cut from this one sequence.
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        return GeometryOfItem(problem, a).sourceArea > GeometryOfItem(problem, b).sourceArea;
    });
    FullNestEngine::Individual individual;
    const std::size_t n = sorted.size(), m = n / 2;
    switch (kind) {
    case SmallestFirst:
        individual.order.assign(sorted.rbegin(), sorted.rend());
        break;
    case MediumToSmallest:
        // With five items sorted A B C D E, m is 2: this takes C D E, and the reversed tail added
        // below is B A, giving C D E B A.
        individual.order.assign(sorted.begin() + static_cast<std::ptrdiff_t>(m), sorted.end());
        individual.order.insert(
            individual.order.end(), sorted.rend() - static_cast<std::ptrdiff_t>(m), sorted.rend());
        break;
    case MediumToLargest:
        // The m + 1 steps below would leave an empty list, hence the guard. For A B C D E the
        // first part is C B A and the second D E; a single item A gives A and an empty second
        // part.
        if (n > 0) {
            individual.order.assign(sorted.rend() - static_cast<std::ptrdiff_t>(m + 1), sorted.rend());
            individual.order.insert(
                individual.order.end(), sorted.begin() + static_cast<std::ptrdiff_t>(m + 1), sorted.end());
        }
        break;
    default:
        individual.order = std::move(sorted);
        break;
    }
    individual.orientations.reserve(individual.order.size());
    for (const int item : individual.order) {
        const std::vector<int>& list = GeometryOfItem(problem, item).levelOrientations(level);
        // Falls back to 0 on an empty list, as PickOrientation does, so both lists keep the same
        // length.
        individual.orientations.push_back(list.empty() ? 0 : list.front());
    }
    return individual;
}

FullNestEngine::Individual MakeRandomIndividual(
    const PreparedNest& problem, const std::vector<int>& items, std::mt19937& rng, int level)
{
    FullNestEngine::Individual individual;
    individual.order = items;
    std::shuffle(individual.order.begin(), individual.order.end(), rng);
    individual.orientations.reserve(individual.order.size());
    for (const int item : individual.order)
        individual.orientations.push_back(PickOrientation(problem, item, level, rng));
    return individual;
}

int CommonPrefix(const FullNestEngine::Individual& a, const FullNestEngine::Individual& b)
{
    // Takes the shortest of all four lists, so individuals of different lengths, or without
    // orientations yet, are compared without reading past an end. Orders 1 2 3 and 1 2 4 with
    // equal orientations give 2; if the orientations already differ at the second position, the
    // result is 1.
    const std::size_t n
        = std::min({ a.order.size(), b.order.size(), a.orientations.size(), b.orientations.size() });
    std::size_t k = 0;
    while (k < n && a.order[k] == b.order[k] && a.orientations[k] == b.orientations[k])
        ++k;
    return static_cast<int>(k);
}

// Subtracts the weights from a random share of their sum until it is used up. With count 4 and
// excluded 1 the weights are 4, 0, 2 and 1, total 7: a draw of 0.5 gives 3.5 and ends at index 0,
// while 0.7 gives 4.9, leaves 0.9 after index 0 and ends at index 2.
int PickParentIndex(int count, std::mt19937& rng, int excluded)
{
    // A single candidate is returned even when it is the excluded one, so a caller needing two
    // different parents must have at least two individuals.
    if (count <= 1) return 0;
    double total = 0;
    for (int i = 0; i < count; ++i)
        if (i != excluded) total += count - i;
    double r = UniformDraw(rng) * total;
    for (int i = 0; i < count; ++i) {
        if (i == excluded) continue;
        r -= count - i;
        if (r <= 0) return i;
    }
    // Only rounding gets here: the last weight is never quite used up.
    return excluded == 0 ? 1 : 0;
}

FullNestEngine::Individual CrossoverAtCut(
    const FullNestEngine::Individual& parent1, const FullNestEngine::Individual& parent2, int cut)
{
    FullNestEngine::Individual child;
    // A negative cut counts as 0 and one beyond the end as the whole of parent 1, so any int is
    // accepted.
    const std::size_t prefix = std::min(static_cast<std::size_t>(std::max(cut, 0)), parent1.order.size());
    child.order.reserve(std::max(parent1.order.size(), parent2.order.size()));
    child.orientations.reserve(child.order.capacity());
    std::unordered_set<int> taken;
    for (std::size_t i = 0; i < prefix; ++i) {
        child.order.push_back(parent1.order[i]);
        child.orientations.push_back(parent1.orientations[i]);
        taken.insert(parent1.order[i]);
    }
    for (std::size_t i = 0; i < parent2.order.size(); ++i) {
        // The insert both tests and records the item, so a repeat within parent 2 is dropped too.
        // Parent 1 as A B C D, parent 2 as D B A C and a cut of 2 give A B, then D C.
        if (!taken.insert(parent2.order[i]).second) continue;
        child.order.push_back(parent2.order[i]);
        child.orientations.push_back(parent2.orientations[i]);
    }
    return child;
}

FullNestEngine::Individual crossover(
    const FullNestEngine::Individual& parent1, const FullNestEngine::Individual& parent2, std::mt19937& rng)
{
    const std::size_t n = parent1.order.size();
    if (n < 2) {
        FullNestEngine::Individual child;
        child.order = parent1.order;
        child.orientations = parent1.orientations;
        return child;
    }
    const double u = std::clamp(UniformDraw(rng), 0.1, 0.9);
    // With 11 positions and a draw of 0.5 the cut is 5. The clamp keeps the cut at n - 1 or less,
    // so parent 1 is not copied whole; with two positions a draw below 0.5 gives a cut of 0 and
    // the child follows parent 2.
    return CrossoverAtCut(parent1, parent2, static_cast<int>(std::lround(static_cast<double>(n - 1) * u)));
}

void mutate(FullNestEngine::Individual& child, const PreparedNest& problem, std::mt19937& rng,
    int mutationPercent, int level)
{
    const double rate = mutationPercent * 0.01;
    const std::size_t n = child.order.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 < n && UniformDraw(rng) < rate) {
            const int a = child.order[i], b = child.order[i + 1];
            const auto geometry
                = [&](int item) { return problem.items[static_cast<std::size_t>(item)].geometry; };
            if (geometry(a) != geometry(b)) {
                // The orientation moves with its item. The item moved to i + 1 is looked at again
                // in the next round, so several hits in a row can carry one item far down the
                // order in a single walk.
                std::swap(child.order[i], child.order[i + 1]);
                std::swap(child.orientations[i], child.orientations[i + 1]);
            }
        }
        if (UniformDraw(rng) < rate)
            child.orientations[i] = PickOrientation(problem, child.order[i], level, rng);
    }
}

FullNestEngine::Individual MakeSeedMutant(const FullNestEngine::Individual& seed, const PreparedNest& problem,
    std::mt19937& rng, int mutationPercent, int level)
{
    FullNestEngine::Individual mutant;
    mutant.order = seed.order;
    mutant.orientations = seed.orientations;
    // A setting of 0 or 3 mutates at 10 %, one of 25 stays at 25.
    mutate(mutant, problem, rng, std::max(mutationPercent, 10), level);
    return mutant;
}

} // namespace FullNest
