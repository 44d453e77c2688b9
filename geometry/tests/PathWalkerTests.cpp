/*
 * Checks PathWalker on small paths whose lengths can be worked out by hand. The tests build a
 * PathShape, give its address to a walker through SetPath, move the walker by a distance or one
 * primitive at a time, then read its public state. That state carries over between calls, so later
 * expectations in a test depend on the moves before them. The path has to outlive its walkers,
 * which go on reading it after SetPath.
 */
#include "geometry/PathWalker.h"

#include "core/BezierMath.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Closed polygon of lines; vertex 0 repeats as the end of the last side.
void AddPolygon(PathShape& path, std::initializer_list<Point2> corners)
{
    // Indices start at the current vertex count, so a second polygon can be appended to the same
    // path: for the second square this is 4.
    const int first = int(path.verts().size());
    for (const Point2& c : corners)
        path.AddVert(c);
    const int n = int(corners.size());
    // With no corners the loop does not run, so the modulo by n never divides by zero.
    for (int i = 0; i < n; ++i)
        path.AddPrim(Prim::Line, first + i, first + (i + 1) % n);
}

void Square(PathShape& path, float side)
{
    AddPolygon(path, { Point2(0, 0), Point2(side, 0), Point2(side, side), Point2(0, side) });
}

} // namespace

TEST(PathWalker, SquareWalkWithAndWithoutWrap)
{
    PathShape path;
    Square(path, 10);
    PathWalker w;
    w.SetPath(&path);
    // Three sides use up 30 of the 35, leaving 5 on side 3, which runs from (0, 10) down to (0,
    // 0): t is 0.5 and y is 5.
    EXPECT_TRUE(w.Advance(35, false));
    EXPECT_EQ(w.primIndex, 3);
    EXPECT_NEAR(w.t, 0.5f, 1e-6f);
    EXPECT_NEAR(w.distance, 35.0f, 1e-5f);
    Point2 p;
    w.GetPoint(p);
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 5.0f, 1e-5f);

    PathWalker end;
    end.SetPath(&path);
    // 45 exceeds the perimeter of 40. Without wrap the call fails and leaves the walker at the
    // start of primitive 0, not at the end of the path.
    EXPECT_FALSE(end.Advance(45, false));
    EXPECT_EQ(end.primIndex, 0);
    EXPECT_EQ(end.t, 0.0f);
    EXPECT_EQ(end.lineOffset, 0.0f);

    PathWalker wrap;
    wrap.SetPath(&path);
    wrap.wrap = true;
    EXPECT_TRUE(wrap.Advance(45, false));
    EXPECT_EQ(wrap.primIndex, 0);
    EXPECT_NEAR(wrap.t, 0.5f, 1e-6f);
    // The distance keeps the full 45; it is not reduced by the perimeter of 40 when the walk
    // wraps.
    EXPECT_NEAR(wrap.distance, 45.0f, 1e-5f);
}

TEST(PathWalker, WorldTransformAppliesToAdvanceButNotToLineWalk)
{
    PathShape path;
    Square(path, 10);
    path.Transform.Scale(2, 2);
    PathWalker w;
    w.SetPath(&path);
    // Scaled sides are 20 long, so 30 ends halfway along side 1. The line walk below uses the
    // unscaled 10, so 15 reaches the same place.
    EXPECT_TRUE(w.Advance(30, false));
    EXPECT_EQ(w.primIndex, 1);
    EXPECT_NEAR(w.t, 0.5f, 1e-6f);
    Point2 p, dir;
    w.GetPointAndDirection(p, dir);
    EXPECT_NEAR(p.x, 20.0f, 1e-4f);
    EXPECT_NEAR(p.y, 10.0f, 1e-4f);
    // The direction is not normalised: its length is that of the whole scaled side.
    EXPECT_NEAR(dir.y, 20.0f, 1e-4f);

    PathWalker lines;
    lines.SetPath(&path);
    EXPECT_TRUE(lines.AdvanceOnLines(15, false));
    EXPECT_EQ(lines.primIndex, 1);
    EXPECT_NEAR(lines.t, 0.5f, 1e-6f);
}

TEST(PathWalker, NegativeAndTinyDistances)
{
    PathShape path;
    Square(path, 10);
    PathWalker w;
    w.SetPath(&path);
    EXPECT_FALSE(w.Advance(-1, false));
    // The second argument decides whether a negative distance is accepted.
    EXPECT_TRUE(w.Advance(-1, true));
    EXPECT_FALSE(w.AdvanceOnLines(-1, false));
    // A step this small succeeds but moves nothing, so distance and t stay exactly zero.
    EXPECT_TRUE(w.Advance(1e-9f, false));
    EXPECT_EQ(w.distance, 0.0f);
    EXPECT_EQ(w.t, 0.0f);
}

TEST(PathWalker, AdvanceByZeroSkipsDegeneratePrimitives)
{
    PathShape path;
    for (Point2 p : { Point2(0, 0), Point2(0, 0), Point2(0, 0), Point2(5, 0) })
        path.AddVert(p);
    path.AddPrim(Prim::Line, 0, 1);
    path.AddPrim(Prim::Line, 1, 2);
    path.AddPrim(Prim::Line, 2, 3);
    PathWalker w;
    w.SetPath(&path);
    // The first two lines have no length, so even a zero step moves on to the line that has one.
    EXPECT_TRUE(w.Advance(0, false));
    EXPECT_EQ(w.primIndex, 2);

    PathShape flat;
    for (Point2 p : { Point2(1, 1), Point2(1, 1), Point2(1, 1) })
        flat.AddVert(p);
    flat.AddPrim(Prim::Line, 0, 1);
    flat.AddPrim(Prim::Line, 1, 2);
    PathWalker f;
    f.SetPath(&flat);
    // With no primitive of any length to stop on, the call fails and the index is back at 0.
    EXPECT_FALSE(f.Advance(0, false));
    EXPECT_EQ(f.primIndex, 0);
}

TEST(PathWalker, LineWalkParksAtEndWithoutWrap)
{
    PathShape path;
    Square(path, 10);
    PathWalker w;
    w.SetPath(&path);
    // 50 is past the perimeter of 40. Unlike Advance, the line walk stops at the end of the last
    // side, with lineOffset equal to that side's length.
    EXPECT_FALSE(w.AdvanceOnLines(50, false));
    EXPECT_EQ(w.primIndex, 3);
    EXPECT_EQ(w.t, 1.0f);
    EXPECT_FLOAT_EQ(w.lineOffset, 10.0f);
}

TEST(PathWalker, NewContourOnSubpathChange)
{
    PathShape path;
    Square(path, 10);
    // The second square holds primitives 4 to 7, so stepping from 3 to 4 changes the subpath.
    AddPolygon(path, { Point2(20, 0), Point2(30, 0), Point2(30, 10), Point2(20, 10) });

    PathWalker walk;
    walk.SetPath(&path);
    walk.newContour = false;
    walk.Advance(45, false);
    EXPECT_EQ(walk.primIndex, 4);
    EXPECT_FALSE(walk.newContour) << "Advance never touches the flag";

    PathWalker lines;
    lines.SetPath(&path);
    // 35 stays on side 3 of the first square; the 10 after it makes 45 and crosses into the
    // second.
    lines.AdvanceOnLines(35, false);
    EXPECT_FALSE(lines.newContour);
    lines.AdvanceOnLines(10, false);
    EXPECT_EQ(lines.primIndex, 4);
    EXPECT_TRUE(lines.newContour);

    PathWalker prims;
    prims.SetPath(&path);
    prims.newContour = false;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(prims.NextPrim());
    EXPECT_FALSE(prims.newContour);
    EXPECT_TRUE(prims.NextPrim());
    EXPECT_TRUE(prims.newContour);
    EXPECT_FLOAT_EQ(prims.distance, 40.0f);

    PathWalker linePrims;
    linePrims.SetPath(&path);
    for (int i = 0; i < 3; ++i)
        linePrims.NextLinePrim();
    EXPECT_FALSE(linePrims.newContour);
    linePrims.NextLinePrim();
    EXPECT_TRUE(linePrims.newContour);
    for (int i = 0; i < 3; ++i)
        linePrims.NextLinePrim();
    // Seven steps have reached primitive 7, so this one goes back to 0 and reports that by
    // returning false.
    EXPECT_FALSE(linePrims.NextLinePrim()) << "wrapping to primitive 0";
    EXPECT_EQ(linePrims.primIndex, 0);
}

TEST(PathWalker, BezierLengthAndWalk)
{
    // A quarter circle of radius 10 as one Bezier.
    const float k = 0.5522847f * 10;
    const Point2 p0(10, 0), c0(10, k), c1(k, 10), p1(0, 10);
    const float len = BezierLength(p0, c0, c1, p1);
    EXPECT_NEAR(len, 15.708f, 0.01f);

    float t = 0;
    EXPECT_NEAR(BezierAdvance(p0, c0, c1, p1, t, len / 2), len / 2, 1e-4f);
    EXPECT_NEAR(t, 0.5f, 0.01f);
    t = 0.5f;
    // From t 0.5 only half the curve is left, so asking for 100 stops at t 1 and returns the
    // length really covered.
    const float rest = BezierAdvance(p0, c0, c1, p1, t, 100);
    EXPECT_EQ(t, 1.0f);
    EXPECT_NEAR(rest, len / 2, 0.01f);
    t = 0.2f;
    EXPECT_EQ(BezierAdvance(p0, c0, c1, p1, t, 0), 0.0f);

    // Four coincident points must not hang the step search.
    EXPECT_EQ(BezierLength(p0, p0, p0, p0), 0.0f);

    PathShape path;
    Vert a, b;
    a.pos = p0;
    // The curve takes the c0 handle of its first vertex and the c1 handle of its last.
    a.c0 = c0;
    b.pos = p1;
    b.c1 = c1;
    path.AddVert(a);
    path.AddVert(b);
    path.AddPrim(Prim::Bezier, 0, 1);
    PathWalker w;
    w.SetPath(&path);
    EXPECT_NEAR(w.PrimLength(), len, 1e-5f);
    EXPECT_TRUE(w.Advance(len / 4, false));
    EXPECT_NEAR(w.distance, len / 4, 1e-4f);
    Point2 pt;
    w.GetPoint(pt);
    EXPECT_NEAR(pt.Length(), 10.0f, 0.01f);
    // The walker already stands a quarter of the way along, so a further full length overshoots
    // the only primitive.
    EXPECT_FALSE(w.Advance(len, false));
    EXPECT_EQ(w.primIndex, 0);
}

TEST(PathWalker, VanishingEndTangentUsesEarlierParameter)
{
    // c1 lies only 0.05 from p1, so the tangent almost vanishes at the end of the curve. From
    // 0.985 on, the direction has to match the one at 0.98.
    const Point2 p0(0, 0), c0(5, 5), c1(10, 0.05f), p1(10, 0);
    PathShape path;
    Vert a, b;
    a.pos = p0;
    a.c0 = c0;
    b.pos = p1;
    b.c1 = c1;
    path.AddVert(a);
    path.AddVert(b);
    path.AddPrim(Prim::Bezier, 0, 1);
    PathWalker w;
    w.SetPath(&path);
    const Point2 at98 = BezierTangent(p0, c0, c1, p1, 0.98f);
    for (float t : { 0.985f, 0.99f, 1.0f }) {
        w.t = t;
        Point2 pt, dir;
        w.GetPointAndDirection(pt, dir);
        EXPECT_NEAR(dir.x, at98.x, 1e-4f) << t;
        EXPECT_NEAR(dir.y, at98.y, 1e-4f) << t;
    }
    Point2 pt, dir;
    w.GetEndPointAndDirection(pt, dir);
    EXPECT_EQ(pt, p1);
    EXPECT_NEAR(dir.x, at98.x, 1e-4f);
}

TEST(PathWalker, GetPointLeavesOutputOnBadIndex)
{
    PathShape path;
    Square(path, 10);
    PathWalker w;
    w.SetPath(&path);
    // The square has primitives 0 to 3, so 4 is just past the end. The preset (7, 7) shows whether
    // GetPoint wrote anything.
    w.primIndex = 4;
    Point2 p(7, 7);
    w.GetPoint(p);
    EXPECT_EQ(p, Point2(7, 7));
}
