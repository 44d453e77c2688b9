#include "geometry/MedialWalker.h"
#include "geometry/MedialBuild.h"

#include "MedialTestPaths.h"

#include "core/GeometryMeasures.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace medialtest;

namespace {

const voro::Quantization kExact { 0, 1.0 / 1024, 30, 1e-9 };

using Loop = std::vector<DPoint2>;

MedialSourcePath pathOf(const Loop& loop)
{
    MedialSourcePath path;
    for (const DPoint2& c : loop)
        path.verts.append({ c, P(1.0, 0.0), P(1.0, 0.0) });
    const int n = path.verts.size();
    for (int i = 0; i < n; ++i)
        path.prims.append({ 0, i, (i + 1) % n });
    return path;
}

// An outline with its islands, the built axis and a walker on it.
struct Region
{
    explicit Region(std::vector<Loop> loops_)
        : loops(std::move(loops_))
    {
        std::vector<MedialSourcePath> paths;
        for (const Loop& l : loops)
            paths.push_back(pathOf(l));
        QList<const MedialSourcePath*> islands;
        for (size_t i = 1; i < paths.size(); ++i)
            islands.append(&paths[i]);
        axis = buildMedialAxis(&paths[0], islands, kExact, 0.03, nullptr);
        walker.Attach(&axis);
    }
    double boundaryDistance(const DPoint2& p) const
    {
        double best = 1e30;
        for (const Loop& l : loops)
            for (size_t i = 0; i < l.size(); ++i)
                best = std::min(best, PointSegmentDistance(p, l[i], l[(i + 1) % l.size()]));
        return best;
    }
    std::vector<Loop> loops;
    MedialAxis axis;
    MedialWalker walker;
};

Loop rectLoop(double x0, double y0, double x1, double y1)
{
    return { P(x0, y0), P(x1, y0), P(x1, y1), P(x0, y1) };
}

bool closed(const MedialWalker::ISLAND& island)
{
    return island.points.size() > 2 && island.points.first().x == island.points.last().x
        && island.points.first().y == island.points.last().y;
}

double minDistance(const Region& r, const MedialWalker::ISLAND& island)
{
    double m = 1e30;
    for (const DPoint2& p : island.points)
        m = std::min(m, r.boundaryDistance(p));
    return m;
}

// A hand-made axis of one edge between two vertices, with its two steps.
struct OneEdge
{
    OneEdge(int kind, DPoint2 p0, double r0, DPoint2 p1, double r1)
    {
        axis.vertices.append({ p0, r0, { 0 }, {}, 0 });
        axis.vertices.append({ p1, r1, { 0 }, {}, 0 });
        MedialEdge e;
        e.vertex0 = 0;
        e.vertex1 = 1;
        e.kind = kind;
        e.siteA = 0;
        e.siteB = 1;
        axis.edges.append(e);
        MedialStep fwd;
        fwd.edge = 0;
        fwd.from = 0;
        fwd.to = 1;
        fwd.twin = 1;
        fwd.next = 1;
        MedialStep bwd = fwd;
        bwd.from = 1;
        bwd.to = 0;
        bwd.twin = 0;
        bwd.next = 0;
        axis.steps = { fwd, bwd };
        axis.loopStarts = { 0 };
        walker.Attach(&axis);
    }
    MedialAxis axis;
    MedialWalker walker;
};

} // namespace

TEST(MedialStepGeometry, StraightStepLevels)
{
    struct Case
    {
        double r0, r1, level, parameter;
        int crossings;
        bool rising;
    };
    const Case cases[] = {
        { 2.0, 2.0, 1.0, -1.0, 0, false }, // equal radii: no level anywhere
        { 0.0, 2.0, 1.0, 0.5, 1, true },
        { 4.0, 0.0, 1.0, 0.75, 1, false },
        { 0.0, 2.0, 3.0, -1.0, 0, false },
    };
    for (const Case& c : cases) {
        OneEdge g(1, P(0, 0), c.r0, P(10, 0), c.r1);
        EXPECT_NEAR(MedialStep::LevelParameter(g.axis, 0, c.level), c.parameter, 1e-12)
            << c.r0 << " " << c.r1;
        MedialWalker::LevelCrossing found[4];
        ASSERT_EQ(g.walker.LevelCrossings(0, c.level, found), c.crossings);
        if (c.crossings) {
            EXPECT_EQ(found[0].rising, c.rising);
            EXPECT_NEAR(found[0].point.x, 10.0 * c.parameter, 1e-9);
        }
    }
    OneEdge flat(1, P(0, 0), 2.0, P(10, 4), 2.0);
    DPoint2 mid;
    EXPECT_TRUE(flat.walker.LinearLevelPoint(0, 1.0, mid));
    EXPECT_NEAR(mid.x, 5.0, 1e-12);
    EXPECT_NEAR(mid.y, 2.0, 1e-12);
    // The reverse step runs from the other end.
    EXPECT_NEAR(MedialStep::PointAt(flat.axis, 1, 0.25).x, 7.5, 1e-12);
}

TEST(MedialStepGeometry, BisectionStopsAfterFortyEvaluations)
{
    // The level lies above the whole step, so no evaluation ever meets it and
    // every halving moves the low end up.
    OneEdge g(1, P(0, 0), 0.0, P(10, 0), 1.0);
    EXPECT_EQ(MedialStep::BisectLevel(g.axis, 0, 5.0, 0.0, 1.0), 1.0 - std::ldexp(1.0, -40));
    EXPECT_EQ(MedialStep::BisectLevel(g.axis, 0, 0.0, 0.0, 1.0), 0.0);
}

TEST(MedialStepGeometry, ParabolicStepReportsBothCrossingsAroundADip)
{
    // Focus (5, 2) over the directrix y = 0: the radius is 1 at the apex x = 5
    // and about 7.25 at both ends x = 0 and x = 10.
    OneEdge g(3, P(0, 7.25), 7.25, P(10, 7.25), 7.25);
    MedialEdge& e = g.axis.edges[0];
    e.focus = P(5, 2);
    e.lineP0 = P(0, 0);
    e.lineP1 = P(10, 0);
    e.t0 = 0.0;
    e.t1 = 1.0;
    g.axis.segments = { { P(5, 2), P(5, 2) }, { P(0, 0), P(10, 0) } };
    const double level = 2.0; // y = 2 on the parabola: x = 5 -+ 2
    const double first = MedialStep::LevelParameter(g.axis, 0, level);
    EXPECT_NEAR(first, 0.3, 1e-6);
    MedialWalker::LevelCrossing found[4];
    ASSERT_EQ(g.walker.LevelCrossings(0, level, found), 2);
    EXPECT_NEAR(found[0].t, 0.3, 1e-6);
    EXPECT_FALSE(found[0].rising);
    EXPECT_NEAR(found[1].t, 0.7, 1e-6);
    EXPECT_TRUE(found[1].rising);
    EXPECT_NEAR(found[1].point.x, 7.0, 1e-5);
    EXPECT_NEAR(found[1].point.y, 2.0, 1e-5);
    // Against the edge the crossings come in the other order of the edge parameter.
    ASSERT_EQ(g.walker.LevelCrossings(1, level, found), 2);
    EXPECT_NEAR(found[0].point.x, 7.0, 1e-5);
    // Walking with a limit the dip is not carved above the limit.
    QList<MedialWalker::ISLAND> islands;
    bool capped = false;
    g.walker.BuildVCarve(level, 0.05, islands, capped);
    EXPECT_TRUE(capped);
    ASSERT_EQ(islands.size(), 1);
    for (float v : islands[0].values)
        EXPECT_LE(v, float(level) + 1e-5f);
}

TEST(MedialStepGeometry, PointPointStepCrossesTwice)
{
    // Both sites are the point (5, 0); the step runs along y = 3 from x = 0 to 10.
    OneEdge g(2, P(0, 3), std::hypot(5.0, 3.0), P(10, 3), std::hypot(5.0, 3.0));
    g.axis.segments = { { P(5, 0), P(5, 0) }, { P(5, 0), P(5, 0) } };
    MedialWalker::LevelCrossing found[4];
    ASSERT_EQ(g.walker.LevelCrossings(0, 5.0, found), 2);
    EXPECT_NEAR(found[0].t, 0.1, 1e-9);
    EXPECT_FALSE(found[0].rising);
    EXPECT_NEAR(found[1].t, 0.9, 1e-9);
    EXPECT_TRUE(found[1].rising);
    EXPECT_NEAR(MedialStep::RadiusAt(g.axis, 0, 0.5), 3.0, 1e-12);
}

TEST(MedialStepGeometry, SamplersAndPulls)
{
    const BoundarySegment point { P(5, 0), P(5, 0) };
    MedialSampleBuffer buffer;
    // The radius along y = 1 is strictly convex, so no span ever looks linear.
    samplePointPointSpan(
        point, P(0, 1), P(10, 1), std::sqrt(26.0), std::sqrt(26.0), 0.0, 1.0, 1e-12, buffer, 0);
    EXPECT_EQ(buffer.points.size(), 127);
    EXPECT_EQ(buffer.radii.size(), 127);
    for (qsizetype i = 1; i < buffer.parameters.size(); ++i)
        EXPECT_LT(buffer.parameters[i - 1], buffer.parameters[i]);

    OneEdge g(1, P(0, 0), 0.0, P(10, 0), 0.0);
    EXPECT_EQ(g.walker.PullToRadius(0, P(3, 4), 5e-11, 2.0).x, 3.0);
    EXPECT_EQ(g.walker.PullToRadius(0, P(3, 4), 5e-11, 2.0).y, 4.0);
}

TEST(MedialWalker, AttachResetsStamps)
{
    Region r({ rectLoop(0, 0, 20, 10) });
    r.walker.MaxRadius(nullptr);
    r.walker.MaxRadius(nullptr);
    EXPECT_EQ(r.walker.stamp, 3);
    r.walker.walkedEdges.insert(0);
    r.walker.Attach(&r.axis);
    EXPECT_EQ(r.walker.stamp, 1);
    EXPECT_TRUE(r.walker.walkedEdges.isEmpty());
    for (const MedialStep& s : r.axis.steps)
        EXPECT_EQ(s.visits, 0);
}

TEST(MedialWalker, MaxRadiusAndLoopTrace)
{
    Region r({ rectLoop(0, 0, 20, 10) });
    DPoint2 centre(-1, -1);
    EXPECT_NEAR(r.walker.MaxRadius(&centre), 5.0, 1e-9);
    EXPECT_NEAR(centre.y, 5.0, 1e-9);
    EXPECT_NEAR(r.walker.MaxRadius(nullptr), 5.0, 1e-9);
    MedialWalker detached;
    EXPECT_EQ(detached.MaxRadius(&centre), 0.0);

    QList<MedialWalker::ISLAND> loops;
    r.walker.TraceLoops(0.1, loops);
    ASSERT_EQ(loops.size(), 1);
    const MedialWalker::ISLAND& loop = loops[0];
    EXPECT_TRUE(closed(loop));
    ASSERT_EQ(loop.values.size(), loop.points.size());
    for (qsizetype i = 0; i < loop.points.size(); ++i)
        EXPECT_NEAR(loop.values[i], r.boundaryDistance(loop.points[i]), 1e-5);

    QList<MedialWalker::ISLAND> tagged;
    QList<QList<int>> edges;
    r.walker.TraceLoopsWithEdges(5.0, tagged, edges);
    ASSERT_EQ(tagged.size(), 1);
    ASSERT_EQ(edges.size(), 1);
    EXPECT_EQ(edges[0].size(), tagged[0].points.size());
}

TEST(MedialWalker, OffsetLoopsKeepTheirDistance)
{
    struct Case
    {
        const char* name;
        std::vector<Loop> loops;
        double level;
        int islands;
    };
    const Case cases[] = {
        { "rectangle", { rectLoop(0, 0, 20, 10) }, 2.0, 1 },
        { "L with a reflex corner", { { P(0, 0), P(20, 0), P(20, 10), P(10, 10), P(10, 20), P(0, 20) } }, 2.0,
            1 },
        { "frame", { rectLoop(0, 0, 30, 30), { P(10, 10), P(10, 20), P(20, 20), P(20, 10) } }, 3.0, 2 },
        { "two rooms and a narrow passage",
            { { P(0, 0), P(10, 0), P(10, 4), P(14, 4), P(14, 0), P(24, 0), P(24, 10), P(14, 10), P(14, 6),
                P(10, 6), P(10, 10), P(0, 10) } },
            2.0, 2 },
        { "level above the clearance", { rectLoop(0, 0, 20, 10) }, 6.0, 0 },
    };
    for (const Case& c : cases) {
        Region r(c.loops);
        QList<MedialWalker::ISLAND> islands;
        r.walker.WalkOffsetLoops(c.level, 0.02, islands);
        ASSERT_EQ(islands.size(), c.islands) << c.name;
        for (const MedialWalker::ISLAND& island : islands) {
            EXPECT_TRUE(closed(island)) << c.name;
            EXPECT_TRUE(island.values.isEmpty());
            for (const DPoint2& p : island.points)
                EXPECT_NEAR(r.boundaryDistance(p), c.level, 0.021) << c.name << " " << p.x << "," << p.y;
        }
    }
}

TEST(MedialWalker, RectangleOffsetHasCornersOnTheBisectors)
{
    Region r({ rectLoop(0, 0, 20, 10) });
    QList<MedialWalker::ISLAND> islands;
    r.walker.WalkOffsetLoops(2.0, 0.02, islands);
    ASSERT_EQ(islands.size(), 1);
    const QList<DPoint2>& pts = islands[0].points;
    EXPECT_EQ(pts.size(), 5);
    for (const DPoint2& corner : { P(2, 2), P(18, 2), P(18, 8), P(2, 8) }) {
        bool found = false;
        for (const DPoint2& p : pts)
            found = found || (std::abs(p.x - corner.x) < 1e-6 && std::abs(p.y - corner.y) < 1e-6);
        EXPECT_TRUE(found) << corner.x << "," << corner.y;
    }
}

TEST(MedialWalker, ReflexCornerArcFollowsTheSagittaRule)
{
    const Loop ell { P(0, 0), P(20, 0), P(20, 10), P(10, 10), P(10, 20), P(0, 20) };
    // The corner's quarter turn lies on two steps (the edge is split where its
    // clearance is least), each an eighth turn with its own chord count
    // ceil((pi / 4) / (2 acos(a / (a + tol)))), or one chord when a <= tol.
    // The chords touch the arc from outside: their corners stand off it by at
    // most the tolerance, and the point between the two steps lies on it.
    struct Case
    {
        double level;
        double tolerance;
        int chordsPerStep;
    };
    for (const Case& c : { Case { 2.0, 0.02, 3 }, Case { 2.0, 0.1, 2 }, Case { 0.05, 0.1, 1 } }) {
        Region r({ ell });
        QList<MedialWalker::ISLAND> islands;
        r.walker.WalkOffsetLevel(c.level, c.tolerance, islands, -1.0, 0.0);
        ASSERT_EQ(islands.size(), 1);
        int onArc = 0, off = 0;
        for (const DPoint2& p : islands[0].points) {
            const double d = std::hypot(p.x - 10.0, p.y - 10.0);
            // Strictly around the corner, not on the straight runs beside it
            // nor on the far side of the loop.
            if (!(p.x < 10.0 - 1e-6 && p.y < 10.0 - 1e-6) || d > 2.0 * c.level + c.tolerance) continue;
            EXPECT_GE(d, c.level - 1e-9);
            EXPECT_LE(d, c.level + c.tolerance + 1e-9);
            if (std::abs(d - c.level) < 1e-6)
                ++onArc;
            else
                ++off;
        }
        EXPECT_EQ(off, 2 * c.chordsPerStep) << c.level << " " << c.tolerance;
        EXPECT_EQ(onArc, 1) << c.level << " " << c.tolerance;
    }
}

TEST(MedialWalker, ExcursionsReachWhatThePassesLeave)
{
    // With a stepover of 3 and a clearing of 1 the loop at level 3 runs
    // towards each corner down the bisector to 0.99 short of the level 1.
    Region wide({ rectLoop(0, 0, 40, 10) });
    QList<MedialWalker::ISLAND> plain, excursions;
    wide.walker.WalkOffsetLevel(3.0, 0.02, plain, -1.0, 0.0);
    wide.walker.WalkOffsetLevel(3.0, 0.02, excursions, 1.0, 1.0);
    ASSERT_EQ(plain.size(), 1);
    ASSERT_EQ(excursions.size(), 1);
    EXPECT_NEAR(minDistance(wide, plain[0]), 3.0, 1e-6);
    EXPECT_NEAR(minDistance(wide, excursions[0]), 1.0 + 0.99 / std::sqrt(2.0), 1e-4);
    // Every excursion returns to its turn-back point: the loop stays closed.
    EXPECT_TRUE(closed(excursions[0]));

    // A branch shorter than 0.99 of the clearing gets no excursion.
    QList<MedialWalker::ISLAND> shortBranch;
    wide.walker.WalkOffsetLevel(3.0, 0.02, shortBranch, 2.5, 5.0);
    ASSERT_EQ(shortBranch.size(), 1);
    EXPECT_NEAR(minDistance(wide, shortBranch[0]), 3.0, 1e-6);
}

TEST(MedialWalker, ExcursionCoversANarrowSlotOnce)
{
    // A room with a slot 3 wide (clearance 1.5) going up from its top side.
    Region r({ { P(0, 0), P(20, 0), P(20, 10), P(12, 10), P(12, 20), P(9, 20), P(9, 10), P(0, 10) } });
    auto intoSlot = [](const MedialWalker::ISLAND& island) {
        for (const DPoint2& p : island.points)
            if (p.y > 12.0) return true;
        return false;
    };
    QList<MedialWalker::ISLAND> first;
    r.walker.WalkOffsetLevel(3.0, 0.02, first, 1.0, 1.0);
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(intoSlot(first[0]));
    for (const DPoint2& p : first[0].points)
        EXPECT_GE(r.boundaryDistance(p), 1.0 - 1e-6);
    EXPECT_FALSE(r.walker.walkedEdges.isEmpty());
    // The slot's edges are covered now; a later level does not go in again.
    QList<MedialWalker::ISLAND> again;
    r.walker.WalkOffsetLevel(3.0, 0.02, again, 1.0, 1.0);
    ASSERT_EQ(again.size(), 1);
    EXPECT_FALSE(intoSlot(again[0]));
}

TEST(MedialWalker, VCarveOfARectangle)
{
    Region r({ rectLoop(0, 0, 20, 10) });
    QList<MedialWalker::ISLAND> islands;
    bool capped = true;
    r.walker.BuildVCarve(0.0, 0.05, islands, capped);
    EXPECT_FALSE(capped);
    ASSERT_EQ(islands.size(), 1);
    const MedialWalker::ISLAND& v = islands[0];
    EXPECT_TRUE(closed(v));
    ASSERT_EQ(v.values.size(), v.points.size());
    int corners = 0;
    float top = 0.0f;
    for (qsizetype i = 0; i < v.points.size(); ++i) {
        EXPECT_NEAR(v.values[i], r.boundaryDistance(v.points[i]), 1e-5);
        if (v.values[i] == 0.0f) ++corners;
        top = std::max(top, v.values[i]);
    }
    EXPECT_EQ(corners, 5); // four corners, the first repeated at the end
    EXPECT_FLOAT_EQ(top, 5.0f);

    QList<MedialWalker::ISLAND> limited;
    r.walker.BuildVCarve(3.0, 0.05, limited, capped);
    EXPECT_TRUE(capped);
    ASSERT_EQ(limited.size(), 1);
    int atLimit = 0;
    for (qsizetype i = 0; i < limited[0].points.size(); ++i) {
        const float value = limited[0].values[i];
        EXPECT_LE(value, 3.0f);
        // Every point carries its own clearance: the limit where it was pulled.
        EXPECT_NEAR(value, r.boundaryDistance(limited[0].points[i]), 1e-5);
        if (value == 3.0f) ++atLimit;
    }
    EXPECT_GE(atLimit, 4);
}

TEST(MedialWalker, SimplifyKeepsTheTips)
{
    MedialWalker::ISLAND line;
    line.points = { P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(2, 0), P(1, 0.001), P(0, 0) };
    line.Simplify(0.01);
    EXPECT_EQ(line.points, (QList<DPoint2> { P(0, 0), P(3, 0), P(0, 0) }));

    MedialWalker::ISLAND valued;
    valued.points = { P(0, 0), P(1, 0), P(2, 0) };
    valued.values = { 0.0f, 1.0f, 0.0f }; // straight, but the depth bends
    valued.SimplifyWithValues(0.01);
    EXPECT_EQ(valued.points.size(), 3);

    MedialWalker::ISLAND pair;
    pair.points = { P(0, 0), P(0, 0.001) };
    pair.Simplify(1.0);
    EXPECT_EQ(pair.points.size(), 2);
}

TEST(MedialWalker, OrderIslandsFromThePosition)
{
    MedialWalker walker;
    auto square = [](double x) {
        MedialWalker::ISLAND i;
        i.points = { P(x, 0), P(x + 1, 0), P(x + 1, 1), P(x, 1), P(x, 0) };
        i.values = { 0, 1, 2, 3, 0 };
        return i;
    };
    QList<MedialWalker::ISLAND> one { square(0) };
    DPoint2 pos(50, 50);
    orderIslands(walker, pos, one);
    EXPECT_EQ(pos.x, 50.0);
    EXPECT_EQ(one[0].points.first(), P(0, 0));

    QList<MedialWalker::ISLAND> many { square(0), square(10), square(20) };
    pos = P(21.2, 0.9);
    orderIslands(walker, pos, many);
    // The nearest island comes first, rotated to start at its nearest point and closed again.
    EXPECT_EQ(many[0].points, (QList<DPoint2> { P(21, 1), P(20, 1), P(20, 0), P(21, 0), P(21, 1) }));
    EXPECT_EQ(many[0].values, (QList<float> { 2, 3, 0, 1, 2 }));
    EXPECT_EQ(many[1].points.first(), P(11, 1));
    // The last island keeps its place and its start.
    EXPECT_EQ(many[2].points.first(), P(0, 0));
    EXPECT_EQ(pos, P(11, 1));
}

TEST(MedialWalker, CenterPathLevels)
{
    OneEdge g(1, P(0, 0), 6.2, P(10, 0), 1.0);
    EXPECT_NEAR(centerPathLevel(g.walker, 0, 1.0, 2.0, 0.5), 5.5, 1e-12);
    OneEdge exact(1, P(0, 0), 5.0, P(10, 0), 1.0);
    EXPECT_NEAR(centerPathLevel(exact.walker, 1, 1.0, 2.0, 0.5), 3.5, 1e-12);
    // Nearer the boundary than the first pass, at it, or a hair beyond: the
    // level stays above the step, which gets no path.
    for (const double r : { 0.0, 0.4, 0.99, 1.0, 1.0 + 1e-7 }) {
        OneEdge low(1, P(0, 0), r, P(10, 0), r * 0.5);
        EXPECT_GT(centerPathLevel(low.walker, 0, 1.0, 2.0, 0.5), r) << r;
    }
}

TEST(MedialWalker, CenterPathsCoverTheMiddle)
{
    Region r({ rectLoop(0, 0, 40, 10) });
    QList<MedialWalker::ISLAND> none;
    traceCenterPaths(r.walker, 1.0, 0.02, 2.0, 2.0, none);
    EXPECT_TRUE(none.isEmpty());

    // The first pass at 6 finds no room in a strip 10 wide: the tool may not
    // come nearer the sides than that, so no path may either.
    QList<MedialWalker::ISLAND> beyond;
    traceCenterPaths(r.walker, 6.0, 0.02, 2.0, 0.5, beyond);
    EXPECT_TRUE(beyond.isEmpty());
    traceCenterPaths(r.walker, 5.5, 0.02, 3.0, 0.5, beyond);
    EXPECT_TRUE(beyond.isEmpty());

    QList<MedialWalker::ISLAND> paths;
    traceCenterPaths(r.walker, 1.0, 0.02, 2.0, 0.5, paths);
    ASSERT_EQ(paths.size(), 1);
    EXPECT_TRUE(closed(paths[0]));
    double spineFrom = 1e9, spineTo = -1e9;
    for (const DPoint2& p : paths[0].points) {
        // Nothing nearer the sides than the level 3.5 up to which the passes cleared.
        EXPECT_GE(r.boundaryDistance(p), 3.5 - 1e-6);
        if (std::abs(p.y - 5.0) < 1e-6) {
            spineFrom = std::min(spineFrom, p.x);
            spineTo = std::max(spineTo, p.x);
        }
    }
    // The whole spine from (5, 5) to (35, 5).
    EXPECT_LE(spineFrom, 5.0 + 1e-6);
    EXPECT_GE(spineTo, 35.0 - 1e-6);
    EXPECT_TRUE(r.walker.walkedEdges.isEmpty());
}

// Outlines with an island where a path finds its way back along the axis
// walked before it gets there: every move of every path, the closing one
// included, keeps the first pass level and the clearing from the boundary
// (within the thinning tolerance).
TEST(MedialWalker, CenterPathsThatStopShortGoBackAlongTheAxis)
{
    struct Case
    {
        std::vector<Loop> loops;
        double a, b, c;
    };
    const Case cases[] = {
        { { { P(21.3950291, 2.33658147), P(19.7822971, 11.2143154), P(10.6405191, 12.0321665),
                P(3.45616317, 17.8505707), P(-3.43870783, 26.7869205), P(-14.7561779, 24.2305202),
                P(-16.2146168, 10.0150175), P(-27.1806316, 3.00276232), P(-19.8157597, -5.08541155),
                P(-22.2738781, -16.5818501), P(-12.4081907, -22.2136345), P(-0.0297480244, -17.6184883),
                P(8.00996399, -20.7148533), P(16.9251156, -16.7529049), P(19.2089767, -7.91999626) },
              { P(6.73241854, -10.0833082), P(-0.815308988, -5.72562599), P(-0.815308988, -14.4409904) } },
            6.83716, 6.13189, 3.37307 },
        { { { P(24.5534649, 0.451475978), P(-0.145156354, 21.0212517), P(-19.5000229, 13.2799416),
                P(-14.96171, -16.8390789), P(5.67458439, -14.935215) },
              { P(-0.406684697, -1.41954029), P(-2.878052, 1.05182683), P(-5.34941912, -1.41954029),
                  P(-2.878052, -3.89090753) } },
            4.24085, 6.00482, 3.66349 },
    };
    for (const Case& k : cases) {
        Region r(k.loops);
        QList<MedialWalker::ISLAND> paths;
        traceCenterPaths(r.walker, k.a, 0.02, k.b, k.c, paths);
        double nearest = 1e30;
        for (const MedialWalker::ISLAND& path : paths)
            for (qsizetype i = 1; i < path.points.size(); ++i)
                for (int s = 0; s <= 50; ++s) {
                    const DPoint2 p
                        = P(path.points[i - 1].x + (path.points[i].x - path.points[i - 1].x) * s / 50.0,
                            path.points[i - 1].y + (path.points[i].y - path.points[i - 1].y) * s / 50.0);
                    nearest = std::min(nearest, r.boundaryDistance(p));
                }
        EXPECT_FALSE(paths.isEmpty());
        EXPECT_GE(nearest, k.a + k.c - 0.01);
    }
}

TEST(MedialWalker, IslandToPathShape)
{
    MedialWalker::ISLAND ring;
    ring.points = { P(0, 0), P(4, 0), P(4, 3), P(0, 0) };
    std::unique_ptr<PathShape> closedPath(islandToPathShape(ring));
    EXPECT_EQ(closedPath->verts().size(), 3);
    ASSERT_EQ(closedPath->prims().size(), 3);
    EXPECT_EQ(closedPath->prims().last().p1, 0);
    EXPECT_EQ(closedPath->verts()[1].c0, Point2(1.0f, 0.0f));

    MedialWalker::ISLAND open;
    open.points = { P(0, 0), P(4, 0), P(4, 3) };
    std::unique_ptr<PathShape> openPath(islandToPathShape(open));
    EXPECT_EQ(openPath->verts().size(), 3);
    EXPECT_EQ(openPath->prims().size(), 2);
}
