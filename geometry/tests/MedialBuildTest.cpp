#include "geometry/MedialBuild.h"
#include "geometry/MedialProgressCB.h"

#include "MedialTestPaths.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace medialtest;

namespace {

// Integer corners land exactly on this grid, so the graphs are exact.
const voro::Quantization kExact { 0, 1.0 / 1024, 30, 1e-9 };
const voro::Quantization kOffsetter { 1, 0.0001, 30, 1e-9 };

struct Recorder : MedialProgressCB
{
    QList<float> values;
    std::function<bool(int call, float value)> stop = [](int, float) { return false; };
    bool Update(float f) override
    {
        values.append(f);
        return stop(values.size(), f);
    }
};

MedialAxis build(const MedialSourcePath& outline, QList<const MedialSourcePath*> islands = {},
    voro::Quantization q = kExact, double discard = 0.03, MedialProgressCB* progress = nullptr)
{
    return buildMedialAxis(&outline, islands, q, discard, progress);
}

bool near(const DPoint2& p, double x, double y, double tol = 1e-6)
{
    return std::abs(p.x - x) <= tol && std::abs(p.y - y) <= tol;
}

double segmentDistance(const MedialAxis& axis, int s, const DPoint2& p)
{
    const DPoint2 c = closestPointOnSegment(axis, s, p);
    return std::hypot(c.x - p.x, c.y - p.y);
}

// Structural checks every finished build must pass.
void expectConsistent(const MedialAxis& axis)
{
    const int nv = axis.vertices.size(), ne = axis.edges.size(), ns = axis.segments.size();
    ASSERT_EQ(axis.origins.size(), ns);
    for (int v = 0; v < nv; ++v) {
        for (int e : axis.vertices[v].edges) {
            ASSERT_TRUE(e >= 0 && e < ne);
            EXPECT_TRUE(axis.edges[e].vertex0 == v || axis.edges[e].vertex1 == v);
        }
        for (int c : axis.vertices[v].contacts) {
            ASSERT_TRUE(c >= 0 && c < axis.contacts.size());
            EXPECT_EQ(axis.contacts[c].vertex, v);
        }
    }
    for (const MedialEdge& e : axis.edges) {
        EXPECT_TRUE(e.vertex0 >= 0 && e.vertex0 < nv);
        EXPECT_TRUE(e.vertex1 >= 0 && e.vertex1 < nv);
        EXPECT_TRUE(e.siteA >= 0 && e.siteA < ns);
        EXPECT_TRUE(e.siteB >= 0 && e.siteB < ns);
    }
    EXPECT_EQ(axis.steps.size(), 2 * ne);
    for (int i = 0; i < axis.steps.size(); ++i) {
        const MedialStep& s = axis.steps[i];
        EXPECT_EQ(axis.steps[s.twin].twin, i);
        ASSERT_TRUE(s.next >= 0 && s.next < axis.steps.size());
        EXPECT_EQ(axis.steps[s.next].prev, i);
        EXPECT_EQ(axis.steps[s.next].from, s.to);
        EXPECT_TRUE(s.hasRightAtFrom && s.hasRightAtTo);
    }
}

int countWithEdges(const MedialAxis& axis, int n)
{
    int k = 0;
    for (const MedialVertex& v : axis.vertices)
        k += v.edges.size() == n;
    return k;
}

const MedialVertex* findVertex(const MedialAxis& axis, double x, double y, double tol = 1e-6)
{
    for (const MedialVertex& v : axis.vertices)
        if (near(v.pos, x, y, tol)) return &v;
    return nullptr;
}

} // namespace

TEST(MedialBuild, Square)
{
    const MedialSourcePath sq = rect(0, 0, 10, 10);
    for (const voro::Quantization& q : { kExact, kOffsetter }) {
        const MedialAxis axis = build(sq, {}, q);
        expectConsistent(axis);
        ASSERT_EQ(axis.vertices.size(), 5);
        ASSERT_EQ(axis.edges.size(), 4);
        const MedialVertex* c = findVertex(axis, 5, 5);
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(c->radius, 5.0, 1e-6);
        EXPECT_EQ(c->edges.size(), 4);
        for (double x : { 0.0, 10.0 })
            for (double y : { 0.0, 10.0 }) {
                const MedialVertex* corner = findVertex(axis, x, y);
                ASSERT_NE(corner, nullptr);
                EXPECT_EQ(corner->radius, 0.0);
                // A corner's contact is on the segment that starts there.
                ASSERT_EQ(corner->contacts.size(), 1);
                EXPECT_EQ(axis.contacts[corner->contacts[0]].u, 0.0);
            }
        for (const MedialEdge& e : axis.edges)
            EXPECT_EQ(e.kind, 1);
        // The centre touches every side at its middle, in angular order.
        ASSERT_EQ(c->contacts.size(), 4);
        double last = -10;
        for (int ci : c->contacts) {
            const MedialContact& k = axis.contacts[ci];
            EXPECT_DOUBLE_EQ(k.u, 0.5);
            const double a = std::atan2(k.pos.y - c->pos.y, k.pos.x - c->pos.x);
            EXPECT_GT(a, last);
            last = a;
        }
        EXPECT_EQ(axis.contacts.size(), 8);
        EXPECT_EQ(axis.loopStarts.size(), 1);
        EXPECT_NEAR(axis.tolerance, 0.004 * std::sqrt(200.0), 1e-12);
    }
}

TEST(MedialBuild, TwoToOneRectangle)
{
    const MedialSourcePath r = rect(0, 0, 20, 10);
    const MedialAxis axis = build(r);
    expectConsistent(axis);
    ASSERT_EQ(axis.vertices.size(), 6);
    ASSERT_EQ(axis.edges.size(), 5);
    EXPECT_EQ(countWithEdges(axis, 1), 4);
    EXPECT_EQ(countWithEdges(axis, 3), 2);
    for (const MedialVertex& v : axis.vertices) {
        if (v.edges.size() == 1) {
            EXPECT_EQ(v.radius, 0.0);
            EXPECT_TRUE(near(v.pos, 0, 0) || near(v.pos, 20, 0) || near(v.pos, 0, 10) || near(v.pos, 20, 10));
        } else {
            // The spine runs at half the shorter side.
            EXPECT_DOUBLE_EQ(v.radius, 5.0);
            EXPECT_TRUE(near(v.pos, 5, 5) || near(v.pos, 15, 5));
        }
    }
    // The spine sees the long sides; both of its steps have a right side on one of them.
    for (const MedialStep& s : axis.steps) {
        const MedialEdge& e = axis.edges[s.edge];
        if (axis.vertices[e.vertex0].edges.size() == 3 && axis.vertices[e.vertex1].edges.size() == 3) {
            const bool east = axis.vertices[s.to].pos.x > axis.vertices[s.from].pos.x;
            EXPECT_DOUBLE_EQ(s.rightAtFrom.y, east ? 0.0 : 10.0);
        }
    }
}

TEST(MedialBuild, TriangleHasOneJunctionOfThreeBranches)
{
    const MedialSourcePath tri = polygon({ P(0, 0), P(3, 0), P(0, 4) });
    const MedialAxis axis = build(tri);
    expectConsistent(axis);
    ASSERT_EQ(countWithEdges(axis, 3), 1);
    EXPECT_EQ(countWithEdges(axis, 1), 3);
    const MedialVertex* j = findVertex(axis, 1, 1);
    ASSERT_NE(j, nullptr);
    EXPECT_NEAR(j->radius, 1.0, 1e-9); // the inradius (3 + 4 - 5) / 2
    ASSERT_EQ(j->contacts.size(), 3);
    QList<int> segs;
    for (int c : j->contacts) {
        segs.append(axis.contacts[c].segment);
        EXPECT_EQ(axis.contacts[c].polygon, 0);
        const int next = axis.contacts[c].nextAroundVertex;
        EXPECT_EQ(axis.contacts[next].prevAroundVertex, c);
    }
    std::sort(segs.begin(), segs.end());
    EXPECT_EQ(segs, (QList<int> { 0, 1, 2 }));
}

TEST(MedialBuild, RectangleWithSquareIsland)
{
    const MedialSourcePath outer = rect(0, 0, 30, 30);
    const MedialSourcePath island = rect(10, 10, 20, 20); // counter-clockwise: gets reversed
    for (const voro::Quantization& q : { kExact, kOffsetter }) {
        const MedialAxis axis = build(outer, { &island }, q);
        expectConsistent(axis);
        ASSERT_EQ(axis.segments.size(), 8);
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(axis.origins[i].source, 1);
        // The island loop runs clockwise after orientation.
        EXPECT_EQ(axis.segments[4].p0.x, 10.0);
        EXPECT_EQ(axis.segments[4].p0.y, 20.0);
        EXPECT_EQ(axis.segments[4].p1.x, 20.0);
        EXPECT_EQ(axis.segments[4].p1.y, 20.0);

        int ring = 0;
        for (const MedialVertex& v : axis.vertices) {
            EXPECT_FALSE(v.pos.x > 10 && v.pos.x < 20 && v.pos.y > 10 && v.pos.y < 20);
            if (v.edges.size() >= 2) {
                ++ring;
                EXPECT_GE(v.radius, 5.0 - 1e-6);
                EXPECT_LE(v.radius, 10.0 * std::sqrt(2.0) / (1 + std::sqrt(2.0)) + 1e-6);
            }
        }
        EXPECT_GE(ring, 8);
        // One loop runs round the outer face with the corner spurs, one round the island.
        EXPECT_EQ(axis.loopStarts.size(), 2);
        // The middle of each island side is touched, linked along the island loop.
        int islandContacts = 0;
        for (const MedialContact& c : axis.contacts) {
            if (c.polygon != 1) continue;
            ++islandContacts;
            EXPECT_GE(c.segment, 4);
            EXPECT_NE(c.nextOnPolygon, -1);
            EXPECT_EQ(axis.contacts[c.nextOnPolygon].polygon, 1);
        }
        EXPECT_GE(islandContacts, 8);
        // Where the straight ring side meets the arc round an island corner.
        const MedialVertex* side = findVertex(axis, 10, 5, 1e-6);
        ASSERT_NE(side, nullptr);
        EXPECT_NEAR(side->radius, 5.0, 1e-6);
    }
}

TEST(MedialBuild, BezierHalfDisc)
{
    // Half disc of radius 10: a diameter and two quarter arcs as cubics.
    const double k = 0.5522847498 * 10;
    MedialSourcePath path;
    path.verts.append({ P(-10, 0), P(1, 0), P(-10, k) });
    path.verts.append({ P(10, 0), P(10, k), P(1, 0) });
    path.verts.append({ P(0, 10), P(-k, 10), P(k, 10) });
    path.prims.append({ 0, 0, 1 });
    path.prims.append({ 1, 1, 2 });
    path.prims.append({ 1, 2, 0 });
    for (const voro::Quantization& q : { kExact, kOffsetter }) {
        const MedialAxis axis = build(path, {}, q);
        expectConsistent(axis);
        EXPECT_NEAR(axis.tolerance, 0.004 * std::sqrt(500.0), 1e-9);
        EXPECT_GT(axis.segments.size(), 8);
        EXPECT_EQ(axis.origins[0].prim, 0);
        for (int i = 1; i < axis.origins.size(); ++i) {
            const SegmentOrigin& o = axis.origins[i];
            EXPECT_TRUE(o.prim == 1 || o.prim == 2);
            EXPECT_GE(std::min(o.t0, o.t1), 0.0);
            EXPECT_LE(std::max(o.t0, o.t1), 1.0);
        }
        // The largest inscribed circle has half the disc's radius, centred at (0, 5).
        const MedialVertex* best = nullptr;
        for (const MedialVertex& v : axis.vertices)
            if (!best || v.radius > best->radius) best = &v;
        ASSERT_NE(best, nullptr);
        EXPECT_NEAR(best->radius, 5.0, 0.1);
        EXPECT_TRUE(near(best->pos, 0, 5, 0.3));
        // Contacts on the arcs name their cubic and a parameter on it.
        int onArc = 0;
        for (const MedialContact& c : axis.contacts) {
            if (c.originPrim == 0) continue;
            ++onArc;
            EXPECT_GE(c.originT, 0.0);
            EXPECT_LE(c.originT, 1.0);
        }
        EXPECT_GT(onArc, 4);
    }
}

TEST(MedialBuild, DiscardZeroKeepsUnattachedVertices)
{
    // The outer pocket of an L has Voronoi vertices outside the region.
    const MedialSourcePath ell = polygon({ P(0, 0), P(10, 0), P(10, 4), P(4, 4), P(4, 10), P(0, 10) });
    const MedialAxis kept = build(ell, {}, kExact, 0.0);
    const MedialAxis filtered = build(ell, {}, kExact, 0.03);
    EXPECT_GT(countWithEdges(kept, 0), 0);
    EXPECT_EQ(countWithEdges(filtered, 0), 0);
    EXPECT_EQ(kept.edges.size(), filtered.edges.size());
    expectConsistent(filtered);
}

TEST(MedialBuild, ProgressPoints)
{
    const MedialSourcePath r = rect(0, 0, 20, 10);
    Recorder rec;
    build(r, {}, kOffsetter, 0.03, &rec);
    const QList<float>& v = rec.values;
    ASSERT_GE(v.size(), 8);
    EXPECT_EQ(v[0], 0.01f);
    EXPECT_EQ(v[1], 0.02f);
    int i = 2;
    for (; i < v.size() && v[i] < 0.70f; ++i)
        EXPECT_GE(v[i], 0.02f);
    EXPECT_GT(i, 2); // the Voronoi stage reported
    ASSERT_LT(i, v.size());
    EXPECT_EQ(v[i], 0.70f);
    const int tail = v.size() - 3;
    for (int k = i + 1; k < tail; ++k) {
        EXPECT_GE(v[k], 0.70f);
        EXPECT_LE(v[k], 0.88f);
    }
    EXPECT_EQ(v[tail], 0.88f);
    EXPECT_EQ(v[tail + 1], 0.93f);
    EXPECT_EQ(v[tail + 2], 0.99f);
    for (int k = 1; k < v.size(); ++k)
        EXPECT_GE(v[k], v[k - 1]);
}

TEST(MedialBuild, StopsLeaveThePartialResults)
{
    const MedialSourcePath r = rect(0, 0, 20, 10);
    Recorder full;
    build(r, {}, kOffsetter, 0.0, &full);
    const int at070 = full.values.indexOf(0.70f);
    ASSERT_GT(at070, 2);

    struct Case
    {
        const char* what;
        std::function<bool(int, float)> stop;
        bool segments;
        int vertices; // -1: the full count
        bool edges;
    };
    const Case cases[] = {
        { "at 0.02", [](int call, float) { return call == 2; }, false, 0, false },
        { "inside the Voronoi stage, and again at 0.70", [](int call, float) { return call >= 3; }, true, 0,
            false },
        { "at 0.70", [at070](int call, float) { return call == at070 + 1; }, true, 0, false },
        { "in the vertex pass", [at070](int call, float) { return call == at070 + 2; }, true, 1, false },
        { "in the edge pass", [at070](int call, float) { return call == at070 + 3; }, true, -1, false },
        { "answers after 0.88 are not heard", [](int, float v) { return v > 0.87f; }, true, -1, true },
    };
    const MedialAxis complete = build(r, {}, kOffsetter, 0.0);
    for (const Case& c : cases) {
        Recorder rec;
        rec.stop = c.stop;
        const MedialAxis axis = build(r, {}, kOffsetter, 0.0, &rec);
        EXPECT_GT(axis.tolerance, 0.0) << c.what;
        EXPECT_EQ(!axis.segments.isEmpty(), c.segments) << c.what;
        EXPECT_EQ(!axis.origins.isEmpty(), c.segments) << c.what;
        EXPECT_EQ(axis.vertices.size(), c.vertices < 0 ? complete.vertices.size() : c.vertices) << c.what;
        EXPECT_EQ(!axis.edges.isEmpty(), c.edges) << c.what;
        if (!c.edges) {
            EXPECT_TRUE(axis.steps.isEmpty()) << c.what;
            for (const MedialVertex& v : axis.vertices)
                EXPECT_EQ(v.radius, 0.0) << c.what;
        } else {
            EXPECT_EQ(axis.steps.size(), complete.steps.size()) << c.what;
        }
    }
}

TEST(MedialBuild, BadInputGivesAnEmptyResult)
{
    MedialSourcePath noPrims;
    noPrims.verts.append({ P(1, 1), P(1, 0), P(1, 0) });
    const MedialSourcePath coincident = polygon({ P(3, 3), P(3, 3), P(3, 3), P(3, 3) });
    const MedialSourcePath twoPoints = polygon({ P(0, 0), P(10, 0) });
    const MedialSourcePath notANumber = polygon({ P(0, 0), P(std::nan(""), 0), P(5, 5) });
    const MedialSourcePath infinite = polygon({ P(0, 0), P(INFINITY, 0), P(5, 5) });
    const MedialSourcePath island = rect(1, 1, 2, 2);
    struct Case
    {
        const char* what;
        const MedialSourcePath* outline;
        bool progressCalled;
    };
    const Case cases[] = {
        { "null outline", nullptr, false },
        { "no primitives", &noPrims, false },
        { "all points coincide", &coincident, false },
        { "not a number", &notANumber, false },
        { "infinite", &infinite, false },
        { "flattens to two points", &twoPoints, true },
    };
    for (const Case& c : cases) {
        Recorder rec;
        const MedialAxis axis = buildMedialAxis(c.outline, { &island, nullptr }, kOffsetter, 0.03, &rec);
        EXPECT_TRUE(axis.vertices.isEmpty() && axis.edges.isEmpty() && axis.contacts.isEmpty()) << c.what;
        EXPECT_TRUE(axis.segments.isEmpty() && axis.origins.isEmpty()) << c.what;
        EXPECT_TRUE(axis.steps.isEmpty() && axis.loopStarts.isEmpty()) << c.what;
        EXPECT_EQ(axis.tolerance, 0.0) << c.what;
        EXPECT_EQ(!rec.values.isEmpty(), c.progressCalled) << c.what;
    }
}

TEST(MedialBuild, NullAndEmptyIslandsAreIgnored)
{
    const MedialSourcePath sq = rect(0, 0, 10, 10);
    const MedialSourcePath empty;
    const MedialAxis axis = build(sq, { nullptr, &empty });
    expectConsistent(axis);
    EXPECT_EQ(axis.vertices.size(), 5);

    // An island with a point that is not a number still leaves a usable graph.
    const MedialSourcePath broken = polygon({ P(2, 2), P(std::nan(""), 3), P(3, 3) });
    const MedialAxis withBroken = build(sq, { &broken }, kOffsetter);
    expectConsistent(withBroken);
    EXPECT_FALSE(withBroken.edges.isEmpty());
}

TEST(MedialBuild, NearTouchingOutlinesAfterSnapping)
{
    // On a coarse grid (bits 4 act as 8: a step of 100 / 256) the islands
    // below land on the outline and on each other, and the outline carries a
    // segment that collapses to a point.
    const MedialSourcePath outer
        = polygon({ P(0, 0), P(100, 0), P(100, 100), P(0.1, 100), P(0, 100), P(0, 99.95) });
    const MedialSourcePath onOutline = rect(10, 0.1, 30, 20);
    const MedialSourcePath left = rect(40, 10, 59.9, 40);
    const MedialSourcePath right = rect(60.05, 10, 80, 40);
    const voro::Quantization coarse { 1, 0.0001, 4, 1e-9 };
    const MedialAxis axis = build(outer, { &onOutline, &left, &right }, coarse, 0.03);
    expectConsistent(axis);
    ASSERT_GT(axis.edges.size(), 10);
    // Sites still name the right boundary segments after some inputs were
    // dropped: an edge's vertices lie about as far from both its sites as
    // their radius, within the grid's error.
    const double slack = 2.5 * 100.0 / 256.0;
    for (const MedialEdge& e : axis.edges) {
        for (int vi : { e.vertex0, e.vertex1 }) {
            const MedialVertex& v = axis.vertices[vi];
            EXPECT_NEAR(segmentDistance(axis, e.siteA, v.pos), segmentDistance(axis, e.siteB, v.pos), slack);
        }
    }
}

TEST(MedialBuild, ManyIslandsKeepTheirInsidesEmpty)
{
    // A 4 x 4 grid of islands of different sizes: no medial edge may run
    // inside any of them, and the corridors between them carry the axis.
    const MedialSourcePath outer = rect(0, 0, 100, 100);
    std::vector<MedialSourcePath> islands;
    for (int i = 0; i < 16; ++i) {
        const double x = 5 + (i % 4) * 25, y = 5 + (i / 4) * 25, s = 8 + (i % 5) * 2;
        islands.push_back(rect(x, y, x + s, y + s));
    }
    QList<const MedialSourcePath*> ptrs;
    for (const MedialSourcePath& p : islands)
        ptrs.append(&p);
    const MedialAxis axis = build(outer, ptrs, kOffsetter);
    expectConsistent(axis);
    ASSERT_GT(axis.edges.size(), 100);
    for (const MedialEdge& e : axis.edges) {
        const DPoint2 a = axis.vertices[e.vertex0].pos, b = axis.vertices[e.vertex1].pos;
        const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        for (const MedialSourcePath& p : islands) {
            const DPoint2 lo = p.verts[0].pos, hi = p.verts[2].pos;
            EXPECT_FALSE(mx > lo.x && mx < hi.x && my > lo.y && my < hi.y);
        }
    }
    int loops = 0;
    for (int c = 0; c < axis.contacts.size(); ++c)
        loops = std::max(loops, axis.contacts[c].polygon);
    EXPECT_EQ(loops, 16);
}

TEST(MedialBuild, CoarseGridWithCrowdedIslandsStaysConsistent)
{
    // Random islands, some touching or overlapping each other and the
    // outline, on a grid far too coarse for them: the builder must only ever
    // see valid input and the result must stay well formed.
    const MedialSourcePath outer = rect(0, 0, 64, 64);
    const voro::Quantization coarse { 1, 0.0001, 8, 1e-9 };
    quint32 state = 12345;
    auto next = [&state](double lo, double hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (state >> 8) / double(1u << 24);
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<MedialSourcePath> islands;
        for (int i = 0; i < 12; ++i) {
            const double x = next(0.05, 56), y = next(0.05, 56);
            islands.push_back(polygon({ P(x, y), P(x + next(0.1, 8), y + next(-0.2, 0.2)),
                P(x + next(0.1, 8), y + next(0.1, 8)), P(x + next(-0.2, 0.2), y + next(0.1, 8)) }));
        }
        QList<const MedialSourcePath*> ptrs;
        for (const MedialSourcePath& p : islands)
            ptrs.append(&p);
        const MedialAxis axis = build(outer, ptrs, coarse);
        expectConsistent(axis);
        ASSERT_FALSE(axis.edges.isEmpty()) << round;
    }
}

namespace {

// "outer N" or "hole N", then N corners (x y, mm), one loop after another.
QList<QList<DPoint2>> readLoops(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QTextStream in(&file);
    QList<QList<DPoint2>> loops;
    for (;;) {
        QString kind;
        int n = 0;
        in >> kind >> n;
        if (kind.isEmpty() || n <= 0) break;
        QList<DPoint2> corners;
        for (int i = 0; i < n; ++i) {
            double x = 0, y = 0;
            in >> x >> y;
            corners.append(P(x, y));
        }
        loops.append(corners);
    }
    return loops;
}

bool insideLoop(const QList<DPoint2>& ring, const DPoint2& p)
{
    bool in = false;
    for (qsizetype i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const DPoint2& a = ring[i];
        const DPoint2& b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

double distanceToLoop(const QList<DPoint2>& ring, const DPoint2& p)
{
    double best = 1e300;
    for (qsizetype i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const double ax = ring[j].x, ay = ring[j].y, dx = ring[i].x - ax, dy = ring[i].y - ay;
        const double t = std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(ax + t * dx - p.x, ay + t * dy - p.y));
    }
    return best;
}

// Every vertex of the graph lies in the region, at its clearance from the
// boundary given by the loops (outline first).
void expectRadiiAreClearances(const MedialAxis& axis, const QList<QList<DPoint2>>& loops, int& attached)
{
    attached = 0;
    for (const MedialVertex& v : axis.vertices) {
        if (v.edges.isEmpty()) continue;
        ++attached;
        bool inRegion = insideLoop(loops[0], v.pos);
        double clearance = distanceToLoop(loops[0], v.pos);
        for (int i = 1; i < loops.size(); ++i) {
            inRegion = inRegion && !insideLoop(loops[i], v.pos);
            clearance = std::min(clearance, distanceToLoop(loops[i], v.pos));
        }
        // Corners lie on the boundary, where the inside test may go either way.
        EXPECT_TRUE(inRegion || clearance < 1e-3) << v.pos.x << ", " << v.pos.y << " at " << clearance;
        EXPECT_NEAR(v.radius, clearance, 1e-3) << v.pos.x << ", " << v.pos.y;
    }
}

} // namespace

// The last island crosses itself. Every vertex of the graph must still lie
// in the region, at its clearance from the boundary: with the crossing
// segment left out of the diagram, cells leaked through the gap and a vertex
// came out 19.6 mm inside the island with a clearance 193 mm too large.
TEST(MedialBuild, IslandThatCrossesItselfKeepsTheGraphInTheRegion)
{
    const QList<QList<DPoint2>> loops
        = readLoops(QStringLiteral(QM_TEST_DATA_DIR "/medial-vertex-outside.txt"));
    ASSERT_EQ(loops.size(), 4);
    const MedialSourcePath outer = polygon(loops[0]);
    QList<MedialSourcePath> islandPaths;
    for (int i = 1; i < loops.size(); ++i)
        islandPaths.append(polygon(loops[i]));
    QList<const MedialSourcePath*> islands;
    for (const MedialSourcePath& island : islandPaths)
        islands.append(&island);

    for (double discard : { 0.0, 0.03 }) {
        SCOPED_TRACE(discard);
        const MedialAxis axis = build(outer, islands, kOffsetter, discard);
        expectConsistent(axis);
        int attached = 0;
        expectRadiiAreClearances(axis, loops, attached);
        EXPECT_GT(attached, 50);
    }
}

// One edge of the outline is 1.4e-6 mm long. Vertices whose first site was
// that edge came out with radius 0 although they stand 36 to 43 mm from the
// boundary, whatever the caller's grid or pruning.
TEST(MedialBuild, TinyEdgeStillGivesEveryVertexItsClearance)
{
    const QList<QList<DPoint2>> loops
        = readLoops(QStringLiteral(QM_TEST_DATA_DIR "/medial-radius0-tiny-edge.txt"));
    ASSERT_EQ(loops.size(), 1);
    ASSERT_EQ(loops[0].size(), 9);
    const MedialSourcePath outer = polygon(loops[0]);
    const voro::Quantization fixedGrid { 0, 0.0001, 30, 1e-9 };
    for (const voro::Quantization& q : { kOffsetter, fixedGrid })
        for (double discard : { 0.0, 0.03, -0.01 }) {
            SCOPED_TRACE(testing::Message() << "fitted " << q.fitToBounds << " discard " << discard);
            const MedialAxis axis = build(outer, {}, q, discard);
            expectConsistent(axis);
            int attached = 0;
            expectRadiiAreClearances(axis, loops, attached);
            EXPECT_GT(attached, 8);
        }
}

// A spike 7,000 mm long into an outline 18 m across, its two sides a
// hair apart at the root: thinner than a few steps of the diagram's grid,
// the sides snapped onto each other and the axis ran out of the outline
// (a vertex 107 mm outside) or missed the spike (radii 536 and 491 mm where
// the boundary is 316 and 461 mm away). Any scale, roots from 1e-7 to 3e-5.
TEST(MedialBuild, AHairlineSpikeIsAWallAndTheAxisStaysInside)
{
    const QList<QList<DPoint2>> file
        = readLoops(QStringLiteral(QM_TEST_DATA_DIR "/medial-slit-vertex-outside.txt"));
    ASSERT_EQ(file.size(), 1);
    ASSERT_EQ(file[0].size(), 9);
    for (const double scale : { 0.001, 1.0, 10.0 }) {
        for (const double root : { 0.0, 1e-7, 1e-6, 1e-5, 3e-5, 6e-5 }) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " root " << root);
            QList<DPoint2> ring = file[0];
            // The spike runs from corner 0 out to corner 1 and back to corner 2.
            ring[2] = P(ring[0].x + root, ring[0].y + root);
            for (DPoint2& p : ring)
                p = P(p.x * scale, p.y * scale);
            const MedialSourcePath outer = polygon(ring);
            const MedialAxis axis = build(outer, {}, kOffsetter, 0.03);
            expectConsistent(axis);
            ASSERT_FALSE(axis.vertices.isEmpty());
            // The grid step is about 1.7e-5 of the outline's 18 m: a few steps
            // is what the diagram can tell apart.
            const double tolerance = 2e-4 * scale;
            int attached = 0;
            for (const MedialVertex& v : axis.vertices) {
                if (v.edges.isEmpty()) continue;
                ++attached;
                const double clearance = distanceToLoop(ring, v.pos);
                EXPECT_TRUE(insideLoop(ring, v.pos) || clearance < tolerance)
                    << v.pos.x << ", " << v.pos.y << " at " << clearance;
                EXPECT_NEAR(v.radius, clearance, tolerance) << v.pos.x << ", " << v.pos.y;
            }
            EXPECT_GT(attached, 5);
        }
    }
}
