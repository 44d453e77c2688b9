#include "geometry/MedialCentrelines.h"
#include "geometry/PocketRegion.h"

#include "GeometryTestPaths.h"

#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Output
{
    ~Output() { qDeleteAll(paths); }
    QList<PathShape*> paths;
};

int maxDegree(const PathShape& path)
{
    QList<int> degree(path.verts().size(), 0);
    for (const Prim& p : path.prims()) {
        ++degree[p.p0];
        ++degree[p.p1];
    }
    int best = 0;
    for (int d : degree)
        best = std::max(best, d);
    return best;
}

} // namespace

TEST(MedialCentrelines, BranchesShareTheirJunction)
{
    Output none;
    BuildCentrelines({}, none.paths, Matrix2 {}, 0.1);
    EXPECT_TRUE(none.paths.isEmpty());

    geotest::PathSet shapes;
    // A Y: three arms meeting in the middle.
    shapes.Polyline({ Point2(-1, -10), Point2(1, -10), Point2(1, -1), Point2(8, 6), Point2(6.5, 7.5),
                        Point2(0, 1), Point2(-6.5, 7.5), Point2(-8, 6), Point2(-1, -1) },
        true);
    Output out;
    BuildCentrelines(shapes.list, out.paths, Matrix2 {}, 0.1);
    // One path, not split into runs at its junctions: the arms meet in shared vertices.
    ASSERT_EQ(out.paths.size(), 1);
    EXPECT_EQ(maxDegree(*out.paths[0]), 3);
    // No segment twice, though the trace passes every branch in both directions.
    QSet<std::pair<int, int>> seen;
    for (const Prim& p : out.paths[0]->prims()) {
        const auto key = std::make_pair(std::min(p.p0, p.p1), std::max(p.p0, p.p1));
        EXPECT_FALSE(seen.contains(key));
        seen.insert(key);
    }
}

TEST(MedialCentrelines, SeparateRegionsAndFrames)
{
    geotest::PathSet shapes;
    shapes.Square(0, 0, 10);
    shapes.Square(20, 0, 10);
    Output out;
    // Read in a frame shifted by 100; the result comes back where the shapes are.
    BuildCentrelines(shapes.list, out.paths, Matrix2(Point2(100, 0)), 0.1);
    ASSERT_EQ(out.paths.size(), 2);
    float minX = 1e9f, maxX = -1e9f;
    for (PathShape* p : out.paths)
        for (const Vert& v : p->verts()) {
            minX = std::min(minX, v.pos.x);
            maxX = std::max(maxX, v.pos.x);
        }
    EXPECT_GE(minX, -1e-3f);
    EXPECT_LE(maxX, 30.0f + 1e-3f);

    // A square with a square hole is one region: its axis runs round the hole.
    geotest::PathSet frame;
    frame.Square(0, 0, 30);
    frame.Square(10, 10, 10, true);
    Output ring;
    BuildCentrelines(frame.list, ring.paths, Matrix2 {}, 0.1);
    ASSERT_EQ(ring.paths.size(), 1);
}

namespace {

struct Chains
{
    ~Chains() { qDeleteAll(chains); }
    int build(const PocketRegion& region, const QList<QList<int32_t>>& marked, const QList<int32_t>& flags)
    {
        return region.BuildMedialChains(marked, chains, radii, left, right, junctions, flags, 0.05);
    }
    QList<PathShape*> chains;
    QList<QList<float>> radii, left, right;
    QList<QList<int32_t>> junctions;
};

PathShape* polyline(geotest::PathSet& set, std::initializer_list<Point2> pts)
{
    return set.Polyline(pts, true);
}

} // namespace

TEST(PocketMedialChains, EmptyRegions)
{
    Chains c;
    PocketRegion empty;
    EXPECT_EQ(c.build(empty, {}, {}), 0);
    PathShape bare;
    PocketRegion noPrims;
    noPrims.paths = { &bare };
    EXPECT_EQ(c.build(noPrims, {}, { 0 }), 0);
    EXPECT_TRUE(c.chains.isEmpty());
}

TEST(PocketMedialChains, MarkedRectangleTakesTheSimpleCase)
{
    geotest::PathSet set;
    PocketRegion region;
    region.paths = { polyline(set, { Point2(0, 0), Point2(20, 0), Point2(20, 10), Point2(0, 10) }) };
    Chains c;
    const int count = c.build(region, { { 0, 1, 2, 3 } }, { 0 });
    ASSERT_EQ(count, 1); // the one traced loop, trimmed after its last corner
    ASSERT_EQ(c.radii.size(), 1);
    ASSERT_EQ(c.left.size(), 1);
    ASSERT_EQ(c.right.size(), 1);
    ASSERT_EQ(c.junctions.size(), 1);
    const PathShape& chain = *c.chains[0];
    const int n = int(chain.verts().size());
    EXPECT_EQ(c.radii[0].size(), n);
    EXPECT_EQ(c.left[0].size(), n);
    EXPECT_EQ(c.right[0].size(), n);
    EXPECT_EQ(chain.prims().size(), n - 1);
    // Every vertex knows its clearance and both contacts on the outline.
    for (int i = 0; i < n; ++i) {
        const Point2 p = chain.verts()[i].pos;
        const float clearance = std::min({ p.x, 20.0f - p.x, p.y, 10.0f - p.y });
        EXPECT_NEAR(c.radii[0][i], clearance, 1e-4f);
        for (float pos : { c.left[0][i], c.right[0][i] }) {
            EXPECT_GE(pos, 0.0f);
            EXPECT_LE(pos, 4.0f);
        }
    }
    EXPECT_FALSE(c.junctions[0].isEmpty());
    for (int32_t j : c.junctions[0])
        EXPECT_NEAR(c.radii[0][j], 5.0f, 1e-4f);
}

TEST(PocketMedialChains, SlotContactsLeftAndRight)
{
    // A horizontal slot, its ends marked: a chain walked towards +x has the
    // upper side (primitive 2) on its left and the lower side (primitive 0) on its right.
    geotest::PathSet set;
    PocketRegion region;
    region.paths = { polyline(set, { Point2(0, 0), Point2(40, 0), Point2(40, 4), Point2(0, 4) }) };
    Chains c;
    ASSERT_GE(c.build(region, { { 0, 1, 2, 3 } }, { 0 }), 1);
    bool checked = false;
    for (qsizetype k = 0; k < c.chains.size(); ++k) {
        const PathShape& chain = *c.chains[k];
        for (qsizetype i = 0; i + 1 < chain.verts().size(); ++i) {
            const Point2 a = chain.verts()[i].pos, b = chain.verts()[i + 1].pos;
            // Spine stretches only: along the middle line, away from the corners.
            if (std::abs(a.y - 2.0f) > 1e-4f || std::abs(b.y - 2.0f) > 1e-4f) continue;
            const bool forward = b.x > a.x;
            const float upper = forward ? c.left[k][i] : c.right[k][i];
            const float lower = forward ? c.right[k][i] : c.left[k][i];
            EXPECT_GE(upper, 2.0f);
            EXPECT_LT(upper, 3.0f);
            EXPECT_GE(lower, 0.0f);
            EXPECT_LT(lower, 1.0f);
            checked = true;
        }
    }
    EXPECT_TRUE(checked);
}

TEST(PocketMedialChains, UnmarkedCornersAndHoles)
{
    // A frame: without marked corners the branches into the corners are pruned;
    // the cycle round the hole stays, and no chain ends in junctions at both ends.
    geotest::PathSet set;
    PocketRegion region;
    region.paths = { polyline(set, { Point2(0, 0), Point2(30, 0), Point2(30, 30), Point2(0, 30) }),
        polyline(set, { Point2(10, 10), Point2(10, 20), Point2(20, 20), Point2(20, 10) }) };
    Chains c;
    const int count = c.build(region, { {}, {} }, { 0, 0 });
    ASSERT_GE(count, 1);
    EXPECT_EQ(c.radii.size(), count);
    EXPECT_EQ(c.junctions.size(), count);
    for (qsizetype k = 0; k < c.chains.size(); ++k) {
        const int n = int(c.chains[k]->verts().size());
        EXPECT_GE(n, 2);
        const QList<int32_t>& j = c.junctions[k];
        EXPECT_FALSE(j.contains(0) && j.contains(n - 1)
            && c.chains[k]->verts()[0].pos != c.chains[k]->verts()[n - 1].pos)
            << "chain " << k << " runs from junction to junction";
    }
    // Some chain follows the ring round the hole at clearance 5.
    // One chain closes round the hole at clearance 5 on the sides and more at
    // the corners; the four branches into the corners are long enough to stay.
    int rings = 0, corners = 0;
    for (qsizetype k = 0; k < c.chains.size(); ++k) {
        const QList<Vert>& v = c.chains[k]->verts();
        const float least = *std::min_element(c.radii[k].begin(), c.radii[k].end());
        if (v.first().pos == v.last().pos && std::abs(least - 5.0f) < 1e-3f) ++rings;
        if (least == 0.0f) ++corners;
    }
    const bool ring = rings == 1 && corners == 4;
    EXPECT_TRUE(ring);
}
