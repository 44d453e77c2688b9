#include "cnc/LoopLinker.h"
#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace {

std::unique_ptr<PathShape> Polyline(std::initializer_list<Point2> pts, bool closed)
{
    auto p = std::make_unique<PathShape>();
    for (const Point2& q : pts)
        p->AddVert(q);
    const int n = int(pts.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed) p->AddPrim(Prim::Line, n - 1, 0);
    return p;
}

// An arc (a full turn closes on itself) as cubic Beziers.
std::unique_ptr<PathShape> Arc(const Point2& centre, float radius, float from, float to)
{
    QList<Point2> b;
    const int pieces = AppendArcBeziers(centre, radius, from, to, b);
    auto p = std::make_unique<PathShape>();
    int prev = p->AddVert(b[0]);
    for (int i = 0; i < pieces; ++i) {
        Vert& start = p->Verts.list[prev];
        start.c0 = b[4 * i + 1];
        const int next = p->AddVert(b[4 * i + 3]);
        p->Verts.list[next].c1 = b[4 * i + 2];
        p->AddPrim(Prim::Bezier, prev, next);
        prev = next;
    }
    return p;
}

double Orient(const Point2& a, const Point2& b, const Point2& c)
{
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

bool ProperlyCross(const Point2& a, const Point2& b, const Point2& c, const Point2& d)
{
    const double o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
    return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

// The outlines as fine polylines, to test the output against.
QList<std::pair<Point2, Point2>> Segments(const QList<PathShape*>& outlines)
{
    QList<std::pair<Point2, Point2>> out;
    for (PathShape* p : outlines) {
        const QList<Vert>& v = p->verts();
        for (const Prim& prim : p->prims()) {
            QList<Point2> run;
            if (prim.type == Prim::Bezier)
                FlattenBezier(v[prim.p0].pos, v[prim.p0].c0, v[prim.p1].c1, v[prim.p1].pos, 1e-4f, run);
            else
                run = { v[prim.p0].pos, v[prim.p1].pos };
            for (qsizetype i = 1; i < run.size(); ++i)
                out.append({ run[i - 1], run[i] });
        }
    }
    return out;
}

int Crossings(const QList<Point2>& run, const QList<std::pair<Point2, Point2>>& boundary)
{
    int n = 0;
    for (qsizetype i = 1; i < run.size(); ++i)
        for (const auto& s : boundary)
            if (ProperlyCross(run[i - 1], run[i], s.first, s.second)) ++n;
    return n;
}

struct LoopRun
{
    QList<Point2> points;
    QList<LoopLinker::Loop> loops;
    LoopLinker::Position end;
};

struct LoopSetup
{
    Point2 centre;
    float radius;
    float step;
    int rings;
    float from;
    float to;
    // Loops of the first ring, as the generator spreads a series.
    int series = 1;
    int direction = 1;
};

LoopRun LinkOnce(LoopLinker& linker, const LoopSetup& s)
{
    LoopRun run;
    linker.direction = s.direction;
    linker.centre = s.centre;
    linker.ringCount = s.rings;
    linker.step = s.step;
    linker.stepDistance = 1.0f;
    linker.tolerance = 0.001f;
    linker.output = &run.points;
    linker.loops = &run.loops;
    LoopLinker::Position a = linker.At(s.from);
    run.points.append(a.point);
    run.end = a;
    for (int i = 1; i <= s.series; ++i) {
        const LoopLinker::Position b = linker.At(s.from + (s.to - s.from) * float(i) / float(s.series));
        run.end = linker.Link(0, s.radius, run.end, a, b);
        a = b;
    }
    return run;
}

// The properties every family of loops has: each loop leaves the guide path
// and closes on it a third of the step distance further on, with its apex at
// the radius of its ring. Returns the number of loops of each ring.
QList<int> CheckLoops(
    const LoopRun& run, const LoopSetup& s, const std::function<float(const Point2&)>& offPath)
{
    QList<int> perRing(s.rings, 0);
    EXPECT_FALSE(run.loops.isEmpty());
    for (const LoopLinker::Loop& loop : run.loops) {
        SCOPED_TRACE(
            testing::Message() << "loop " << loop.first << ".." << loop.last << " ring " << loop.level);
        if (loop.level < 0 || loop.level >= s.rings || loop.first < 0 || loop.last >= run.points.size()) {
            ADD_FAILURE() << "bad loop record";
            continue;
        }
        ++perRing[loop.level];
        EXPECT_FLOAT_EQ(loop.radius, s.radius + s.step * float(loop.level));
        const Point2 start = run.points[loop.first];
        const Point2 end = run.points[loop.last];
        EXPECT_LT(offPath(start), 2e-3f);
        EXPECT_LT(offPath(end), 2e-3f);
        EXPECT_NEAR((end - start).Length(), 1.0f / 3.0f, 0.01f);
        float farthest = 0.0f;
        for (int i = loop.first; i <= loop.last; ++i)
            farthest = std::max(farthest, (run.points[i] - s.centre).Length());
        EXPECT_NEAR(farthest, loop.radius, 2e-3f);
    }
    EXPECT_EQ(run.points.last(), run.end.point);
    return perRing;
}

} // namespace

TEST(LoopLinkerTest, CurvesAreFlattenedWithinTheTolerance)
{
    const Point2 p0(0, 0), p1(3, 8), p2(9, -4), p3(12, 2);
    QList<Point2> flat { p0 };
    LoopLinker::AppendCurve(flat, p0, p1, p2, p3);
    ASSERT_GT(flat.size(), 20);
    EXPECT_EQ(flat.last(), p3);
    // The curve never strays from the polyline by more than the tolerance.
    for (int i = 0; i <= 2000; ++i) {
        const Point2 q = BezierPoint(p0, p1, p2, p3, float(i) / 2000);
        float best = 1e9f;
        for (qsizetype k = 1; k < flat.size(); ++k)
            best = std::min(best, PointSegmentDistance(q, flat[k - 1], flat[k]));
        EXPECT_LE(best, LoopLinker::Flatness * 1.05f) << i;
    }
}

TEST(LoopLinkerTest, RingsAlongAStraightPathStopAtTheBoundary)
{
    auto guide = Polyline({ { 0, 0 }, { 40, 0 } }, false);
    auto frame = Polyline({ { -1, -1 }, { 41, -1 }, { 41, 4.7f }, { -1, 4.7f } }, true);
    LoopLinker linker(*guide, { frame.get() });
    ASSERT_FLOAT_EQ(linker.Length(), 40.0f);
    const LoopSetup s { Point2(20, -5), 7.0f, 1.0f, 5, 18.5f, 21.5f, 5 };
    const LoopRun run = LinkOnce(linker, s);
    const QList<int> perRing = CheckLoops(run, s, [](const Point2& p) { return std::fabs(p.y); });

    const auto frameSegments = Segments({ frame.get() });
    EXPECT_EQ(Crossings(run.points, frameSegments), 0);
    for (const Point2& p : run.points)
        ASSERT_TRUE(p.y >= 0.0f && p.y < 4.7f && p.x > 16.0f && p.x < 24.0f) << p.x << "," << p.y;

    // A ring splits a loop of the ring before it when the loop would grow
    // wider than the step distance. Rings 0 to 2 fit whole; ring 3 only where
    // its apexes stay low, towards the ends of the span; ring 4 nowhere.
    EXPECT_EQ(perRing.mid(0, 3), (QList<int> { 5, 5, 10 }));
    EXPECT_GT(perRing[3], 0);
    EXPECT_LT(perRing[3], 10);
    EXPECT_EQ(perRing[4], 0);

    // Without the frame every ring is cut, and the outer ones leave it.
    auto none = LoopLinker(*guide, {});
    const LoopRun freeRun = LinkOnce(none, s);
    EXPECT_GT(freeRun.loops.size(), run.loops.size());
    EXPECT_GT(Crossings(freeRun.points, frameSegments), 0);

    // Against the path's direction the same span gives the mirror image.
    LoopLinker back(*guide, { frame.get() });
    LoopSetup mirrored = s;
    mirrored.direction = -1;
    std::swap(mirrored.from, mirrored.to);
    const LoopRun reversed = LinkOnce(back, mirrored);
    EXPECT_EQ(CheckLoops(reversed, mirrored, [](const Point2& p) { return std::fabs(p.y); }), perRing);
    EXPECT_EQ(Crossings(reversed.points, frameSegments), 0);
}

TEST(LoopLinkerTest, ReturnsThatWouldCutIntoTheInsideRunBackAlongAnArc)
{
    // The guide arc of radius 10 hugs an outline at 9.98 that the loops'
    // returns, cutting across the arc's inside, would cross.
    const float pi = std::numbers::pi_v<float>;
    auto guide = Arc(Point2(0, 0), 10.0f, pi / 6, 5 * pi / 6);
    auto inner = Arc(Point2(0, 0), 9.98f, 0, 2 * pi);
    auto outer = Arc(Point2(0, 0), 14.0f, 0, 2 * pi);
    LoopLinker linker(*guide, { inner.get(), outer.get() });
    const float middle = linker.Length() / 2;
    EXPECT_NEAR(linker.Length(), 10.0f * 2 * pi / 3, 1e-3f);
    const LoopSetup s { Point2(0, 0), 11.0f, 0.5f, 4, middle - 0.5f, middle + 0.5f };
    const LoopRun run = LinkOnce(linker, s);
    const auto onArc = [](const Point2& p) { return std::fabs(p.Length() - 10.0f); };
    EXPECT_EQ(CheckLoops(run, s, onArc), (QList<int> { 1, 2, 2, 2 }));

    const auto boundary = Segments({ inner.get(), outer.get() });
    EXPECT_EQ(Crossings(run.points, boundary), 0);
    for (const Point2& p : run.points)
        ASSERT_GE(p.Length(), 9.98f) << p.x << "," << p.y;

    // The loops themselves are the same without the inner outline, but their
    // returns dip inside it.
    auto unbounded = LoopLinker(*guide, { outer.get() });
    const LoopRun freeRun = LinkOnce(unbounded, s);
    EXPECT_EQ(freeRun.loops.size(), run.loops.size());
    float deepest = 1e9f;
    for (const Point2& p : freeRun.points)
        deepest = std::min(deepest, p.Length());
    EXPECT_LT(deepest, 9.98f);
}
