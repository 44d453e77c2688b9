/*
 * Checks how nesting individuals are built, recombined and mutated, an individual being an order
 * of items with a parallel list of orientation indices. Small problems are built in memory, and
 * many expected results are written out by hand. The tests also compare std::mt19937 states before
 * and after a call, which pins how many draws an operator consumes: one draw more or less would
 * shift whatever follows for the same seed. Where an outcome is random, the seed is fixed or the
 * results of many seeds or draws are gathered and their range or shares checked.
 */
#include "nesting/GeneticOperators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

using FullNest::FullNestEngine;
using FullNest::PreparedNest;
using Individual = FullNestEngine::Individual;

namespace {

// One geometry per area, one item per geometry unless items name geometries; each
// geometry gets the orientations 0..orientations-1, at level 0 for the even ones and
// level 1 for the odd ones.
PreparedNest Problem(
    const std::vector<double>& areas, int orientations = 4, std::vector<int> itemGeometries = {})
{
    // An empty itemGeometries selects the default of one item per geometry, so this helper cannot
    // build geometries without items. Areas { 1 } with itemGeometries { 0, 0, 0, 0 } give four
    // items that share one geometry.
    PreparedNest p;
    for (const double a : areas) {
        FullNest::Geometry g;
        g.sourceArea = a;
        for (int k = 0; k < orientations; ++k) {
            FullNest::Orientation o;
            o.angle = 90.0 * k;
            o.level = k % 2;
            g.orientations.push_back(o);
        }
        // The level lists are derived from the orientations, so this comes after the last one is
        // added. A test that edits orientations or their levels later has to call it again.
        g.BuildLevels();
        p.geometries.push_back(g);
    }
    if (itemGeometries.empty())
        for (std::size_t i = 0; i < areas.size(); ++i)
            itemGeometries.push_back(static_cast<int>(i));
    for (std::size_t i = 0; i < itemGeometries.size(); ++i)
        p.items.push_back({ static_cast<int>(i), 0, itemGeometries[i], -1, -1 });
    return p;
}

// The lists run in parallel: orientations[k] belongs to the item order[k], not to item k.
Individual Of(std::vector<int> order, std::vector<int> orientations)
{
    Individual i;
    i.order = std::move(order);
    i.orientations = std::move(orientations);
    return i;
}

// The generator after `draws` uniform draws of two outputs each.
std::mt19937 Advanced(std::mt19937 rng, int draws)
{
    // discard counts raw 32-bit outputs, hence the factor of two per draw. The generator is passed
    // by value, so the caller's own state does not move.
    rng.discard(2ull * static_cast<unsigned long long>(draws));
    return rng;
}

} // namespace

// The two medium kinds start in the middle of the descending order, run to one end, then continue
// from the middle to the other. Areas 10, 20, 30, 40 give the descending order 3, 2, 1, 0, whose
// index 2 is item 1: towards the smallest that is 1, 0 and then 2, 3; towards the largest it is 1,
// 2, 3 and then 0.
TEST(SeedIndividual, OrdersByAreaFromTheLargestTheSmallestOrTheMiddle)
{
    struct Case
    {
        std::vector<double> areas; // item i has geometry i
        int kind;
        std::vector<int> order;
    };
    const Case cases[] = {
        { { 5, 9, 9, 1 }, FullNest::LargestFirst, { 1, 2, 0, 3 } }, // equal areas keep their order
        { { 5, 9, 9, 1 }, FullNest::SmallestFirst, { 3, 0, 2, 1 } }, // ... and swap in the reverse
        { { 50, 40, 30, 20, 10 }, FullNest::MediumToSmallest, { 2, 3, 4, 1, 0 } },
        { { 50, 40, 30, 20, 10 }, FullNest::MediumToLargest, { 2, 1, 0, 3, 4 } },
        { { 10, 20, 30, 40 }, FullNest::MediumToSmallest, { 1, 0, 2, 3 } },
        { { 10, 20, 30, 40 }, FullNest::MediumToLargest, { 1, 2, 3, 0 } },
        { { 7 }, FullNest::MediumToSmallest, { 0 } },
        { { 7 }, FullNest::MediumToLargest, { 0 } },
        { { 7 }, FullNest::SmallestFirst, { 0 } },
        { { 3, 4 }, 9, { 1, 0 } }, // an unknown kind is largest first
        { {}, FullNest::LargestFirst, {} },
        { {}, FullNest::MediumToLargest, {} },
        { {}, FullNest::RandomOrder, {} },
    };
    for (const Case& c : cases) {
        const PreparedNest p = Problem(c.areas);
        std::vector<int> items(c.areas.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i] = static_cast<int>(i);
        std::mt19937 rng(1);
        // Generators compare by their whole state, so a copy taken before the call reveals even a
        // single draw.
        const std::mt19937 before = rng;
        const Individual s = FullNest::MakeSeedIndividual(p, items, c.kind, rng, 0);
        EXPECT_EQ(s.order, c.order) << "kind " << c.kind << " of " << c.areas.size();
        EXPECT_EQ(s.orientations.size(), s.order.size());
        if (c.kind != FullNest::RandomOrder) {
            EXPECT_EQ(rng, before) << "a fixed order draws nothing";
        }
    }
}

TEST(SeedIndividual, EveryPartStartsInTheFirstOrientationOfTheLevel)
{
    PreparedNest p = Problem({ 5, 9 }, 4);
    // Geometry 1 opens only at level 1: level 0 borrows the list above it.
    for (FullNest::Orientation& o : p.geometries[1].orientations)
        o.level = 1;
    // Geometry 1 now has index 0 at level 2 and indices 1 to 3 at level 1. The larger item 1 comes
    // first in the order, so level 0 yields { 1, 0 }: index 1 for item 1 and index 0 for item 0.
    // Level 7 lies above every level in use and admits all orientations, so both items start at
    // index 0.
    p.geometries[1].orientations[0].level = 2;
    p.geometries[1].BuildLevels();
    std::mt19937 rng(3);
    EXPECT_EQ(FullNest::MakeSeedIndividual(p, { 0, 1 }, FullNest::LargestFirst, rng, 0).orientations,
        (std::vector<int> { 1, 0 }));
    EXPECT_EQ(FullNest::MakeSeedIndividual(p, { 0, 1 }, FullNest::LargestFirst, rng, 7).orientations,
        (std::vector<int> { 0, 0 }));
    // A geometry without orientations still yields index 0, which keeps the orientation list as
    // long as the order. Code that uses the index cannot take it as proof that the orientation
    // exists.
    p.geometries[0].orientations.clear();
    p.geometries[0].BuildLevels();
    EXPECT_EQ(FullNest::MakeSeedIndividual(p, { 0 }, FullNest::LargestFirst, rng, 0).orientations,
        (std::vector<int> { 0 }));
}

TEST(RandomIndividual, AShuffleWithOrientationsOfTheLevelThatRepeatsForOneSeed)
{
    const PreparedNest p = Problem(std::vector<double>(30, 1.0), 6);
    std::vector<int> items(30);
    for (int i = 0; i < 30; ++i)
        items[static_cast<std::size_t>(i)] = i;
    // Equal seeds on both paths: the random kind of MakeSeedIndividual has to match
    // MakeRandomIndividual in order, in orientations and in the generator state it leaves behind.
    std::mt19937 a(11), b(11);
    const Individual x = FullNest::MakeRandomIndividual(p, items, a, 0);
    const Individual y = FullNest::MakeSeedIndividual(p, items, FullNest::RandomOrder, b, 0);
    EXPECT_EQ(x.order, y.order);
    EXPECT_EQ(x.orientations, y.orientations);
    EXPECT_EQ(a, b);
    EXPECT_NE(x.order, items);
    EXPECT_TRUE(std::is_permutation(x.order.begin(), x.order.end(), items.begin()));
    // The set drops duplicates, so it shows which indices occurred among the 30 parts. Of the six
    // orientations, 1, 3 and 5 are at level 1 and may not appear at level 0.
    std::set<int> seen(x.orientations.begin(), x.orientations.end());
    EXPECT_EQ(seen, (std::set<int> { 0, 2, 4 })) << "level 0 holds the even orientations only";
}

// The weights fall by one per rank: four parents weigh 4, 3, 2, 1 out of 10. Excluding an index
// removes its weight from the total as well, so without index 2 the rest weigh 4, 3, 1 out of 8,
// giving 0.5, 0.375 and 0.125.
TEST(PickParentIndex, RankWeightsWithAnExcludedIndex)
{
    std::mt19937 rng(5);
    const std::mt19937 before = rng;
    // With one parent or none there is no choice, so the result is 0 and nothing is drawn. For an
    // empty population that 0 is not a usable index, so the caller has to check the size itself.
    EXPECT_EQ(FullNest::PickParentIndex(1, rng, -1), 0);
    EXPECT_EQ(FullNest::PickParentIndex(0, rng, -1), 0);
    EXPECT_EQ(rng, before);
    for (int k = 0; k < 200; ++k)
        ASSERT_EQ(FullNest::PickParentIndex(2, rng, 0), 1);

    struct Case
    {
        int excluded;
        std::array<double, 4> shares;
    };
    const Case cases[] = {
        { -1, { 0.4, 0.3, 0.2, 0.1 } },
        { 4, { 0.4, 0.3, 0.2, 0.1 } }, // outside the population: nothing excluded
        { 0, { 0, 0.5, 2 / 6.0, 1 / 6.0 } },
        { 2, { 0.5, 0.375, 0, 0.125 } },
    };
    // At 100000 draws the standard error of a share is below 0.002, so the tolerance of 0.01
    // leaves ample room while still telling neighbouring ranks apart.
    constexpr int Draws = 100000;
    for (const Case& c : cases) {
        std::array<int, 4> seen {};
        for (int k = 0; k < Draws; ++k) {
            const int i = FullNest::PickParentIndex(4, rng, c.excluded);
            // The range is asserted before the index is used, because a stray value would write
            // outside the array.
            ASSERT_GE(i, 0);
            ASSERT_LT(i, 4);
            ++seen[static_cast<std::size_t>(i)];
        }
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(seen[i] / double(Draws), c.shares[i], 0.01)
                << "excluded " << c.excluded << " index " << i;
    }
}

TEST(SeedKindName, NamesAndUnknownKinds)
{
    // The kinds are given as plain numbers, so renumbering them shows up here. A number below or
    // above the known ones yields a question mark, not a null pointer.
    const std::pair<int, const char*> names[] = {
        { 0, "largest first" },
        { 1, "smallest first" },
        { 2, "medium to smallest" },
        { 3, "medium to largest" },
        { 4, "random" },
        { 7, "?" },
        { -1, "?" },
    };
    for (const auto& [kind, name] : names)
        EXPECT_STREQ(FullNest::SeedKindName(kind), name) << kind;
}

// The child takes the first cut positions of parent 1 with their orientations, then the items it
// still lacks in parent 2's order with parent 2's orientations. In the first two cases the tens
// digit of an orientation names the item and the last digit the parent, 0 or 1: cut 2 keeps 3 and
// 1 as 30 and 10, then adds item 2 as 21.
TEST(Crossover, KeepsTheFirstParentsPrefixAndTheSecondsOrder)
{
    struct Case
    {
        Individual p1, p2;
        int cut;
        Individual child;
    };
    const Case cases[] = {
        { Of({ 3, 1, 2 }, { 30, 10, 20 }), Of({ 2, 3, 1 }, { 21, 31, 11 }), 1,
            Of({ 3, 2, 1 }, { 30, 21, 11 }) },
        { Of({ 3, 1, 2 }, { 30, 10, 20 }), Of({ 2, 3, 1 }, { 21, 31, 11 }), 2,
            Of({ 3, 1, 2 }, { 30, 10, 21 }) },
        // Item 9 is only in parent 1, after the cut: it is lost; item 8 only in
        // parent 2: it is appended.
        { Of({ 1, 2, 9, 3 }, { 1, 2, 9, 3 }), Of({ 8, 3, 2, 1 }, { 80, 30, 20, 10 }), 1,
            Of({ 1, 8, 3, 2 }, { 1, 80, 30, 20 }) },
        { Of({ 1, 2 }, { 1, 2 }), Of({ 2, 1 }, { 20, 10 }), 0, Of({ 2, 1 }, { 20, 10 }) },
    };
    for (const Case& c : cases) {
        const Individual child = FullNest::CrossoverAtCut(c.p1, c.p2, c.cut);
        EXPECT_EQ(child.order, c.child.order) << "cut " << c.cut;
        EXPECT_EQ(child.orientations, c.child.orientations) << "cut " << c.cut;
    }
}

// Parent 1 ascends with orientations 100 + item, parent 2 descends with 200 + item, so an
// orientation tells which parent a position came from. For a cut at 3 the child reads 0, 1, 2 and
// then 9 down to 3.
TEST(Crossover, OneDrawPlacesTheCutWithinATenthOfEitherEnd)
{
    Individual p1, p2;
    for (int i = 0; i < 10; ++i) {
        p1.order.push_back(i);
        p1.orientations.push_back(100 + i);
        p2.order.push_back(9 - i);
        p2.orientations.push_back(200 + 9 - i);
    }
    std::set<int> cuts;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        std::mt19937 rng(seed);
        const Individual child = FullNest::crossover(p1, p2, rng);
        ASSERT_EQ(rng, Advanced(std::mt19937(seed), 1)) << seed;
        std::size_t cut = 0;
        // The cut is not returned, so it is recovered as the length of the leading run that
        // carries parent 1's orientations.
        while (cut < 10 && child.orientations[cut] == 100 + child.order[cut])
            ++cut;
        for (std::size_t i = 0; i < cut; ++i)
            ASSERT_EQ(child.order[i], static_cast<int>(i));
        // The rest is parent 2's order: descending.
        for (std::size_t i = cut; i < 10; ++i)
            ASSERT_EQ(child.order[i], static_cast<int>(9 - (i - cut))) << seed;
        cuts.insert(static_cast<int>(cut));
    }
    // The set is sorted, so its two ends are the smallest and largest cut seen. Both 1 and 8 have
    // to turn up, which means each parent contributes at least one position.
    EXPECT_EQ(*cuts.begin(), 1);
    EXPECT_EQ(*cuts.rbegin(), 8);

    // A single position copies parent 1 and draws nothing.
    std::mt19937 rng(2);
    const std::mt19937 before = rng;
    const Individual child = FullNest::crossover(Of({ 4 }, { 7 }), Of({ 5 }, { 9 }), rng);
    EXPECT_EQ(child.order, std::vector<int> { 4 });
    EXPECT_EQ(child.orientations, std::vector<int> { 7 });
    EXPECT_EQ(rng, before);
}

TEST(Mutate, DrawsTwicePerPositionWhateverTheRate)
{
    const PreparedNest p = Problem({ 1, 2, 3, 4, 5 }, 4);
    Individual child = Of({ 0, 1, 2, 3, 4 }, { 0, 1, 2, 3, 0 });
    const Individual before = child;
    std::mt19937 rng(9);
    FullNest::mutate(child, p, rng, 0, 1);
    EXPECT_EQ(child.order, before.order);
    EXPECT_EQ(child.orientations, before.orientations);
    // Nine draws for five positions: one for the swap and one for the orientation at each, less
    // the swap at the last position, which has no successor.
    EXPECT_EQ(rng, Advanced(std::mt19937(9), 2 * 5 - 1));

    Individual empty;
    FullNest::mutate(empty, p, rng, 100, 1);
    EXPECT_TRUE(empty.order.empty());
}

TEST(Mutate, AtFullRateTheFirstItemTravelsToTheEndButCopiesOfOneGeometryStay)
{
    // Every draw swaps: item 0 moves one place at each position, its orientation with
    // it, and every position then takes a new orientation of its item.
    PreparedNest p = Problem({ 1, 2, 3, 4 }, 1);
    Individual child = Of({ 0, 1, 2, 3 }, { 0, 0, 0, 0 });
    std::mt19937 rng(4);
    // At rate 100 the order goes 0 1 2 3, 1 0 2 3, 1 2 0 3, 1 2 3 0. The geometries have a single
    // orientation here, so only the order can change.
    FullNest::mutate(child, p, rng, 100, 0);
    EXPECT_EQ(child.order, (std::vector<int> { 1, 2, 3, 0 }));

    // Four copies of one geometry with two orientations at level 1.
    p = Problem({ 1 }, 2, { 0, 0, 0, 0 });
    // Swapping two copies of one geometry would only exchange equal parts, so the order has to
    // stay even at full rate. Level 1 includes the orientation of level 0, which is why both 0 and
    // 1 are expected over the 20 seeds.
    child = Of({ 0, 1, 2, 3 }, { 0, 0, 0, 0 });
    std::set<int> orientations;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 r(seed);
        FullNest::mutate(child, p, r, 100, 1);
        ASSERT_EQ(child.order, (std::vector<int> { 0, 1, 2, 3 }));
        orientations.insert(child.orientations.begin(), child.orientations.end());
    }
    EXPECT_EQ(orientations, (std::set<int> { 0, 1 }));
}

// Seed mutants differ from their seed even with mutation off, while children
// take the option as given: a mutant is the child mutation at max(option, 10).
TEST(SeedMutant, MutatesAtLeastATenthWhileChildrenUseTheOptionAsGiven)
{
    std::vector<double> areas;
    for (int i = 1; i <= 40; ++i)
        areas.push_back(i);
    const PreparedNest p = Problem(areas, 8);
    Individual seed;
    for (int i = 0; i < 40; ++i) {
        seed.order.push_back(i);
        seed.orientations.push_back(0);
    }
    // Counts the positions whose item or orientation differs from the seed; a single swap of
    // neighbours therefore counts as two.
    const auto changed = [&](const Individual& a) {
        int n = 0;
        for (std::size_t i = 0; i < a.order.size(); ++i)
            n += a.order[i] != seed.order[i] || a.orientations[i] != seed.orientations[i];
        return n;
    };
    struct Case
    {
        int option;
        int asChild; // the child rate a seed mutant draws like
    };
    for (const Case c : { Case { 0, 10 }, Case { 5, 10 }, Case { 10, 10 }, Case { 40, 40 } }) {
        SCOPED_TRACE(c.option);
        int mutantChanges = 0, childChanges = 0;
        for (std::uint32_t s = 1; s <= 50; ++s) {
            // Equal seeds make the mutant and the child mutation comparable draw by draw. Option 5
            // has to behave like a child at rate 10, while option 40 is already above the minimum
            // and stays 40.
            std::mt19937 a(s), b(s);
            const Individual mutant = FullNest::MakeSeedMutant(seed, p, a, c.option, 0);
            Individual same = seed;
            FullNest::mutate(same, p, b, c.asChild, 0);
            ASSERT_EQ(mutant.order, same.order);
            ASSERT_EQ(mutant.orientations, same.orientations);
            EXPECT_EQ(a, b);
            mutantChanges += changed(mutant);
            // The same option without the minimum: at 0 the child has to come out equal to the
            // seed.
            Individual child = seed;
            std::mt19937 r(s);
            FullNest::mutate(child, p, r, c.option, 0);
            childChanges += changed(child);
        }
        EXPECT_GT(mutantChanges, 50) << "about a tenth of 40 genes or more, 50 times";
        if (c.option == 0) {
            EXPECT_EQ(childChanges, 0);
        }
    }
}
