#include "geometry/ScanlineHatch.h"

#include "GeometryTestPaths.h"

#include <gtest/gtest.h>

using geotest::PathSet;

namespace {

// Takes the output out of the hatch so the test owns it.
QList<PathShape*> Take(ScanlineHatch& h)
{
    QList<PathShape*> out = h.output;
    h.output.clear();
    return out;
}

struct Owned
{
    ~Owned() { qDeleteAll(paths); }
    QList<PathShape*> paths;
};

} // namespace

TEST(ScanlineHatch, RectangleGivesOneZigzag)
{
    PathSet s;
    s.Polyline({ Point2(0, 0), Point2(10, 0), Point2(10, 5), Point2(0, 5) }, true);
    ScanlineHatch h;
    h.sources = s.list;
    h.HatchConnected(1.0f, 0.0f);
    Owned o { Take(h) };
    ASSERT_EQ(o.paths.size(), 1);
    EXPECT_EQ(h.rows.size(), 5);
    const PathShape& p = *o.paths[0];
    ASSERT_EQ(p.verts().size(), 10) << "rows 0 to 4; the top edge on row 5 is dropped";
    ASSERT_EQ(p.prims().size(), 9);
    for (int i = 0; i < 10; ++i) {
        const int row = i / 2;
        EXPECT_FLOAT_EQ(p.verts()[i].pos.y, float(row)) << i;
        // Pieces alternate direction: 0->10, 10->0, ...
        const bool rightEnd = (i % 4 == 1) || (i % 4 == 2);
        EXPECT_FLOAT_EQ(p.verts()[i].pos.x, rightEnd ? 10.0f : 0.0f) << i;
    }
    EXPECT_EQ(p.verts()[0].flags, 0);
    EXPECT_EQ(p.verts()[1].flags, 0);
    for (const Prim& prim : p.prims())
        EXPECT_EQ(prim.p1, prim.p0 + 1);
    for (const HatchRow& r : h.rows)
        EXPECT_TRUE(r.isEmpty());

    ScanlineHatch lines;
    lines.sources = s.list;
    lines.HatchLines(1.0f, 0.0f, false);
    Owned l { Take(lines) };
    ASSERT_EQ(l.paths.size(), 1);
    ASSERT_EQ(l.paths[0]->verts().size(), 10);
    ASSERT_EQ(l.paths[0]->prims().size(), 5) << "pieces only, no links";
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(l.paths[0]->verts()[i].pos, p.verts()[i].pos);
        EXPECT_EQ(l.paths[0]->verts()[i].flags, (i / 2) & 1);
    }
    for (const Prim& prim : l.paths[0]->prims())
        EXPECT_EQ(l.paths[0]->verts()[prim.p0].pos.y, l.paths[0]->verts()[prim.p1].pos.y);
}

TEST(ScanlineHatch, SeparateSquaresStartSeparatePaths)
{
    PathSet s;
    s.Square(0, 0, 4);
    s.Square(10, 0, 4);
    ScanlineHatch h;
    h.sources = s.list;
    h.HatchConnected(1.0f, 0.0f);
    Owned o { Take(h) };
    ASSERT_EQ(o.paths.size(), 2);
    for (PathShape* p : o.paths) {
        const float x0 = p->verts()[0].pos.x;
        for (const Vert& v : p->verts())
            EXPECT_LT(std::fabs(v.pos.x - x0), 4.01f) << "links stay inside one square";
        EXPECT_EQ(p->verts().size(), 8);
    }
}

TEST(ScanlineHatch, RotatedRowsRunAlongTheAngle)
{
    PathSet s;
    s.Polyline({ Point2(0, 0), Point2(5, 0), Point2(5, 10), Point2(0, 10) }, true);
    ScanlineHatch h;
    h.sources = s.list;
    h.HatchLines(1.0f, 90.0f, true);
    Owned o { Take(h) };
    ASSERT_FALSE(o.paths.isEmpty());
    int pieces = 0;
    for (PathShape* p : o.paths)
        for (const Prim& prim : p->prims()) {
            const Point2 a = p->verts()[prim.p0].pos;
            const Point2 b = p->verts()[prim.p1].pos;
            EXPECT_NEAR(a.x, b.x, 1e-4f);
            EXPECT_NEAR(std::fabs(a.y - b.y), 10.0f, 1e-3f);
            ++pieces;
        }
    EXPECT_EQ(pieces, 5);
    EXPECT_TRUE(s.store[0].verts()[1].pos == Point2(5, 0)) << "sources are untouched";
}

TEST(ScanlineHatch, RotatedSourceWithKnownBoundsLaysRowsOverItsTurnedCopy)
{
    PathSet s;
    s.Polyline({ Point2(0, 0), Point2(40, 0), Point2(40, 6), Point2(0, 6) }, true);
    // Bounds read before the hatch: the copy starts with them cached.
    const Rect2 before = s.list.first()->GetBounds();
    EXPECT_EQ(before.width, 40.0f);
    ScanlineHatch h;
    h.sources = s.list;
    h.HatchConnected(1.0f, 90.0f);
    Owned o { Take(h) };
    EXPECT_EQ(h.rows.size(), 40) << "one row per millimetre across the turned copy";
    ASSERT_EQ(o.paths.size(), 1);
    for (const Vert& v : o.paths[0]->verts()) {
        EXPECT_GE(v.pos.x, -1e-3f);
        EXPECT_LE(v.pos.x, 40.001f);
        EXPECT_GE(v.pos.y, -1e-3f);
        EXPECT_LE(v.pos.y, 6.001f);
    }
}

TEST(ScanlineHatch, VerticesOnRowsAndOddRepair)
{
    // A vertex on row 2 with the boundary passing through it counts once; the
    // peak at the top only touches row 4 and counts not at all.
    PathSet s;
    s.Polyline(
        { Point2(0, 0), Point2(10, 0), Point2(6, 2), Point2(10, 4.0f), Point2(5, 4), Point2(0, 4) }, true);
    s.Polyline({ Point2(20, 0), Point2(30, 0), Point2(25, 3) }, true);
    ScanlineHatch h;
    h.sources = s.list;
    h.spacing = 1.0f;
    h.Prepare();
    h.CollectCrossings();
    EXPECT_EQ(h.rows.size(), 4);
    EXPECT_EQ(h.rows[2].size(), 4) << "x 0 and 6 of the first shape, two of the triangle";
    EXPECT_EQ(h.rows[3].size(), 2) << "the triangle's apex lies on row 3 and touches only";

    ScanlineHatch odd;
    odd.sources = s.list;
    odd.spacing = 1.0f;
    odd.Prepare();
    odd.AddCrossing(1, 0.5f, 0, 0, 0, 1);
    odd.AddCrossing(2, 0.5f, 0, 0, 1, 0);
    odd.AddCrossing(3, 0.5f, 0, 1, 0, 1); // alone for its shape
    odd.AddCrossing(1, 0.1f, 1, 0, 0, 1);
    odd.AddCrossing(2, 0.95f, 1, 0, 1, 0);
    odd.AddCrossing(3, 0.5f, 1, 0, 2, 1);
    odd.AddCrossing(9, 0.5f, 99, 0, 2, 1); // outside: dropped
    odd.BuildLines();
    Owned o { Take(odd) };
    // Row 0 lost x=3, row 1 the crossing nearest a primitive end (x=2).
    QList<float> xs;
    for (PathShape* p : o.paths)
        for (const Vert& v : p->verts())
            xs.append(v.pos.x);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, QList<float>({ 1, 1, 2, 3 }));
}

TEST(ScanlineHatch, RerunDeletesEarlierOutputAndClearEmpties)
{
    PathSet s;
    s.Square(0, 0, 4);
    ScanlineHatch h;
    h.sources = s.list;
    h.HatchConnected(1.0f, 30.0f);
    EXPECT_FALSE(h.output.isEmpty());
    h.HatchConnected(0.5f, 0.0f);
    EXPECT_EQ(h.output.size(), 1);
    h.Clear();
    EXPECT_TRUE(h.output.isEmpty());
    EXPECT_TRUE(h.work.isEmpty());
}

TEST(ScanlineHatch, MissedBoundaryFindsTheBandsNoRowCrosses)
{
    // An outline 3 high with pointed ends at y 0 and 3 round an island from
    // y 0.5 to 2.5. Rows lie at 0 (touching the lowest corner only), 1 and 2,
    // so the bands below and above the island between x 2 and 8 meet none.
    struct Case
    {
        bool turned; // the same layout with x and y swapped, rows at 90 degrees
        float angle;
    };
    for (const Case& c : { Case { false, 0.0f }, Case { true, 90.0f } }) {
        SCOPED_TRACE(c.angle);
        auto at = [&](float x, float y) { return c.turned ? Point2(y, x) : Point2(x, y); };
        PathSet s;
        s.Polyline({ at(0, 0.2f), at(5, 0), at(10, 0.2f), at(10, 2.8f), at(5, 3), at(0, 2.8f) }, true);
        s.Polyline({ at(2, 0.5f), at(2, 2.5f), at(8, 2.5f), at(8, 0.5f) }, true);
        ScanlineHatch h;
        h.sources = s.list;
        h.HatchConnected(1.0f, c.angle);
        Owned missed { h.MissedBoundary() };
        Owned rows { Take(h) };
        ASSERT_EQ(missed.paths.size(), 4) << "both bands, each along the outline and the island";
        for (PathShape* p : missed.paths) {
            EXPECT_FALSE(p->IsClosed());
            float lo = 1e9f, hi = -1e9f, low = 1e9f, high = -1e9f;
            for (const Vert& v : p->verts()) {
                const Point2 q = c.turned ? Point2(v.pos.y, v.pos.x) : v.pos;
                lo = std::min(lo, q.x);
                hi = std::max(hi, q.x);
                low = std::min(low, q.y);
                high = std::max(high, q.y);
            }
            // Along one band, reaching a quarter row at most beyond its ends.
            EXPECT_TRUE(high < 0.5f + 0.25f + 1e-3f || low > 2.5f - 0.25f - 1e-3f) << low << " to " << high;
            EXPECT_LT(lo, 2.3f);
            EXPECT_GT(hi, 7.7f);
            EXPECT_GT(lo, 1.7f);
            EXPECT_LT(hi, 8.3f);
        }
    }

    // Rows through every part: nothing missed.
    PathSet plain;
    plain.Polyline({ Point2(0, 0), Point2(10, 0), Point2(10, 5), Point2(0, 5) }, true);
    ScanlineHatch h;
    h.sources = plain.list;
    h.HatchConnected(1.0f, 30.0f);
    Owned none { h.MissedBoundary() };
    Owned rows { Take(h) };
    EXPECT_TRUE(none.paths.isEmpty());
}

TEST(ScanlineHatch, MissedBoundaryClosesRoundAnAreaBetweenTwoRows)
{
    // A diamond 0.6 high between rows 0 and 1 (a small square below pins the
    // rows): the rows cut nothing of it. Far from the square the whole loop
    // is missed; with the square's cuts half a row from its left corner, the
    // stretch stops short of that corner.
    struct Case
    {
        float squareX;
        bool closed;
    };
    for (const Case& c : { Case { 30.0f, true }, Case { 0.0f, false } }) {
        SCOPED_TRACE(c.squareX);
        PathSet s;
        s.Polyline({ Point2(0, 0.5f), Point2(5, 0.2f), Point2(10, 0.5f), Point2(5, 0.8f) }, true);
        s.Polyline({ Point2(c.squareX, -1), Point2(c.squareX + 0.1f, -1), Point2(c.squareX + 0.1f, 0),
                       Point2(c.squareX, 0) },
            true);
        ScanlineHatch h;
        h.sources = s.list;
        h.HatchConnected(1.0f, 0.0f);
        Owned missed { h.MissedBoundary() };
        Owned rows { Take(h) };
        ASSERT_EQ(missed.paths.size(), 1);
        EXPECT_EQ(missed.paths[0]->IsClosed(), c.closed);
        float left = 1e9f;
        for (const Vert& v : missed.paths[0]->verts())
            left = std::min(left, v.pos.x);
        EXPECT_EQ(left < 0.01f, c.closed) << left;
    }
}
