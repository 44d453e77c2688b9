/*
 * Checks how copies of parts are joined in pairs that nest as one item, and how such a pair is
 * scored. The Clustering fixture collects parts and sheets in a session; Cluster then prepares the
 * problem, builds the cache from it and runs the pairing, so everything has to be added before
 * that call. The tests read the result from the geometries and items appended behind the single
 * ones. The PairScore tests do without a session and fill a PreparedNest by hand, which gives them
 * control over orientations, levels and the candidate budget.
 */
#include "NestingTestRings.h"

#include "nesting/ContourHelpers.h"
#include "nesting/FullNestSession.h"
#include "nesting/NfpCache.h"
#include "nesting/PairScore.h"
#include "nesting/PrepareProblem.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <set>
#include <tuple>

using FullNest::Contours;
using FullNest::Path64;
using FullNest::PreparedNest;
using testrings::Rect;

namespace {

constexpr std::int64_t U = 100000; // one grid unit, 10 mm

Path64 Grid(std::initializer_list<std::pair<int, int>> points)
{
    Path64 ring;
    for (const auto& [x, y] : points)
        ring.emplace_back(x * U, y * U);
    return ring;
}

// Three unit squares: two L copies interlock into a 2 x 3 rectangle.
Contours L()
{
    return { { Grid({ { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } }), {} } };
}
// A 3 x 3 square with a notch a little wider than one unit in the middle of its
// bottom side, and a unit square that fits it: only the two together gain.
Contours Notched()
{
    return { { { { 0, 0 }, { 90000, 0 }, { 90000, U }, { 210000, U }, { 210000, 0 }, { 3 * U, 0 },
                   { 3 * U, 3 * U }, { 0, 3 * U } },
        {} } };
}
Contours Unit()
{
    return { { Grid({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }), {} } };
}

// Members are public to the tests through protected access. A test may run Cluster more than once
// if it resets the session in between, because the prepared problem and the cache are made anew
// from it.
class Clustering : public ::testing::Test
{
protected:
    Clustering()
    {
        // Neither simplification nor slot closing may alter the rings, since the tests compare
        // areas and extents with the shapes as drawn.
        options.simplify = 0;
        options.closeSlots = false;
        // Twenty seconds, so that the clock does not decide which pairs are found; the test for a
        // spent budget sets 0 itself.
        options.clusterTimeBudgetMs = 20000;
    }
    void Part(Contours contours, int count, double step = 90)
    {
        FullNest::NestPart p;
        // The id is the part's index at the time it is added and the geometry id is one more, so
        // both start again once the session's parts are cleared.
        p.id = static_cast<int>(session.parts.size());
        p.geometryId = static_cast<FullNest::GeometryId>(p.id + 1);
        p.contours = std::move(contours);
        p.count = count;
        p.rotationStep = step;
        session.parts.push_back(std::move(p));
    }
    // The side may be a fraction of a unit: 2.5 gives a square of 250000.
    void Sheet(double units)
    {
        FullNest::Container c;
        c.contours = { { Rect(0, 0, std::llround(units * U), std::llround(units * U)), {} } };
        c.copies = 1;
        session.containers.push_back(c);
    }
    int Cluster()
    {
        QString error;
        // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function
        // returning void.
        EXPECT_TRUE(FullNest::PrepareProblem(session, options, prepared, &error)) << error.toStdString();
        cache = std::make_unique<FullNest::NfpCache>(prepared);
        return prepared.clusterParts(*cache);
    }
    std::vector<std::pair<int, int>> ClusterItems() const
    {
        std::vector<std::pair<int, int>> out;
        // Items up to singleItemCount are single copies and those behind it are clusters, whose
        // members are indices of single items. Without clusters the list is empty.
        for (std::size_t i = static_cast<std::size_t>(prepared.singleItemCount); i < prepared.items.size();
             ++i)
            out.emplace_back(prepared.items[i].memberA, prepared.items[i].memberB);
        return out;
    }

    FullNestSession session;
    FullNest::EngineOptions options;
    PreparedNest prepared;
    // Made from `prepared` and declared after it, so it is destroyed first.
    std::unique_ptr<FullNest::NfpCache> cache;
};

} // namespace

TEST_F(Clustering, CopiesOfOnePartPairOffFromTheLast)
{
    Part(L(), 5);
    Sheet(20);
    // Five copies are items 0 to 4; taken from the end they make the pairs 4, 3 and 2, 1.
    EXPECT_EQ(Cluster(), 2);
    ASSERT_EQ(prepared.geometries.size(), 2u);
    const FullNest::Geometry& c = prepared.geometries[1];
    EXPECT_EQ(c.part, -1);
    EXPECT_EQ(c.ownerPart, -2);
    ASSERT_EQ(c.members.size(), 2u);
    EXPECT_DOUBLE_EQ(c.sourceArea, 2 * prepared.geometries[0].sourceArea);
    EXPECT_NEAR(c.area, 6.0 * U * U, 1.0) << "the two interlock into a rectangle";
    // Width plus height is 2 + 3 = 5 units whether the rectangle lies or stands, so the test does
    // not depend on the turn chosen.
    EXPECT_EQ(FullNest::ContoursBox(c.contours).right - FullNest::ContoursBox(c.contours).left
            + FullNest::ContoursBox(c.contours).bottom - FullNest::ContoursBox(c.contours).top,
        5 * U);
    EXPECT_FALSE(c.orientations.empty());
    EXPECT_EQ(ClusterItems(), (std::vector<std::pair<int, int>> { { 4, 3 }, { 2, 1 } }))
        << "item 0 stays single";
    EXPECT_EQ(prepared.singleItemCount, 5);
    EXPECT_FALSE(cache->convexPieces(1).empty()) << "the cluster gets its members' pieces";
}

TEST_F(Clustering, OnlyPairsThatGainAreMadeAndTheirCopiesRunOut)
{
    Part(Notched(), 3);
    Part(Unit(), 5);
    Sheet(20);
    // Items 0 to 2 are the notched squares and 3 to 7 the unit squares. Each pair takes the last
    // free copy of both, until the notched ones run out and the unit squares 3 and 4 stay single.
    EXPECT_EQ(Cluster(), 3);
    ASSERT_EQ(prepared.geometries.size(), 3u) << "one cluster geometry: notched and unit";
    EXPECT_EQ(prepared.geometries[2].members[0].geometry, 0);
    EXPECT_EQ(prepared.geometries[2].members[1].geometry, 1);
    // The notched square has 9 - 1.2 = 7.8 units of area, its notch being 1.2 wide and 1 deep, and
    // the unit square adds 1.
    EXPECT_NEAR(prepared.geometries[2].area, 8.8 * U * U, 1.0) << "the unit square in the notch";
    EXPECT_EQ(ClusterItems(), (std::vector<std::pair<int, int>> { { 2, 7 }, { 1, 6 }, { 0, 5 } }));
}

TEST_F(Clustering, NothingPairsWhenItCannot)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, double>> parts; // copies, rotation step (L shapes)
        double sheet;
        bool clustering;
        int budgetMs;
    };
    // Each row takes away one condition for pairing. On the sheet of 2.5 units a single L of 2 x 2
    // still fits, but the 2 x 3 rectangle of the pair does not.
    const Case cases[] = {
        { "clustering off", { { 5, 90 } }, 20, false, 20000 },
        { "a single copy", { { 1, 90 } }, 20, true, 20000 },
        { "different rotation steps", { { 1, 90 }, { 1, 45 } }, 20, true, 20000 },
        { "the pair fits no sheet", { { 2, 90 } }, 2.5, true, 20000 },
        { "no time", { { 5, 90 } }, 20, true, 0 },
    };
    for (const Case& c : cases) {
        // The rows share one fixture, so parts and sheets of the row before have to go first.
        session.parts.clear();
        session.containers.clear();
        for (const auto& [copies, step] : c.parts)
            Part(L(), copies, step);
        Sheet(c.sheet);
        options.clustering = c.clustering;
        options.clusterTimeBudgetMs = c.budgetMs;
        EXPECT_EQ(Cluster(), 0) << c.what;
        // One geometry for each part and none for a cluster: a pair that is rejected must leave
        // nothing behind.
        EXPECT_EQ(prepared.geometries.size(), c.parts.size()) << c.what;
        EXPECT_EQ(static_cast<int>(prepared.items.size()), prepared.singleItemCount) << c.what;
    }
}

TEST(PairScore, TwoEqualRectanglesTouchOnlyAtTheirCorners)
{
    // With a single orientation each, the no-fit polygon's vertices put B at A's
    // corners: the joint hull is three rectangles' worth.
    PreparedNest p;
    for (int k = 0; k < 2; ++k) {
        FullNest::Geometry g;
        g.part = k;
        g.contours = { { Rect(0, 0, 4 * U, 2 * U), {} } };
        g.area = 8.0 * U * U;
        FullNest::Orientation o;
        o.contours = g.contours;
        o.box = FullNest::ContoursBox(o.contours);
        g.orientations.push_back(o);
        // Called once the orientation is in place; the next test calls it again after replacing
        // the orientations.
        g.BuildLevels();
        p.geometries.push_back(g);
        p.parts.emplace_back();
    }
    FullNest::NfpCache cache(p);
    const std::vector<FullNest::ClusterInfo> info = FullNest::MakeClusterInfo(p);
    FullNest::PairScore s;
    // A deadline that is not reached, against the 0 at the end, which has passed before the
    // scoring starts.
    const std::int64_t later = std::numeric_limits<std::int64_t>::max();
    ASSERT_TRUE(FullNest::scorePair(p, cache, info, 0, 1, false, later, s));
    // Corner to corner the pair spans 8 x 4 = 32 units, less two triangles of 4 each, so the hull
    // has 24. The parts fill 16 of it, or 2/3. Each rectangle alone fills its hull completely,
    // hence the gain of 2/3 - 1.
    EXPECT_NEAR(s.efficiency, 2.0 / 3, 1e-9);
    EXPECT_NEAR(s.gain, -1.0 / 3, 1e-9);
    // Absolute values, since B may end up at any of A's four corners with the same hull.
    EXPECT_EQ(std::llabs(s.x), 4 * U);
    EXPECT_EQ(std::llabs(s.y), 2 * U);
    EXPECT_FALSE(FullNest::scorePair(p, cache, info, 0, 1, false, 0, s)) << "the deadline has passed";
}

TEST(PairScore, CandidatesFromTheLevelWithinTheBudgetAndAlongTheEdges)
{
    PreparedNest p;
    FullNest::Geometry a;
    a.part = 0;
    a.contours = { { Rect(0, 0, 4 * U, U), {} } };
    FullNest::Orientation o;
    o.contours = a.contours;
    a.orientations.push_back(o);
    a.BuildLevels();
    // The copy brings along the levels built for A's single orientation, so B has to build its own
    // after its orientations are replaced.
    FullNest::Geometry b = a;
    b.part = 1;
    b.orientations.clear();
    // Level 0: 359.995 and 0.003 (one orientation, unmirrored), 90 mirrored; level 1
    // adds 30 more.
    for (const auto& [angle, mirrored, level] :
        { std::tuple { 359.995, false, 0 }, { 0.003, false, 0 }, { 0.003, true, 0 }, { 90.0, true, 0 } }) {
        FullNest::Orientation q;
        q.angle = angle;
        q.mirrored = mirrored;
        q.level = level;
        b.orientations.push_back(q);
    }
    for (int k = 0; k < 30; ++k) {
        FullNest::Orientation q;
        q.angle = 1 + k;
        q.level = 1;
        b.orientations.push_back(q);
    }
    b.BuildLevels();
    p.geometries = { a, b };
    p.parts.resize(2);
    const std::vector<FullNest::ClusterInfo> info = FullNest::MakeClusterInfo(p);

    p.options.tuningCount = 24; // level 1 holds 34: too many
    using C = std::vector<std::pair<double, bool>>;
    // 359.995 and 0.003 are only 0.008 degrees apart across the full turn and count as one, the
    // first being kept. The mirrored 0.003 is a different placement and stays.
    EXPECT_EQ(FullNest::PairCandidates(p, info, 0, 1, false),
        (C { { 359.995, false }, { 0.003, true }, { 90, true } }));
    // Now the 34 orientations of level 1 fit the budget: the 30 added ones join the three left of
    // level 0.
    p.options.tuningCount = 40;
    EXPECT_EQ(FullNest::PairCandidates(p, info, 0, 1, false).size(), 3u + 30u);

    // Edges: both have edges at 0, 90, 180 and -90; laid against each other B turns
    // by quarter turns, mirrored ones only when B may be.
    p.options.tuningCount = 24;
    // Sets, because the order in which the edges supply their angles is not part of what is
    // checked.
    const auto split = [](const C& candidates) {
        std::set<double> plain, mirrored;
        for (const auto& [angle, m] : candidates)
            (m ? mirrored : plain).insert(angle);
        return std::pair { plain, mirrored };
    };
    // The edges give turns of 0, 90, 180 and 270. The 0 merges with 359.995, and the mirrored
    // angles remain the two that came from the level.
    auto [plain, mirrored] = split(FullNest::PairCandidates(p, info, 0, 1, true));
    EXPECT_EQ(plain, (std::set<double> { 359.995, 90, 180, 270 }));
    EXPECT_EQ(mirrored, (std::set<double> { 0.003, 90 }));
    p.parts[1].mirrorAllowed = true;
    // With mirroring allowed the edges add 180 and 270 to the mirrored angles too; their 0 and 90
    // are there already.
    std::tie(plain, mirrored) = split(FullNest::PairCandidates(p, info, 0, 1, true));
    EXPECT_EQ(plain, (std::set<double> { 359.995, 90, 180, 270 }));
    EXPECT_EQ(mirrored, (std::set<double> { 0.003, 90, 180, 270 }));
}

TEST(PairScore, EdgeDirectionsAndHullArea)
{
    const Contours bar { { Rect(0, 0, 40, 10), { testrings::Reversed(Rect(5, 2, 35, 8)) } } };
    const std::vector<double> d = FullNest::EdgeDirections(bar);
    ASSERT_EQ(d.size(), 4u) << "holes add nothing";
    // The two edges of length 40 come before the two of length 10. Edges of equal length may come
    // in either order, so each pair is compared as a set.
    EXPECT_EQ(std::set<double>(d.begin(), d.begin() + 2), (std::set<double> { 0, 180 }));
    EXPECT_EQ(std::set<double>(d.begin() + 2, d.end()), (std::set<double> { 90, -90 }));
    // Moved by (10, 0) the squares form a 20 x 10 rectangle; moved by (10, 10) they span 20 x 20,
    // less two corner triangles of 50 each.
    EXPECT_DOUBLE_EQ(FullNest::PairHullArea(Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), 10, 0), 200);
    EXPECT_DOUBLE_EQ(FullNest::PairHullArea(Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), 10, 10), 300);
    // Mirroring alone would make the ring clockwise, so its order has to be reversed as well.
    const Path64 turned = FullNest::TurnedRing(Rect(0, 0, 10, 20), 90, true);
    EXPECT_GT(ClipperLib::Area(turned), 0) << "still counter-clockwise";
}
