/*
 * Drives the separator, which shifts overlapping items until a layout is feasible or it gives up,
 * from its smallest parts to the whole loop: penalties, their weights, the nearest-point search,
 * the choice of orientations and spots, single moves, then separate() and the layout made from its
 * result. Tests build a Problem, wrap it in a Separator and call Add, which also resets the
 * weights, so weights set by hand must follow the last Add. The Separator refers to the Problem's
 * own data, so items and orientation levels changed later still count. The state's methods take an
 * item's position in state.items, not its geometry number.
 */
#include "SeparatorFixture.h"

#include "nesting/EdgeGrid.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

using FullNest::EdgeGrid;
using FullNest::MoveCandidate;
using FullNest::MoveCandidates;
using FullNest::Point64;
using FullNest::PreparedPolygon;
using FullNest::SeparatorState;
using FullNest::SmoothViolation;
using separatortest::Problem;
using separatortest::Separator;

namespace {

// Diagonal of a 100 x 100 square, and the size (root of its hull area) that
// scales its penalties.
const double SquareDiagonal = std::hypot(100.0, 100.0);
constexpr double SquareSize = 100;

// The expected values follow t * t / (2t - e) below the threshold t and e itself from there on: e
// = 0.5 with t = 1 gives 1 / 1.5, and both branches give 1 at e = 1. As e nears 0 from above the
// value stays at t / 2, then drops to 0 at e = 0, so a tiny violation still costs something worth
// removing.
TEST(SeparatorPenalties, SmoothingIsContinuousAndNeverBelowHalfTheThreshold)
{
    struct Case
    {
        double e, t, expected;
    } cases[]
        = { { 0.5, 1, 1 / 1.5 }, { 1, 1, 1 }, { 3, 1, 3 }, { 1e-9, 1, 0.5 }, { 0, 1, 0 }, { -2, 1, 0 } };
    for (const Case& c : cases)
        EXPECT_NEAR(SmoothViolation(c.e, c.t), c.expected, 1e-4) << c.e;
}

// The penalty is the distance out of the inner fit plus the distance past the strip limit, times
// the item's size. No weight enters here; moveCost applies weights on top.
TEST(SeparatorPenalties, ContainerPenaltyFollowsTheInnerFitAndTheStrip)
{
    Problem p;
    const int square = p.Rectangle(100, 100);
    const int huge = p.Rectangle(3000, 100);
    p.Container(2000, 200); // a 100-square's reference point may stand in [0, 1900] x [0, 100]
    Separator s(p);
    // The softening threshold is a hundredth of the diagonal, about 1.414. One unit outside is
    // below it and counts as 2 / (2.828 - 1), about 1.094; the cases of 4 units and more count at
    // their plain distance.
    const double t = SquareDiagonal * 0.01;
    struct Case
    {
        const char* what;
        int direction;
        std::int64_t limit;
        Point64 at;
        double expected;
    } cases[] = {
        { "inside", -1, 0, { 500, 50 }, 0 },
        { "on the inner fit's edge", -1, 0, { 1900, 50 }, 0 },
        { "on its corner", -1, 0, { 0, 0 }, 0 },
        { "one unit outside", -1, 0, { 1901, 50 }, SmoothViolation(1, t) * SquareSize },
        { "one unit left of it", -1, 0, { -1, 50 }, SmoothViolation(1, t) * SquareSize },
        { "far outside", -1, 0, { 1950, 50 }, 50 * SquareSize },
        { "right edge 10 past a right-hand strip limit, inside the container", 0, 1000, { 910, 50 },
            10 * SquareSize },
        { "left edge 4 before a left-hand limit", 1, 1000, { 996, 50 }, 4 * SquareSize },
        { "bottom edge 20 below a lower limit", 2, 150, { 500, 70 }, 20 * SquareSize },
        { "top edge 30 above an upper limit", 3, 60, { 500, 30 }, 30 * SquareSize },
        { "strip and container both violated", 0, 1000, { 1910, 50 }, (1010 + 10) * SquareSize },
    };
    // Both strip fields are set for each case, because the cases share one state and a limit left
    // over would add to the next result. Direction -1 means no strip, whatever the limit. In the
    // last case the right edge is at 2010, 1010 past the strip limit, and x = 1910 is 10 past the
    // inner fit.
    for (const Case& c : cases) {
        s.state.stripDirection = c.direction;
        s.state.stripLimit = c.limit;
        EXPECT_NEAR(s.state.containerPenalty(square, 0, c.at, SquareDiagonal), c.expected, 1e-6) << c.what;
    }
    s.state.stripDirection = 0;
    s.state.stripLimit = 1000;
    // The strip violation is a plain distance, neither softened nor scaled by size: the box's
    // right edge at 910 + 100 is 10 past the limit of 1000.
    EXPECT_EQ(s.state.stripViolation(p.problem.geometries[0].orientations[0].box, { 910, 50 }), 10);

    // A part that cannot stand in the container is never feasible, wherever it is.
    s.state.stripDirection = -1;
    // The 3000 long part is wider than the 2000 container, so it has no inner fit and no distance
    // to measure. The square spans y 100 to 200 and the long part y 0 to 100: they touch, so no
    // pair entry joins the list and the one entry left is the container's, marked by j = -1.
    const int a = p.Item(square);
    const int b = p.Item(huge);
    s.Add(a, 0, 500, 100); // touching the long part's lower side
    s.Add(b, 0, 0, 0);
    SeparatorState::PenaltyList list;
    s.state.penalties(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].i, 1);
    EXPECT_EQ(list[0].j, -1);
    EXPECT_EQ(list[0].penalty, 1e100);
}

// Checks that the penalty of a pair and the cost of moving one of its items come from the same
// depth, the second multiplied by the pair's weight.
TEST(SeparatorPenalties, PairsPayForTheirPenetrationButNotForTouching)
{
    Problem p;
    const int square = p.Rectangle(100, 100);
    p.Container(400, 200);
    const int a = p.Item(square), b = p.Item(square);
    const double t = SquareDiagonal * 0.01;
    struct Case
    {
        std::int64_t bx, by;
        double expected;
    } cases[] = {
        { 100, 0, 0 }, // side by side, touching
        { 150, 0, 0 }, // apart
        { 90, 0, 10 * SquareSize }, // 10 deep
        { 99, 0, SmoothViolation(1, t) * SquareSize }, // a unit deep: softened
    };
    for (const Case& c : cases) {
        // A new separator for each case, since Add appends: a shared one would still hold the
        // squares of the case before, and they would overlap too.
        Separator s(p);
        s.Add(a, 0, 0, 0);
        s.Add(b, 0, c.bx, c.by);
        SeparatorState::PenaltyList list;
        const double total = s.state.penalties(list);
        EXPECT_NEAR(total, c.expected, 1e-6) << c.bx;
        if (c.expected > 0) {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].i, 0);
            EXPECT_EQ(list[0].j, 1);
        } else {
            EXPECT_TRUE(list.empty()) << c.bx;
        }
        // The moving item pays the same, weighted by the pair's weight.
        s.state.pairWeights[SeparatorState::PairKey(0, 1)] = 3;
        // The largest double as the bound rules out an early stop, so the cost is exact and can be
        // compared with three times the penalty.
        EXPECT_NEAR(
            s.state.moveCost(1, 0, { c.bx, c.by }, std::numeric_limits<double>::max()), 3 * c.expected, 1e-6);
    }

    // A penetration of a thousandth of the diagonal costs about 0.53 % of it.
    Separator s(p);
    const double d = 1000;
    // With both diagonals at 1000 the threshold is 10, and a depth of 1 softens to 100 / (20 - 1)
    // = 5.26. Dividing by the size of the square leaves just that depth.
    EXPECT_NEAR(s.state.pairPenalty(0.001 * d, d, d, square, square) / SquareSize, 0.00526 * d, 0.00001 * d);
}

// A bound lets the cost stop early (its polygons' nearest-point searches cut
// short), but never changes a cost below the bound nor lets one above it in.
TEST(SeparatorPenalties, ABoundCutsOnlyCostsThatReachIt)
{
    std::mt19937 rng(31);
    Problem p;
    std::vector<int> items;
    for (int k = 0; k < 6; ++k)
        items.push_back(p.Item(p.Outline(testrings::RandomStar(rng, 40, 300, 1200))));
    p.Container(6000, 3000);
    Separator s(p);
    std::uniform_int_distribution<std::int64_t> x(1000, 4000), y(1000, 2000);
    for (const int item : items)
        s.Add(item, 0, x(rng), y(rng));
    // Counters that keep the test from passing idly: the first counts the positions with a cost,
    // the second the bounded calls that returned less than the full cost, up to three for each
    // position.
    int below = 0, above = 0;
    for (int k = 0; k < 400; ++k) {
        const int a = k % static_cast<int>(items.size());
        const Point64 at(x(rng), y(rng));
        const double exact = s.state.moveCost(a, 0, at, std::numeric_limits<double>::max());
        // A cost of 0 would make the bounds below 0 as well, and nothing could be cut short.
        if (exact == 0) continue;
        for (const double share : { 0.02, 0.3, 0.9 }) {
            const double bound = exact * share;
            const double cut = s.state.moveCost(a, 0, at, bound);
            // A cut cost may be smaller than the true one but must still reach the bound, so a
            // caller that keeps costs under its bound rejects the position either way.
            EXPECT_GE(cut, bound) << k << " share " << share;
            above += cut < exact;
        }
        // With a bound half as large again as the cost there is no reason to stop, so the result
        // must be the full cost and not an estimate.
        const double loose = s.state.moveCost(a, 0, at, exact * 1.5);
        EXPECT_DOUBLE_EQ(loose, exact) << k;
        ++below;
    }
    EXPECT_GT(below, 100);
    EXPECT_GT(above, 100); // bounds did stop costs early
}

// Squares a and b share 30 x 100 and c has 50 x 100 outside the container, 8000 in all. c starts
// at x = 250, clear of b's end at 170, so there is one pair and one container violation. The
// deepest value covers pairs alone: it is 30 although c stands out by 50.
TEST(SeparatorPenalties, OverlapMeasureCountsAreasAndTheDeepestPair)
{
    Problem p;
    const int square = p.Rectangle(100, 100);
    p.Container(300, 200);
    const int a = p.Item(square), b = p.Item(square), c = p.Item(square);
    Separator s(p);
    s.Add(a, 0, 0, 0);
    s.Add(b, 0, 70, 0); // 30 deep into a
    s.Add(c, 0, 250, 0); // 50 past the container's right side
    int pairs = 0, violations = 0;
    double deepest = 0;
    EXPECT_NEAR(s.state.overlapMeasure(pairs, violations, deepest), 30 * 100 + 50 * 100, 1e-6);
    EXPECT_EQ(pairs, 1);
    EXPECT_EQ(violations, 1);
    EXPECT_NEAR(deepest, 30, 1e-9);
}

TEST(SeparatorWeights, PersistentOverlapsGrowAndResolvedOnesDecay)
{
    Problem p;
    const int square = p.Rectangle(100, 100);
    p.Container(1000, 1000);
    for (int i = 0; i < 5; ++i)
        p.Item(square);
    Separator s(p);
    // All five squares lie on one spot, so all pairs overlap, yet (3, 4) and (2, 4) decay below:
    // updateWeights goes by the list it is handed, not by the layout.
    for (int i = 0; i < 5; ++i)
        s.Add(i, 0, 0, 0);
    auto& w = s.state.pairWeights;
    w[SeparatorState::PairKey(3, 4)] = 1.5; // absent from the update
    w[SeparatorState::PairKey(2, 4)] = 1.05; // absent, decays below 1
    // Growth depends on the share of the largest penalty in the list: 10 of 10 doubles the weight,
    // 5 of 10 multiplies it by 1.6. The pair given as (2, 0) is found under the key (0, 2). Pairs
    // not listed are multiplied by 0.95: 1.5 becomes 1.425, while 1.05 becomes 0.9975, below 1, so
    // its entry is erased and pairWeight answers 1 for it.
    s.state.updateWeights({ { 0, 1, 10 }, { 2, 0, 5 } });
    EXPECT_NEAR(w.at(SeparatorState::PairKey(0, 1)), 2.0, 1e-12);
    EXPECT_NEAR(w.at(SeparatorState::PairKey(0, 2)), 1.6, 1e-12);
    EXPECT_NEAR(w.at(SeparatorState::PairKey(3, 4)), 1.425, 1e-12);
    EXPECT_EQ(w.count(SeparatorState::PairKey(2, 4)), 0u);
    EXPECT_EQ(s.state.pairWeight(2, 4), 1.0);
    // A list of zero penalties doubles the pairs it names.
    s.state.updateWeights({ { 0, 1, 0 } });
    EXPECT_NEAR(w.at(SeparatorState::PairKey(0, 1)), 4.0, 1e-12);

    // Container weights double while violated, up to 1e6, and fall back to 2.
    s.state.containerWeights[3] = 100;
    s.state.updateWeights({ { 0, -1, 1 } });
    // The two updates before listed no container violation, and the weight stood at its floor of 2
    // through both; one violation takes it to 4.
    EXPECT_EQ(s.state.containerWeights[0], 4);
    EXPECT_NEAR(s.state.containerWeights[3], 95, 1e-12);
    // From 4, eighteen doublings would pass 1e6, so thirty make sure the cap is reached and holds.
    // Container weight 1 is not listed and stays on its floor.
    for (int k = 0; k < 30; ++k)
        s.state.updateWeights({ { 0, -1, 1 } });
    EXPECT_EQ(s.state.containerWeights[0], 1e6);
    EXPECT_EQ(s.state.containerWeights[1], 2);
    // An empty list is valid input and lets the weights decay.
    s.state.updateWeights({});
    EXPECT_NEAR(s.state.containerWeights[0], 0.95e6, 1e-6);
}

// NearestPoint returns the squared distance and writes the point through its last two arguments.
// The distance has no sign: (5, 4) lies inside, 4 above the lower side, and gives 16. From (-4,
// -3) the nearest point is a corner, 16 + 9 = 25. No query point is equally near to two sides, so
// the expected point is unique.
TEST(SeparatorNearestPoint, GridFindsTheNearestBoundaryPoint)
{
    const EdgeGrid grid(FullNest::Contours { { testrings::Rect(0, 0, 10, 10), {} } });
    struct Case
    {
        double a, b, d2, x, y;
    } cases[] = { { 5, -3, 9, 5, 0 }, { -4, -3, 25, 0, 0 }, { 5, 4, 16, 5, 0 }, { 12, 12, 8, 10, 10 },
        { 3, 5, 9, 0, 5 } };
    for (const Case& c : cases) {
        double x = -1, y = -1;
        EXPECT_DOUBLE_EQ(grid.NearestPoint(c.a, c.b, x, y), c.d2) << c.a << "," << c.b;
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
    }
    double x = 0, y = 0;
    // With no edges there is no nearest point, and the largest double stands for infinitely far.
    EXPECT_EQ(EdgeGrid(FullNest::Contours {}).NearestPoint(1, 1, x, y), std::numeric_limits<double>::max());
}

TEST(SeparatorNearestPoint, GridAndEdgeScanAgreeOnRandomPolygons)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> coordinate(-1500, 1500);
    for (int round = 0; round < 30; ++round) {
        FullNest::Contour c { testrings::RandomStar(rng, 40 + round * 6, 200, 1000), {} };
        // The hole's ring is reversed so that it runs against the outer ring; having holes in
        // every third round makes both searches take in more than one ring.
        if (round % 3 == 0) c.holes.push_back(testrings::Reversed(testrings::RandomStar(rng, 12, 30, 150)));
        auto polygon = std::make_shared<const FullNest::Polygon>(FullNest::Polygon { { c } });
        const PreparedPolygon withGrid(polygon, true), scan(polygon, false);
        for (int k = 0; k < 200; ++k) {
            const double a = coordinate(rng), b = coordinate(rng);
            double gx = 0, gy = 0, sx = 0, sy = 0;
            const double g = withGrid.NearestPoint(a, b, gx, gy);
            const double s = scan.NearestPoint(a, b, sx, sy);
            // The values are squared distances that can run into the millions, so the tolerance
            // grows with them but does not fall below 1e-9. The points found are not compared,
            // because two edges can be equally near and either answer is valid.
            ASSERT_NEAR(g, s, 1e-9 * std::max(1.0, s)) << round << " at " << a << "," << b;
            const Point64 q(std::llround(a), std::llround(b));
            ASSERT_EQ(withGrid.Locate(q), scan.Locate(q)) << round << " at " << a << "," << b;
        }
    }
}

TEST(SeparatorPrepared, LargePolygonsGetAGridAndTheMapsStayUnderTheirBudget)
{
    Problem p;
    const int square = p.Rectangle(100, 100);
    p.Container(1000, 1000);
    const int a = p.Item(square);
    Separator s(p);
    s.Add(a, 0, 0, 0);
    // The square's inner fit is a plain rectangle, too few edges to be worth a grid, so the
    // statistics must show none built.
    EXPECT_FALSE(s.state.preparedInnerFit(square, 0)->hasGrid());
    EXPECT_EQ(s.stats.edgeGridsBuilt, 0u);
    const std::uint64_t bytes = s.state.preparedBytes();
    EXPECT_GT(bytes, 0u);
    // Asking twice returns the same object, and the byte count stays as it was: a prepared polygon
    // is kept and counted once.
    EXPECT_EQ(s.state.preparedInnerFit(square, 0), s.state.preparedInnerFit(square, 0));
    EXPECT_EQ(s.state.preparedBytes(), bytes);

    std::mt19937 rng(5);
    auto star = std::make_shared<const FullNest::Polygon>(
        FullNest::Polygon { { FullNest::Contour { testrings::RandomStar(rng, 64, 100, 400), {} } } });
    EXPECT_TRUE(PreparedPolygon(star, true).hasGrid());
    EXPECT_GT(PreparedPolygon(star, true).Bytes(), 0u);
}

// The result holds at most two orientations of the same mirror state, nearest angle first. Angles
// wrap around: for 315 degrees, index 7, the neighbours are 0 and 270 degrees, both 45 away, so
// index 0 comes before 6.
TEST(SeparatorOrientations, NearbyOrientationsKeepTheMirrorAndTheNearestAngles)
{
    Problem p;
    const int one = p.Rectangle(100, 50);
    const int four = p.Rectangle(100, 50, { 0, 90, 180, 270 });
    const int eight = p.Rectangle(100, 50, { 0, 45, 90, 135, 180, 225, 270, 315 });
    // A mirrored copy of every turn of a fourth geometry.
    const int mirrored = p.Rectangle(100, 50, { 0, 90, 180 });
    {
        FullNest::Geometry& g = p.problem.geometries[static_cast<std::size_t>(mirrored)];
        for (const double a : { 10.0, 100.0 }) {
            // Taken as a copy, since push_back may move the vector's storage. Its contours stay
            // those of the unturned rectangle; angle and mirror flag are what matters to this
            // test.
            FullNest::Orientation o = g.orientations[0];
            o.angle = a;
            o.mirrored = true;
            g.orientations.push_back(o);
        }
        // Outline built the levels before these two orientations were added, so they have to be
        // built again.
        g.BuildLevels();
    }
    p.Container(1000, 1000);
    Separator s(p);
    struct Case
    {
        int geometry, orientation;
        std::vector<int> expected;
    } cases[] = {
        { one, 0, {} },
        { four, 0, { 1, 3 } }, // 90 and 270 tie: the lower index first
        { four, 2, { 1, 3 } },
        { eight, 7, { 0, 6 } },
        { eight, 2, { 1, 3 } },
        { mirrored, 0, { 1, 2 } }, // the mirrored 10 is nearer but mirrored
        { mirrored, 3, { 4 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.state.nearbyOrientations(c.geometry, c.orientation), c.expected)
            << c.geometry << "/" << c.orientation;

    // At level 0 only what that level lists is near.
    FullNest::Geometry& g = p.problem.geometries[static_cast<std::size_t>(eight)];
    // Even indices, the multiples of 90 degrees, go to level 0 and the odd ones to level 1. The
    // neighbours of 0 degrees are then 90 and 270 instead of 45 and 315.
    for (std::size_t k = 0; k < g.orientations.size(); ++k)
        g.orientations[k].level = k % 2 == 0 ? 0 : 1;
    g.BuildLevels();
    s.state.level = 0;
    EXPECT_EQ(s.state.nearbyOrientations(eight, 0), (std::vector<int> { 2, 6 }));
    for (int k = 0; k < 50; ++k)
        EXPECT_EQ(s.state.randomOrientation(eight) % 2, 0);
}

// The list is sorted by cost and holds three entries. A cheaper near spot replaces the entry's
// position along with its cost: (109, 91) is 9 away from (100, 100) in both directions, so it
// takes that entry over, and the costlier (105, 95) is then dropped.
TEST(SeparatorMoves, CandidatesKeepTheThreeCheapestDistinctSpots)
{
    // Item diagonal 1000: spots closer than 10 in x and y are one.
    struct Case
    {
        const char* what;
        std::vector<MoveCandidate> offers;
        std::vector<MoveCandidate> expected;
    } cases[] = {
        { "near spots of one orientation merge into the cheaper",
            { { 5, 0, 100, 100 }, { 3, 0, 109, 91 }, { 4, 0, 105, 95 } }, { { 3, 0, 109, 91 } } },
        { "ten apart is not near", { { 5, 0, 100, 100 }, { 3, 0, 110, 100 } },
            { { 3, 0, 110, 100 }, { 5, 0, 100, 100 } } },
        { "another orientation is another entry", { { 5, 0, 100, 100 }, { 3, 1, 100, 100 } },
            { { 3, 1, 100, 100 }, { 5, 0, 100, 100 } } },
        { "the fourth cheapest is dropped",
            { { 4, 0, 0, 0 }, { 1, 0, 100, 0 }, { 3, 0, 200, 0 }, { 2, 0, 300, 0 } },
            { { 1, 0, 100, 0 }, { 2, 0, 300, 0 }, { 3, 0, 200, 0 } } },
        { "when full, a candidate no cheaper than the third cannot even merge",
            { { 1, 0, 0, 0 }, { 2, 0, 100, 0 }, { 3, 0, 200, 0 }, { 3, 0, 1, 1 } },
            { { 1, 0, 0, 0 }, { 2, 0, 100, 0 }, { 3, 0, 200, 0 } } },
        { "not a number is never kept", { { std::nan(""), 0, 0, 0 }, { 2, 0, 100, 0 } },
            { { 2, 0, 100, 0 } } },
    };
    for (const Case& c : cases) {
        MoveCandidates list(1000);
        // The order of the offers matters, because merging and dropping depend on what the list
        // holds at that moment.
        for (const MoveCandidate& m : c.offers)
            list.offer(m);
        ASSERT_EQ(list.entries().size(), c.expected.size()) << c.what;
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(list.entries()[k].cost, c.expected[k].cost) << c.what;
            EXPECT_EQ(list.entries()[k].orientation, c.expected[k].orientation) << c.what;
            EXPECT_EQ(list.entries()[k].x, c.expected[k].x) << c.what;
            EXPECT_EQ(list.entries()[k].y, c.expected[k].y) << c.what;
        }
    }
    MoveCandidates list(1000);
    // An empty list bounds nothing. Once full, it gives its third cost, from which on a candidate
    // has no chance; the three spots are 100 apart so that none of them merge.
    EXPECT_EQ(list.bound(), std::numeric_limits<double>::max());
    for (const double cost : { 1.0, 2.0, 3.0 })
        list.offer({ cost, 0, static_cast<std::int64_t>(cost * 100), 0 });
    EXPECT_EQ(list.bound(), 3.0);
}

TEST(SeparatorMoves, RefinementNeedsACostAndARoomyItem)
{
    Problem p;
    const int square = p.Rectangle(100, 100);
    const int tiny = p.Rectangle(2, 2); // diagonal 2.8: a quarter is under a unit
    p.Container(300, 300);
    const int a = p.Item(square), b = p.Item(square), c = p.Item(tiny);
    Separator s(p);
    s.Add(a, 0, 0, 0);
    s.Add(b, 0, 60, 0);
    s.Add(c, 0, 10, 10);
    struct Case
    {
        const char* what;
        int item;
        MoveCandidate start;
        bool evaluates;
    } cases[] = {
        { "cost 0", 1, { 0, 0, 60, 0 }, false },
        { "a diagonal under 4 units", 2, { 50, 0, 10, 10 }, false },
        { "an overlap to walk out of", 1, { 4000, 0, 60, 0 }, true },
    };
    for (const Case& k : cases) {
        MoveCandidate m = k.start;
        // The costs in the table tell zero from non-zero and are otherwise replaced by the real
        // cost, so that refine starts from a value that matches the position. The first case keeps
        // 0 although the item does overlap, which shows that refine trusts the cost it is given.
        m.cost = k.start.cost > 0
            ? s.state.moveCost(k.item, 0, { m.x, m.y }, std::numeric_limits<double>::max())
            : 0;
        // Read after the moveCost call above, so that the difference covers the evaluations made
        // by refine alone.
        const std::uint64_t start = s.stats.moveEvaluations;
        s.state.refine(k.item, m);
        EXPECT_EQ(s.stats.moveEvaluations > start, k.evaluates) << k.what;
        if (k.evaluates) {
            // The walk must end cheaper than it began, and the cost stored in the candidate must
            // be that of the position stored with it. The bound of 1e300 is far above these costs
            // and cuts nothing.
            EXPECT_LT(m.cost, s.state.moveCost(k.item, 0, { k.start.x, k.start.y }, 1e300)) << k.what;
            EXPECT_NEAR(m.cost, s.state.moveCost(k.item, 0, { m.x, m.y }, 1e300), 1e-9) << k.what;
        }
    }
}

namespace {

// A clock that stands still at the value the test sets. Now is a static function, so it can be
// assigned to the state's clock.
struct FixedSeparatorClock
{
    static inline std::int64_t now = 0;
    static std::int64_t Now() { return now; }
};

} // namespace

TEST(SeparatorMoves, MovesReachTheOrientationThatFits)
{
    // 100 x 200 upright does not fit a container 100 high; turned it does, right of
    // the square.
    struct Case
    {
        const char* what;
        bool nearby;
        std::initializer_list<double> angles;
        bool cached; // the NFPs computed before the separator starts
        int orientation;
        std::uint64_t skipped;
    } cases[] = {
        { "nearby turns", true, { 0, 90 }, true, 1, 0 },
        { "fetching NFPs took the separator's time: the uncached turn is skipped", true, { 0, 90 }, false, 0,
            1 },
        { "one orientation, nearby off: only the current one", false, { 0 }, false, 0, 0 },
        { "one orientation, nearby on", true, { 0 }, false, 0, 0 },
    };
    for (const Case& c : cases) {
        Problem p;
        p.problem.options.nearby = c.nearby;
        const int square = p.Rectangle(100, 100);
        const int tall = p.Rectangle(100, 200, c.angles);
        p.Container(400, 120);
        const int a = p.Item(square), b = p.Item(tall);
        // The NFPs at hand: a fresh separator whose fetching has cost nothing yet
        // tries every orientation.
        for (std::size_t o = 0; c.cached && o < c.angles.size(); ++o) {
            // Both orders are needed, since the polygon of one item around the other is looked up
            // separately from its reverse. The separator made below gets the same local cache from
            // p.Cache() and finds them there.
            p.Cache().noFit(square, 0, tall, static_cast<int>(o));
            p.Cache().noFit(tall, static_cast<int>(o), square, 0);
        }
        Separator s(p);
        // A microsecond since the separator started, whatever the machine's load:
        // the fetches the two items make stand against that alone.
        FixedSeparatorClock::now = s.state.startTime() + 1000;
        s.state.clock = FixedSeparatorClock::Now;
        s.Add(a, 0, 0, 0);
        s.Add(b, 0, 50, 0);
        const double before = s.Total();
        s.state.moveItem(1);
        EXPECT_EQ(s.state.items[1].orientation, c.orientation) << c.what;
        EXPECT_EQ(s.stats.itemMoves, 1u);
        EXPECT_EQ(s.stats.skippedOrientations, c.skipped) << c.what;
        if (c.orientation == 1) {
            EXPECT_LT(s.Total(), before) << c.what;
            // A single move has to improve the layout but need not resolve it at once, so up to
            // three more are allowed before the total must be 0.
            for (int k = 0; k < 3 && s.Total() > 0; ++k)
                s.state.moveItem(1);
            EXPECT_EQ(s.Total(), 0) << c.what;
        }
    }
}

// The squares touch at x = 100, which costs nothing, so separate() must return true before its
// first iteration and without moving an item.
TEST(SeparatorLoop, AFeasibleLayoutIsLeftAlone)
{
    Problem p;
    const int square = p.Rectangle(100, 100);
    p.Container(300, 100);
    const int a = p.Item(square), b = p.Item(square);
    Separator s(p);
    s.Add(a, 0, 0, 0);
    s.Add(b, 0, 100, 0);
    const auto before = s.state.items;
    EXPECT_TRUE(s.state.separate(FullNest::SteadyNanoseconds() + 1000000000));
    EXPECT_EQ(s.stats.itemMoves, 0u);
    EXPECT_EQ(s.stats.separationIterations, 0u);
    ASSERT_EQ(s.state.items.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(s.state.items[k].x, before[k].x);
        EXPECT_EQ(s.state.items[k].y, before[k].y);
    }
}

// The parts cover 40000 of the container's 60000, and a solution exists: the squares side by side
// with the two bars stacked above them. The 20 second deadline is a ceiling, not the expected
// time. CheckLayout clips the placed contours themselves, so an error in the no-fit polygons would
// not hide itself.
TEST(SeparatorLoop, SeparatesOverlapsAndTheResultPassesTheIndependentCheck)
{
    for (const std::uint32_t seed : { 1u, 2u, 3u }) {
        Problem p;
        const int square = p.Rectangle(100, 100, { 0, 90 });
        const int bar = p.Rectangle(200, 50, { 0, 90 });
        p.Container(300, 200);
        const int a = p.Item(square), b = p.Item(square), c = p.Item(bar), d = p.Item(bar);
        Separator s(p, seed);
        s.Add(a, 0, 10, 10);
        s.Add(b, 0, 40, 30);
        s.Add(c, 0, 0, 60);
        s.Add(d, 0, 50, 90);
        ASSERT_GT(s.Total(), 0);
        ASSERT_TRUE(s.state.separate(FullNest::SteadyNanoseconds() + 20000000000LL)) << seed;
        EXPECT_EQ(s.Total(), 0);
        FullNest::Layout layout;
        FullNest::SeparatorLayout(s.state, layout);
        EXPECT_EQ(separatortest::CheckLayout(p.problem, layout), "") << seed;
        EXPECT_GT(s.stats.separationIterations, 0u);
        EXPECT_GT(s.stats.separationTime, 0u);
    }
}

// Two squares of 100 need 200 in one direction and have 150, so separate() must return false and
// leave the items in the state with the least total penalty, not in the last one tried.
TEST(SeparatorLoop, GivingUpRestoresTheBestStateSeen)
{
    // Two squares cannot share a container one and a half squares on each side.
    struct Case
    {
        const char* what;
        std::int64_t seconds;
    } cases[] = { { "deadline in mid-pass", 0 }, { "three passes without improvement", 30 } };
    for (const Case& c : cases) {
        Problem p;
        const int square = p.Rectangle(100, 100);
        p.Container(150, 150);
        const int a = p.Item(square), b = p.Item(square);
        Separator s(p);
        s.Add(a, 0, 0, 0);
        s.Add(b, 0, 20, 0);
        // The predicate is asked once per iteration: it sees every state the loop
        // passes through.
        double least = std::numeric_limits<double>::max();
        FullNest::SeparatorStats probeStats;
        std::mt19937 probeRandom(1);
        // The probe measures with its own generator and counters, so that looking at a state
        // neither changes the random moves of the separator under test nor its statistics.
        FullNest::SeparatorState probe(p.problem, p.Cache(), 0, probeRandom, probeStats);
        s.state.stop = [&] {
            probe.items = s.state.items;
            SeparatorState::PenaltyList list;
            least = std::min(least, probe.penalties(list));
            // Returning false lets the loop go on, so it ends by the deadline or by its own count
            // of passes.
            return false;
        };
        // An entry of 0 seconds stands for a deadline of 30 milliseconds, short enough to cut the
        // search off while it is running.
        const std::int64_t deadline
            = FullNest::SteadyNanoseconds() + (c.seconds > 0 ? c.seconds * 1000000000LL : 30000000LL);
        EXPECT_FALSE(s.state.separate(deadline)) << c.what;
        // The predicate refers to locals declared after s, which are destroyed before it, so it is
        // dropped while they still exist.
        s.state.stop = {};
        EXPECT_NEAR(s.Total(), least, 1e-9 * least) << c.what;
        if (c.seconds > 0) {
            // With 30 seconds allowed, the loop must have given up by itself, not because time ran
            // out.
            EXPECT_LT(FullNest::SteadyNanoseconds(), deadline) << c.what;
            EXPECT_GE(s.stats.separationIterations, 600u) << c.what;
        }
    }
}

TEST(SeparatorLoop, AnItemWhoseOwnPositionCostsNothingStays)
{
    // The no-fit polygon of b around a says they overlap; the one of a around b
    // says they do not: a's own cost is 0, so only b moves.
    Problem p;
    // Two geometries of the same shape, so that the cache function below can tell by the geometry
    // number which item is the fixed one.
    const int first = p.Rectangle(100, 100);
    const int second = p.Rectangle(100, 100);
    p.Container(400, 200);
    const int a = p.Item(first), b = p.Item(second);
    // This call has to come before the Separator is made: Cache uses its argument on the first
    // call and ignores it afterwards. With geometry 0 fixed, b's offset of 50 lies within the
    // square from -100 to 100 and counts as an overlap; with geometry 1 fixed the polygon is empty
    // and nothing overlaps.
    p.Cache([](const FullNest::NfpCache&, int geometryA, int, double, bool) {
        auto polygon = std::make_shared<FullNest::Polygon>();
        if (geometryA == 0) polygon->contours = { { testrings::Rect(-100, -100, 100, 100), {} } };
        return FullNest::PolygonPtr(polygon);
    });
    Separator s(p);
    s.Add(a, 0, 100, 0);
    s.Add(b, 0, 150, 0);
    ASSERT_GT(s.Total(), 0);
    EXPECT_EQ(s.state.moveCost(0, 0, { 100, 0 }, 1e300), 0);
    EXPECT_TRUE(s.state.separate(FullNest::SteadyNanoseconds() + 10000000000LL));
    EXPECT_EQ(s.state.items[0].x, 100);
    EXPECT_EQ(s.state.items[0].y, 0);
    EXPECT_NE(s.state.items[1].x, 150);
}

// The two squares cover 200 x 100 from the origin of a 400 x 200 container. Goals 1 to 4 count the
// reach from one container side twice and the extent across it once, divided by the same sum for
// the whole container: goal 1 gives 500 / 1000. Goal 2 measures from the far side, so the empty
// right half counts and it gives 0.9. Goal 5 is the bounding box's share of the area, 0.25. A
// lower value means a tighter packing.
TEST(SeparatorLayout, LayoutOfTheItemsScoresThePackingGoal)
{
    Problem p;
    const int square = p.Rectangle(100, 100);
    p.Container(400, 200);
    const int a = p.Item(square), b = p.Item(square);
    struct Case
    {
        int goal;
        double density;
    } cases[] = {
        { 1, (200.0 * 2 + 100) / (2 * 400 + 200) }, // reach from the left, twice, plus height
        { 2, (400.0 * 2 + 100) / (2 * 400 + 200) }, // from the right edge back to x 0
        { 3, (200.0 * 2 + 200) / (2 * 200 + 400) },
        { 4, (100.0 * 2 + 200) / (2 * 200 + 400) },
        { 5, 200.0 * 100 / (400 * 200) },
    };
    for (const Case& c : cases) {
        p.problem.options.density = c.goal;
        Separator s(p);
        s.Add(a, 0, 0, 0);
        s.Add(b, 0, 100, 0);
        FullNest::Layout layout;
        // Set beforehand to show that SeparatorLayout fills in the layout it is given and leaves
        // the stage to the caller.
        layout.stage = 4;
        FullNest::SeparatorLayout(s.state, layout);
        EXPECT_EQ(layout.container, 0);
        EXPECT_EQ(layout.stage, 4);
        ASSERT_EQ(layout.placements.size(), 2u);
        EXPECT_EQ(layout.placements[1].x, 100);
        // The score is the sum of the parts' source areas, 2 x 10000, and fill is that sum over
        // the container's 80000.
        EXPECT_EQ(layout.score, 20000);
        EXPECT_NEAR(layout.fill, 0.25, 1e-12);
        EXPECT_NEAR(layout.density, c.density, 1e-12) << c.goal;
        EXPECT_EQ(layout.last, 0);
    }
}

} // namespace
