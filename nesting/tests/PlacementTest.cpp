/*
 * Checks where parts are put on containers, one at a time or as whole sequences on one sheet or
 * several, how the outcome is scored, and how a layout is turned back into placements of single
 * parts. Tests on the fixture describe one PreparedNest through its geometries, items and
 * containers and set a goal in its options, then place parts with no-fit polygon caches built from
 * it, so the problem has to be complete before the caches are made. Coordinates are integer grid
 * units, while source areas and scores built from them are in square millimetres. Sequences can
 * also start from a parent layout's leading placements, and several tests compare that route with
 * placing afresh.
 */
#include "NestingTestRings.h"

#include "nesting/ContourHelpers.h"
#include "nesting/GeneticOperators.h"
#include "nesting/NfpCache.h"
#include "nesting/PlaceItem.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using FullNest::Box;
using FullNest::Contours;
using FullNest::Layout;
using FullNest::Path64;
using FullNest::PlacedBox;
using FullNest::Placement;
using FullNest::Point64;
using FullNest::PreparedNest;
using testrings::Rect;

namespace {

// Grid units in a millimetre, so one unit is 0.0001 mm and a 0.05 mm gap is 500 units.
constexpr std::int64_t Mm = 10000;

// Square parts of the sides given (millimetres, source area their own), one item per
// geometry unless items name them, on one 100 x 50 mm container record.
class Placing : public ::testing::Test
{
protected:
    // Adds a square with a single orientation, its own outline. A negative sourceArea stands for
    // side * side; passing another value separates the area a part scores from the room it takes,
    // which the bound and fill tests rely on. The levels are built once the orientations are in.
    void Geometry(double side, double sourceArea = -1)
    {
        FullNest::Geometry g;
        g.contours = { { Rect(0, 0, std::llround(side * Mm), std::llround(side * Mm)), {} } };
        g.sourceArea = sourceArea >= 0 ? sourceArea : side * side;
        FullNest::Orientation o;
        o.contours = g.contours;
        o.box = FullNest::ContoursBox(o.contours);
        g.orientations.push_back(o);
        g.BuildLevels();
        problem.geometries.push_back(g);
    }
    // Each item gets its own index first and the geometry index third. The two -1 at the end are
    // for an item that is no cluster; a cluster holds the indices of its member items there, as in
    // the ExpandLayout test.
    void Items(const std::vector<int>& geometries)
    {
        for (const int g : geometries)
            problem.items.push_back({ static_cast<int>(problem.items.size()), 0, g, -1, -1 });
    }
    // The free region is in grid units but the area in square millimetres, to match sourceArea.
    // copies is the number of sheets that may be opened: -1 sets no limit and 0 allows none.
    void Container(double w, double h, int copies = 1)
    {
        FullNest::PreparedContainer c;
        c.container = static_cast<int>(problem.containers.size());
        c.freeRegion = { { Rect(0, 0, std::llround(w * Mm), std::llround(h * Mm)), {} } };
        c.box = FullNest::ContoursBox(c.freeRegion);
        c.area = w * h;
        c.copies = copies;
        problem.containers.push_back(c);
    }
    // Makes both caches anew on each call, because tests change the problem between calls and
    // polygons of the former geometries must not be met again. A reference from an earlier call is
    // dead after the next one, and Place and Sequence both call this.
    FullNest::NfpCacheLocal& Cache()
    {
        shared = std::make_unique<FullNest::NfpCache>(problem);
        local = std::make_unique<FullNest::NfpCacheLocal>(*shared, 1 << 20);
        return *local;
    }
    // Tries one part in orientation 0 on container 0. The box is passed apart from the placed
    // parts and is not derived from them, so a test can leave it out and see what it adds to the
    // choice. False means that no position was found.
    bool Place(const std::vector<Placement>& placed, PlacedBox box, Point64& at, int geometry = 0)
    {
        FullNest::PlacementBuffers buffers;
        return FullNest::placeItem(
            Cache(), problem, 0, geometry, 0, placed, nullptr, box, buffers, nullptr, at);
    }
    // Runs the order with every item in orientation 0 on container 0. The counters in stats add up
    // over calls, so a test that checks them after more than one run resets them first.
    bool Sequence(const std::vector<int>& order, Layout& layout, const Layout* parent = nullptr,
        int reuse = 0, double bound = 0, const std::function<bool()>& stop = {})
    {
        return problem.placeSequence(
            Cache(), 0, order, std::vector<int>(order.size(), 0), layout, stop, &stats, parent, reuse, bound);
    }

    PreparedNest problem;
    FullNest::EvaluationStats stats;
    // local is built on shared and must not outlive it; declared after it, it is destroyed first.
    std::unique_ptr<FullNest::NfpCache> shared;
    std::unique_ptr<FullNest::NfpCacheLocal> local;
};

std::vector<Point64> Positions(const Layout& layout)
{
    std::vector<Point64> out;
    for (const Placement& p : layout.placements)
        out.push_back({ p.x, p.y });
    return out;
}

} // namespace

TEST_F(Placing, AnEmptyContainerOffersTheInnerFitsCornersByGoal)
{
    Geometry(10);
    Container(100, 50);
    // A 10 mm part in 100 x 50 mm leaves its origin the range 0 to 90 by 0 to 40 mm, so the
    // corners on offer are (0, 0), (90, 0), (90, 40) and (0, 40). Goals that tie on two or more of
    // them show the tie rule: goal 2 is equal at both right corners and takes the smaller y.
    const std::pair<int, Point64> cases[] = {
        { 1, { 0, 0 } }, // push left: smallest right edge, then x, then y
        { 2, { 90 * Mm, 0 } },
        { 3, { 0, 40 * Mm } }, // to the top: the larger y
        { 4, { 0, 0 } },
        { 5, { 0, 0 } }, // every corner boxes the same: the smallest x, then y
        { 0, { 0, 0 } },
    };
    for (const auto& [goal, want] : cases) {
        problem.options.density = goal;
        Point64 at;
        ASSERT_TRUE(Place({}, {}, at)) << goal;
        EXPECT_EQ(at, want) << "goal " << goal;
    }
}

TEST_F(Placing, PlacedPartsForbidTheirNoFitPolygonsAndTheBoxGrows)
{
    Geometry(10);
    Geometry(60); // taller than the container
    Container(100, 50);
    problem.options.density = 1;
    Point64 at;
    // The fields are item, geometry, orientation, x, y and the position in the sequence, followed
    // by one more that stays 0 here.
    const Placement first { 0, 0, 0, 0, 0, 0, 0 };
    PlacedBox box { 0, 0, 10.0 * Mm, 10.0 * Mm, true };
    // By BoxScore's measure for goal 1, stacking at (0, 10) gives a height of 20 plus twice the
    // right edge 10, so 40. Going beside at (10, 0) gives 10 + 2 * 20 = 50 and loses.
    ASSERT_TRUE(Place({ first }, box, at));
    EXPECT_EQ(at, Point64(0, 10 * Mm)) << "pushed left, the next one stacks above";
    // To the top: with the first part's box counted the column grows from it; alone
    // the part goes to the far side.
    problem.options.density = 3;
    // With the box counted, its low edge stays at y = 0 wherever the next part goes, so only the
    // width can decide: (0, 10) gives 10 + 2 * 50 = 110, (10, 0) gives 20 + 2 * 50 = 120. Without
    // the box a larger y still pays, and 40 mm is the furthest the part can go.
    ASSERT_TRUE(Place({ first }, box, at));
    EXPECT_EQ(at, Point64(0, 10 * Mm));
    ASSERT_TRUE(Place({ first }, {}, at));
    EXPECT_EQ(at, Point64(0, 40 * Mm));
    EXPECT_FALSE(Place({}, {}, at, 1)) << "no inner fit: never placed";
}

TEST_F(Placing, ExactFitsWhereTheFreePositionsAreOnlyALineOrAPoint)
{
    // Squares of 100 mm: the free positions left for the next one are the given
    // placed squares' no-fit polygons taken from the container's inner fit.
    struct Case
    {
        const char* what;
        double w, h;
        std::vector<Point64> placed;
        bool fits;
        Point64 want;
    };
    // Traced for the first case: the inner fit spans x from 0 to 200 mm. The squares at 0 and 100
    // forbid x strictly between -100 and 200, so only the line x = 200 is left and its smallest y
    // wins. In the last case x must be at least 100 to clear the first square and at most 99.9 to
    // clear the second, so nothing remains.
    const Case cases[] = {
        { "against the container's edge: a line", 300, 150, { { 0, 0 }, { 100 * Mm, 0 } }, true,
            { 200 * Mm, 0 } },
        { "between two parts exactly its width apart", 300, 150, { { 0, 0 }, { 200 * Mm, 0 } }, true,
            { 100 * Mm, 0 } },
        { "the last point of the container", 200, 100, { { 0, 0 } }, true, { 100 * Mm, 0 } },
        { "a gap a tenth of a millimetre short", 299.9, 150, { { 0, 0 }, { 1999 * Mm / 10, 0 } }, false, {} },
    };
    for (const Case& c : cases) {
        // Clears the geometries, the containers and the options alike, so the goal has to be set
        // again after this.
        problem = {};
        Geometry(100);
        Container(c.w, c.h);
        problem.options.density = 5;
        std::vector<Placement> placed;
        PlacedBox box;
        for (const Point64& p : c.placed) {
            placed.push_back({ 0, 0, 0, p.x, p.y, static_cast<int>(placed.size()), 0 });
            // The box is grown by hand; top and bottom are fixed at 0 and 100 mm because all the
            // placed squares sit at y = 0. The valid flag keeps the left edge of an empty box out
            // of the minimum.
            box = { box.valid ? std::min(box.left, double(p.x)) : double(p.x), 0,
                std::max(box.right, double(p.x + 100 * Mm)), 100.0 * Mm, true };
        }
        Point64 at;
        ASSERT_EQ(Place(placed, box, at), c.fits) << c.what;
        if (c.fits) {
            EXPECT_EQ(at, c.want) << c.what;
        }
    }
    // Twelve squares fill a 400 x 300 mm sheet exactly, also when the rows end on
    // the container's edges.
    problem = {};
    Geometry(100);
    Items(std::vector<int>(12, 0));
    Container(400, 300);
    for (const int goal : { 0, 1, 4 }) {
        problem.options.density = goal;
        Layout layout;
        // The twelve squares have exactly the sheet's area, 12 * 10,000 = 120,000 square
        // millimetres, so a single position lost to rounding would leave a square out and the fill
        // below 1.
        ASSERT_TRUE(Sequence({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, layout));
        EXPECT_EQ(layout.placements.size(), 12u) << "goal " << goal;
        EXPECT_DOUBLE_EQ(layout.fill, 1.0) << "goal " << goal;
    }
}

TEST(ClipRingToRect, InsideCrossingAndOutside)
{
    const Box r { 0, 0, 100, 100 };
    EXPECT_EQ(FullNest::ClipRingToRect(Rect(10, 10, 20, 20), r), Rect(10, 10, 20, 20));
    EXPECT_TRUE(FullNest::ClipRingToRect(Rect(200, 0, 300, 50), r).empty());
    const Path64 clipped = FullNest::ClipRingToRect(Rect(-50, 20, 50, 40), r);
    EXPECT_EQ(FullNest::ContoursBox({ { clipped, {} } }), (Box { 0, 20, 50, 40 }));
    // The sign of the area depends on which way the ring runs, hence the absolute value.
    EXPECT_DOUBLE_EQ(std::fabs(ClipperLib::Area(clipped)), 50.0 * 20);
    // A crossing off the grid rounds to the nearest unit.
    const Path64 slanted = FullNest::ClipRingToRect({ { -10, 0 }, { 10, 0 }, { 10, 3 } }, r);
    for (const Point64& p : slanted)
        EXPECT_GE(p.x, 0);
    // The slanted edge runs from (-10, 0) to (10, 3) and meets x = 0 at y = 1.5, which becomes 2.
    EXPECT_NE(std::find(slanted.begin(), slanted.end(), Point64(0, 2)), slanted.end());
}

TEST(LayoutScores, BoxScoresAgainstTheContainersOwnMeasure)
{
    const Box c { 0, 0, 100, 50 };
    const PlacedBox b { 10, 5, 30, 25, true };
    struct Case
    {
        int mode;
        double score, normalized;
    };
    // Goals 1 and 2 take the box's height plus twice its reach from the left or right side; goals
    // 3 and 4 take its width plus twice the reach from the high or low y side. For goal 2 that is
    // 20 + 2 * (100 - 10) = 200. The normalized score divides by the same measure of the
    // container, 2 * 100 + 50 = 250 or 2 * 50 + 100 = 200. Goals 5 and 0 compare areas.
    const Case cases[] = {
        { 1, 20 + 2 * 30, 80.0 / 250 },
        { 2, 20 + 2 * 90, 200.0 / 250 },
        { 3, 20 + 2 * 45, 110.0 / 200 },
        { 4, 20 + 2 * 25, 70.0 / 200 },
        { 5, 400, 400.0 / 5000 },
        { 0, 400, 400.0 / 5000 },
    };
    for (const Case& k : cases) {
        // The two functions take the container and the placed box in opposite order.
        EXPECT_DOUBLE_EQ(FullNest::BoxScore(k.mode, b, c), k.score) << k.mode;
        EXPECT_DOUBLE_EQ(FullNest::NormalizedBoxScore(k.mode, c, b), k.normalized) << k.mode;
    }
    // A side of less than one unit counts one.
    EXPECT_DOUBLE_EQ(
        FullNest::NormalizedBoxScore(5, Box { 0, 0, 0, 100 }, PlacedBox { 0, 0, 1, 1, true }), 1.0 / 100);
}

TEST_F(Placing, TheLeftoverScoreRewardsClosedAreaAndOneLargeFreePiece)
{
    Geometry(10);
    Container(100, 50);
    problem.options.freeRegionWeight = 0.25;
    const FullNest::PreparedContainer& c = problem.containers[0];
    const double units = double(Mm) * Mm;
    // With nothing placed, no area is closed and the whole sheet is one free piece, so the score
    // is just minus the weight, -0.25.
    EXPECT_DOUBLE_EQ(FullNest::LeftoverScore(problem, c, {}, nullptr), -0.25 * 5000 / 5000);
    const std::vector<Placement> corner { { 0, 0, 0, 0, 0, 0, 0 } };
    EXPECT_NEAR(FullNest::LeftoverScore(problem, c, corner, nullptr), (100 - 0.25 * 4900) / 5000, 1e-6);
    // Two parts 0.05 mm apart close the gap between them.
    const std::vector<Placement> pair { { 0, 0, 0, 0, 0, 0, 0 }, { 1, 0, 0, 10 * Mm + 500, 0, 1, 0 } };
    // The gap is 500 units, or 0.05 mm, wide and 10 mm long, so closing it adds 0.5 to the parts'
    // 200 square millimetres. The comparison is made in square grid units with a tolerance of 0.01
    // square millimetres, tight enough to tell whether that 0.5 was counted.
    EXPECT_NEAR(FullNest::LeftoverScore(problem, c, pair, nullptr) * 5000 * units,
        (200.5 - 0.25 * (5000 - 200.5)) * units, 0.01 * units);
    const std::vector<int> firstOnly { 0 };
    // Given a list, the score counts only what it names: the pair then scores the same as the
    // single corner part above.
    EXPECT_NEAR(FullNest::LeftoverScore(problem, c, pair, &firstOnly), (100 - 0.25 * 4900) / 5000, 1e-6);

    // Three points on one line enclose no area. The score is then 0, with no division by an empty
    // region.
    FullNest::PreparedContainer flat = c;
    flat.freeRegion = { { { { 0, 0 }, { 100, 0 }, { 200, 0 } }, {} } };
    EXPECT_EQ(FullNest::LeftoverScore(problem, flat, corner, nullptr), 0);
}

TEST_F(Placing, ASequenceScoresItsAreaAndSkipsWhatDoesNotFit)
{
    Geometry(10);
    Geometry(60);
    Items({ 0, 1, 0, 0 });
    Container(100, 50);
    problem.options.density = 1;
    Layout layout;
    ASSERT_TRUE(Sequence({ 0, 1, 2, 3 }, layout));
    ASSERT_EQ(layout.placements.size(), 3u);
    EXPECT_EQ(layout.placements[1].item, 2) << "the oversize item is skipped, the next still placed";
    // order is the position in the sequence, not the index among the placements, so a skipped item
    // leaves a gap in it.
    EXPECT_EQ(layout.placements[1].order, 2);
    EXPECT_DOUBLE_EQ(layout.score, 300);
    EXPECT_DOUBLE_EQ(layout.fill, 300.0 / 5000);
    EXPECT_EQ(layout.container, 0);
    // Pushed left: a column from the bottom, scored by its box.
    EXPECT_EQ(Positions(layout), (std::vector<Point64> { { 0, 0 }, { 0, 10 * Mm }, { 0, 20 * Mm } }));
    // The column is 30 mm high with its right edge at 10 mm: (30 + 2 * 10) / (2 * 100 + 50) = 0.2.
    // The attempts below count the skipped item as well.
    EXPECT_DOUBLE_EQ(layout.density, (30.0 * Mm + 2 * 10.0 * Mm) / (2 * 100.0 * Mm + 50.0 * Mm));
    EXPECT_EQ(stats.attempted, 4u);
}

TEST_F(Placing, AParentsLeadingPlacementsAreReusedOnTheSameContainerOnly)
{
    Geometry(10);
    Geometry(60);
    Items({ 0, 0, 1, 0, 0 });
    Container(100, 50);
    Container(100, 50);
    problem.options.density = 1;
    Layout parent;
    ASSERT_TRUE(Sequence({ 0, 1, 2, 3 }, parent));
    ASSERT_EQ(parent.placements.size(), 3u); // item 2 did not fit
    // Mark the parent's copies so that reuse shows.
    for (Placement& p : parent.placements)
        p.x += 7;

    Layout child;
    stats = {};
    // The 3 counts positions of the sequence, not placements. Positions 0 to 2 are taken over,
    // including the item that did not fit, which is not tried again; two placements are copied and
    // only item 4 is attempted.
    ASSERT_TRUE(Sequence({ 0, 1, 2, 4 }, child, &parent, 3));
    ASSERT_EQ(child.placements.size(), 3u);
    EXPECT_EQ(child.placements[0].x, 7);
    EXPECT_EQ(child.placements[1].x, 7);
    EXPECT_EQ(child.placements[2].item, 4) << "resumes at position 3";
    EXPECT_EQ(child.placements[2].order, 3);
    EXPECT_DOUBLE_EQ(child.score, 300);
    EXPECT_EQ(stats.reused, 3u);
    EXPECT_EQ(stats.attempted, 1u);

    parent.container = 1;
    stats = {};
    ASSERT_TRUE(Sequence({ 0, 1, 2, 4 }, child, &parent, 3));
    EXPECT_EQ(child.placements[0].x, 0) << "a parent on another container lends nothing";
    EXPECT_EQ(stats.reused, 0u);
}

// Unions of no-fit polygons made once and taken again, by later items of the same
// orientation and by a child from its parent, must place every part exactly where
// placing each item afresh does.
TEST_F(Placing, ReusedNoFitUnionsChangeNoPlacement)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(11);
    for (int k = 0; k < 3; ++k) {
        FullNest::Geometry g;
        g.contours = { { testrings::RandomStar(rng, 9, 2.0 * Mm, 5.0 * Mm), {} } };
        g.sourceArea = FullNest::ContoursArea(g.contours) / (double(Mm) * Mm);
        for (const double angle : { 0.0, 180.0 }) {
            FullNest::Orientation o;
            o.angle = angle;
            o.contours = FullNest::RotateContours(g.contours, angle, false);
            o.box = FullNest::ContoursBox(o.contours);
            g.orientations.push_back(o);
        }
        g.BuildLevels();
        problem.geometries.push_back(g);
    }
    // Consecutive items cycle through the three geometries, so the same shape comes back with
    // others placed in between.
    for (int i = 0; i < 30; ++i)
        problem.items.push_back({ i, 0, i % 3, -1, -1 });
    Container(60, 40);
    problem.options.density = 1;
    problem.options.unionBatch = 2; // batches after a few parts already

    FullNest::NfpCacheLocal& cache = Cache();
    // Each item placed afresh after the given leading placements, no unions kept.
    const auto afresh = [&](const std::vector<int>& order, const std::vector<int>& turns,
                            std::vector<Placement> placements, int from) {
        PlacedBox box;
        // Shifts the orientation's box to where the part lies and joins it to the running box; the
        // first part replaces the still invalid box, whose edges mean nothing yet.
        const auto extend = [&](const Placement& q) {
            const Box& o
                = problem.geometries[std::size_t(q.geometry)].orientations[std::size_t(q.orientation)].box;
            const PlacedBox b { double(q.x + o.left), double(q.y + o.top), double(q.x + o.right),
                double(q.y + o.bottom), true };
            box = box.valid ? PlacedBox { std::min(box.left, b.left), std::min(box.top, b.top),
                std::max(box.right, b.right), std::max(box.bottom, b.bottom), true }
                            : b;
        };
        for (const Placement& q : placements)
            extend(q);
        FullNest::PlacementBuffers buffers;
        for (int p = from; p < int(order.size()); ++p) {
            const int item = order[std::size_t(p)], geometry = problem.items[std::size_t(item)].geometry;
            Point64 at;
            if (!FullNest::placeItem(cache, problem, 0, geometry, turns[std::size_t(p)], placements, nullptr,
                    box, buffers, nullptr, at))
                continue;
            placements.push_back({ item, geometry, turns[std::size_t(p)], at.x, at.y, p, 0 });
            extend(placements.back());
        }
        return placements;
    };
    const auto same = [](const std::vector<Placement>& a, const std::vector<Placement>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].item != b[i].item || a[i].orientation != b[i].orientation || a[i].x != b[i].x
                || a[i].y != b[i].y || a[i].order != b[i].order)
                return false;
        return true;
    };

    std::vector<int> order(30), turns(30);
    for (int i = 0; i < 30; ++i) {
        order[std::size_t(i)] = i;
        // Four positions at 0 degrees, then four at 180, and so on. Geometry 0 is thus placed
        // unturned at positions 0 and 3, turned at 6 and unturned again at 9, where a union kept
        // from position 3 lacks the parts placed since.
        turns[std::size_t(i)] = (i / 4) % 2;
    }
    Layout parent;
    ASSERT_TRUE(problem.placeSequence(cache, 0, order, turns, parent, {}, nullptr, nullptr, 0, 0));
    // Positions 0 to 11 give at most 12 placements, so more than 12 proves that some part was
    // placed in the range where the child will differ.
    ASSERT_GT(parent.placements.size(), 12u);
    EXPECT_TRUE(same(parent.placements, afresh(order, turns, {}, 0))) << "later items of one orientation";

    // The child differs from position 12 on; a second parent has a copied
    // placement moved after it was placed, so its unions no longer fit it.
    std::vector<int> childOrder = order, childTurns = turns;
    // Only the items trade places, as the turns stay with their positions. Position 14 changes
    // from 180 to 0 degrees, so both kinds of difference are covered.
    std::swap(childOrder[12], childOrder[13]);
    childTurns[14] = 1 - childTurns[14];
    Layout moved = parent;
    moved.placements[5].x += 3 * Mm;
    struct Case
    {
        const char* what;
        const Layout* parent;
    };
    for (const Case& c :
        { Case { "from its parent", &parent }, Case { "from a parent changed since", &moved } }) {
        std::vector<Placement> prefix;
        // Selected by position and not by taking the first 12 placements, since skipped items
        // leave fewer placements than positions.
        for (const Placement& q : c.parent->placements)
            if (q.order < 12) prefix.push_back(q);
        Layout child;
        ASSERT_TRUE(
            problem.placeSequence(cache, 0, childOrder, childTurns, child, {}, nullptr, c.parent, 12, 0));
        EXPECT_TRUE(same(child.placements, afresh(childOrder, childTurns, prefix, 12))) << c.what;
    }
}

TEST_F(Placing, AStopBetweenItemsAndTheBound)
{
    Geometry(10, 99.9);
    Geometry(10, 99.99999995);
    Items({ 0, 1 });
    Container(100, 50);
    Layout layout;
    int asked = 0;
    // The first question is answered no and the second yes, so the run ends with one part placed.
    // It returns false but leaves that placement in the layout.
    EXPECT_FALSE(Sequence({ 0, 1 }, layout, nullptr, 0, 0, [&] { return ++asked > 1; }));
    EXPECT_EQ(layout.placements.size(), 1u);

    struct Case
    {
        int item;
        bool pruned;
    };
    // Against a bound of 100, item 0 can reach 99.9 at best and is pruned, while item 1 is only
    // 0.00000005 short and passes, so the bound has a small tolerance. A pruned run still returns
    // true; it is known by its density, the largest double.
    for (const Case c : { Case { 0, true }, Case { 1, false } }) {
        stats = {};
        ASSERT_TRUE(Sequence({ c.item }, layout, nullptr, 0, 100));
        EXPECT_EQ(layout.density == std::numeric_limits<double>::max(), c.pruned) << c.item;
        EXPECT_EQ(stats.pruned, c.pruned ? 1u : 0u);
    }
}

// A copy among many placed ones may need a no-fit polygon for each of them:
// the stop is asked before each is fetched, so that a deadline ends the
// placement on the way, not only between copies.
TEST_F(Placing, AStopWhileGatheringNoFitPolygonsEndsThePlacement)
{
    // Six different sizes, so that the last part needs a separate no-fit polygon against each of
    // the five placed before it.
    for (int k = 0; k < 6; ++k)
        Geometry(5 + k);
    Items({ 0, 1, 2, 3, 4, 5 });
    Container(100, 50);
    Layout layout;
    ASSERT_TRUE(Sequence({ 0, 1, 2, 3, 4 }, layout));
    ASSERT_EQ(layout.placements.size(), 5u);
    Point64 at;
    FullNest::PlacementBuffers buffers;
    // Made after the sequence has run, because Sequence replaces the caches.
    FullNest::NfpCacheLocal& cache = Cache();
    int asked = 0;
    const std::function<bool()> stop = [&] { return ++asked >= 3; };
    EXPECT_FALSE(FullNest::placeItem(
        cache, problem, 0, 5, 0, layout.placements, nullptr, {}, buffers, nullptr, at, nullptr, &stop));
    EXPECT_EQ(asked, 3) << "given up before the third placement's polygon";
    const std::function<bool()> never = [] { return false; };
    // The same call without a stop succeeds, which shows that the failure above came from the stop
    // and not from lack of room.
    EXPECT_TRUE(FullNest::placeItem(
        cache, problem, 0, 5, 0, layout.placements, nullptr, {}, buffers, nullptr, at, nullptr, &never))
        << "there is room for it";
    // In a sequence, the stop that ends a placement ends the sequence too,
    // without the copy taken for one that fits nowhere.
    asked = 0;
    // Six items alone would give only six questions between them, so reaching the ninth needs the
    // ones asked while polygons are gathered.
    EXPECT_FALSE(Sequence({ 0, 1, 2, 3, 4, 5 }, layout, nullptr, 0, 0, [&] { return ++asked >= 9; }));
    EXPECT_LT(layout.placements.size(), 6u);
}

TEST_F(Placing, SheetsOpenAsNeededUpToTheCopies)
{
    // Each square takes a whole sheet but counts for half of it, so a fill of 0.5 can only come
    // from the source area.
    Geometry(100, 5000); // fills a sheet
    Items({ 0, 0, 0 });
    struct Case
    {
        int copies;
        std::size_t sheets;
    };
    // With two copies the third square stays unplaced, without a limit each gets a sheet, and with
    // none nothing is placed. All three runs still return true.
    for (const Case c : { Case { 2, 2 }, Case { -1, 3 }, Case { 0, 0 } }) {
        problem.containers.clear();
        Container(100, 100, c.copies);
        problem.containers[0].area = 10000;
        Layout layout;
        ASSERT_TRUE(problem.placeSequenceOnSheets(
            Cache(), { 0, 1, 2 }, { 0, 0, 0 }, layout, {}, nullptr, nullptr, 0, 0));
        ASSERT_EQ(layout.sheets.size(), c.sheets) << c.copies;
        EXPECT_EQ(layout.placements.size(), c.sheets);
        for (std::size_t s = 0; s < c.sheets; ++s) {
            EXPECT_EQ(layout.sheets[s].copy, static_cast<int>(s));
            EXPECT_EQ(layout.placements[s].sheet, static_cast<int>(s));
            EXPECT_DOUBLE_EQ(layout.sheets[s].area, 5000);
        }
        if (c.sheets > 0) {
            EXPECT_DOUBLE_EQ(layout.fill, 0.5);
            EXPECT_DOUBLE_EQ(layout.last, 0.5);
        }
    }
}

TEST_F(Placing, ASmallPartJoinsTheFirstOpenSheetWithRoomAndSheetsAreReused)
{
    Geometry(100, 10000);
    Geometry(10);
    // The large square fills sheet 0, the small one opens sheet 1 and the next large one opens
    // sheet 2. The last small one passes over the full sheet 0 and joins sheet 1, although sheet 2
    // was opened later.
    Items({ 0, 1, 0, 1 });
    Container(100, 100, -1);
    problem.containers[0].area = 10000;
    Layout parent;
    ASSERT_TRUE(problem.placeSequenceOnSheets(
        Cache(), { 0, 1, 2, 3 }, { 0, 0, 0, 0 }, parent, {}, nullptr, nullptr, 0, 0));
    ASSERT_EQ(parent.sheets.size(), 3u) << "the small part needs a sheet of its own";
    EXPECT_EQ(parent.placements[1].sheet, 1);
    EXPECT_EQ(parent.placements[3].sheet, 1) << "first fit on an open sheet";
    EXPECT_GT(parent.density, -1) << "scored, not pruned";
    EXPECT_LT(parent.density, 1);
    FullNest::EvaluationStats s;
    Layout child;
    // The same sequence as the parent with three positions reused: only the last part is placed
    // again, and it has to find the open sheets as the parent left them to end up in the same
    // spot.
    ASSERT_TRUE(
        problem.placeSequenceOnSheets(Cache(), { 0, 1, 2, 3 }, { 0, 0, 0, 0 }, child, {}, &s, &parent, 3, 0));
    EXPECT_EQ(s.reused, 3u);
    EXPECT_EQ(child.sheets.size(), 3u);
    EXPECT_EQ(Positions(child), Positions(parent));
    EXPECT_DOUBLE_EQ(child.score, parent.score);
}

TEST(ExpandLayout, ClusterMembersAndTheOwnersTransform)
{
    PreparedNest p;
    p.options.scale = 1;
    FullNest::Geometry single, cluster;
    for (const bool mirrored : { false, true }) {
        FullNest::Orientation o;
        o.angle = 90;
        o.mirrored = mirrored;
        single.orientations.push_back(o);
        cluster.orientations.push_back(o);
    }
    cluster.part = -1;
    // The second member is turned by 30 degrees and set off by 10 in x from the cluster's origin.
    cluster.members = { { 0, 0, false, 0, 0 }, { 0, 30, false, 10, 0 } };
    p.geometries = { single, cluster };
    FullNest::NestPart part;
    part.geometryId = 5;
    part.count = 3;
    p.parts = { part };
    // Items 0 and 1 are single copies of the part; item 2 is the cluster, and its last two fields
    // name those items as its members. The results therefore carry copies 0 and 1, not 2.
    p.items = { { 0, 0, 0, -1, -1 }, { 0, 1, 0, -1, -1 }, { 0, 2, 1, 0, 1 } };
    FullNest::PreparedContainer c;
    c.container = 2;
    c.firstCopy = 4;
    p.containers = { c };

    for (const bool mirrored : { false, true }) {
        Layout layout;
        layout.container = 0;
        layout.stage = 1;
        layout.placements = { { 2, 1, mirrored ? 1 : 0, 100, 200, 0, 0 } };
        std::vector<FullNest::ResultPlacement> out;
        p.expandLayout(layout, out);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].copy, 0);
        EXPECT_EQ(out[1].copy, 1);
        EXPECT_NEAR(out[1].x, 100, 1e-9) << mirrored;
        // Turned by 90 degrees, the member's offset (10, 0) becomes (0, 10), giving y = 210.
        // Mirroring flips x before the turn, so (-10, 0) becomes (0, -10) and y = 190. The
        // member's angle changes sign with it: 90 + 30 = 120, or 90 - 30 = 60.
        EXPECT_NEAR(out[1].y, mirrored ? 190 : 210, 1e-9);
        EXPECT_DOUBLE_EQ(out[1].angle, mirrored ? 60 : 120);
        EXPECT_EQ(out[1].mirrored, mirrored);
        EXPECT_EQ(out[1].container, 2);
        EXPECT_EQ(out[1].sheet, 5) << "the stage's copy from the record's first copy";
        EXPECT_EQ(out[1].geometryId, 5u);
    }

    // A de-duplicated copy: its own origin is the owner offset, turned with the
    // placement, and its angle has the owner angle taken back.
    p.parts[0].ownerAngle = 90;
    p.parts[0].ownerOffsetX = 5;
    struct Case
    {
        double angle;
        bool mirrored;
        double x, y, resultAngle;
    };
    // Unturned, the offset (5, 0) moves x from 100 to 105 and the angle is 0 - 90, given as 270.
    // Mirrored, the offset becomes (-5, 0) and the owner angle is added, giving 95 and 90. Turned
    // by 90 degrees, the offset points along y and the angles cancel to 0.
    const Case cases[] = { { 0, false, 105, 0, 270 }, { 0, true, 95, 0, 90 }, { 90, false, 100, 5, 0 } };
    for (const Case& k : cases) {
        std::vector<FullNest::ResultPlacement> out;
        p.addResultPlacement(0, 0, 0, k.angle, k.mirrored, 100, 0, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0].x, k.x, 1e-9) << k.angle << k.mirrored;
        EXPECT_NEAR(out[0].y, k.y, 1e-9) << k.angle << k.mirrored;
        EXPECT_NEAR(out[0].angle, k.resultAngle, 1e-9) << k.angle << k.mirrored;
    }
}

TEST(CommonPrefix, ItemsAndOrientationsMustBothAgree)
{
    using FullNest::FullNestEngine;
    const auto of = [](std::vector<int> order, std::vector<int> o) {
        FullNestEngine::Individual i;
        i.order = std::move(order);
        i.orientations = std::move(o);
        return i;
    };
    // Equal items with a different first orientation share nothing. Further down, a shorter
    // sequence ends the count at its own length, and an empty one gives 0.
    EXPECT_EQ(FullNest::CommonPrefix(of({ 1, 2, 3 }, { 0, 0, 0 }), of({ 1, 2, 3 }, { 1, 0, 0 })), 0);
    EXPECT_EQ(FullNest::CommonPrefix(of({ 1, 2, 3 }, { 0, 0, 0 }), of({ 1, 2, 4 }, { 0, 0, 0 })), 2);
    EXPECT_EQ(FullNest::CommonPrefix(of({ 1, 2, 3 }, { 0, 0, 0 }), of({ 1, 2 }, { 0, 0 })), 2);
    EXPECT_EQ(FullNest::CommonPrefix(of({}, {}), of({ 1 }, { 0 })), 0);
}
