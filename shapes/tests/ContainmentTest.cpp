#include "ShapeTestSupport.h"

#include "shapes/GroupShape.h"

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<PathShape> Poly(std::initializer_list<Point2> pts, bool closed)
{
    return std::unique_ptr<PathShape>(MakePolyline(pts, closed));
}

// A polygon of n corners on an ellipse around c, turned by angle.
std::unique_ptr<PathShape> Ellipse(Point2 c, float rx, float ry, int n, double angle = 0)
{
    auto p = std::make_unique<PathShape>();
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double x = rx * std::cos(a), y = ry * std::sin(a);
        p->AddVert(Point2(c.x + float(x * std::cos(angle) - y * std::sin(angle)),
            c.y + float(x * std::sin(angle) + y * std::cos(angle))));
    }
    for (int i = 0; i < n; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % n);
    return p;
}

std::unique_ptr<PathShape> Regular(Point2 c, float r, int n)
{
    return Ellipse(c, r, r, n);
}

} // namespace

TEST(Containment, PointsAgainstASquare)
{
    std::unique_ptr<PathShape> sq(MakeSquare(0, 0, 10));
    struct Case
    {
        Point2 p;
        bool inside;
        bool onOutline;
    } cases[] = {
        { { 5, 5 }, true, false },
        { { 5, 10 }, true, true },
        { { 5, 0 }, true, true },
        { { 10, 5 }, true, true },
        { { 0, 0 }, true, true },
        { { 10.001f, 5 }, false, false },
        { { 5, -0.001f }, false, false },
        { { -1, 5 }, false, false },
    };
    for (const Case& c : cases) {
        bool on = !c.onOutline;
        EXPECT_EQ(sq->ContainsPoint(c.p, &on), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(on, c.onOutline) << c.p.x << "," << c.p.y;
    }
    EXPECT_TRUE(sq->ContainsPoint(Point2(5, 5)));
}

TEST(Containment, VertexAtTheRayHeightCountsZeroOneOrTwo)
{
    // Each path puts a vertex at (5, 0), to the right of the tested point
    // (0, 0); a long closing edge far to the left keeps the count honest.
    struct Case
    {
        const char* name;
        std::initializer_list<Point2> pts;
        int crossingsThroughVertex;
    } cases[] = {
        { "one edge below, one above", { { 5, -3 }, { 5, 0 }, { 6, 3 } }, 1 },
        { "both edges go up", { { 4, 3 }, { 5, 0 }, { 6, 3 } }, 0 },
        { "both edges go down", { { 4, -3 }, { 5, 0 }, { 6, -3 } }, 2 },
    };
    for (const Case& c : cases) {
        PathShape p;
        for (const Point2& q : c.pts)
            p.AddVert(q);
        p.AddPrim(Prim::Line, 0, 1);
        p.AddPrim(Prim::Line, 1, 2);
        // Pad the bounds so that the origin is inside them.
        p.AddVert(Point2(-1, -4));
        p.AddVert(Point2(-1, 4));
        p.AddPrim(Prim::Line, 3, 3);
        p.Verts.list[3].pos = Point2(-1, -4);
        const bool inside = p.ContainsPoint(Point2(0, 0));
        EXPECT_EQ(inside, (c.crossingsThroughVertex & 1) == 1) << c.name;
    }
}

TEST(Containment, PointVeryCloseToASlantedEdgeIsOnTheOutline)
{
    auto tri = Poly({ { 0, 0 }, { 10, 10 }, { 10, 0 } }, true);
    bool on = false;
    EXPECT_TRUE(tri->ContainsPoint(Point2(5, 5), &on));
    EXPECT_TRUE(on);
    EXPECT_FALSE(tri->ContainsPoint(Point2(4, 5), &on));
    EXPECT_FALSE(on);
}

TEST(Containment, OpenPathCountsOnlyItsOwnSegmentsForPoints)
{
    // Open on the right: the ray of (5, 5) meets nothing, the opening is
    // not closed for points.
    auto c = Poly({ { 10, 0 }, { 0, 0 }, { 0, 10 }, { 10, 10 } }, false);
    EXPECT_FALSE(c->ContainsPoint(Point2(5, 5)));
    EXPECT_TRUE(c->ContainsPoint(Point2(10, 10))); // on it
    // Open on the left: the ray meets the right side once.
    auto d = Poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, false);
    EXPECT_TRUE(d->ContainsPoint(Point2(5, 5)));

    // ContainsShape closes it from its last end to its first start.
    auto inner = Poly({ { 2, 4 }, { 9, 4 }, { 9, 6 }, { 2, 6 } }, true);
    EXPECT_TRUE(c->ContainsShape(*inner));
}

TEST(Containment, PointsAgainstCurves)
{
    PathShape lens;
    AddCurve(lens, Point2(0, 0), Point2(0, 10), Point2(10, 10), Point2(10, 0));
    lens.AddPrim(Prim::Line, 1, 0);
    EXPECT_TRUE(lens.ContainsPoint(Point2(5, 5)));
    EXPECT_FALSE(lens.ContainsPoint(Point2(5, 7.6f)));
    EXPECT_FALSE(lens.ContainsPoint(Point2(0.2f, 5)));

    PathShape none;
    EXPECT_FALSE(none.ContainsPoint(Point2(0, 0)));
}

TEST(Containment, PointInAChildUsesWorldCoordinates)
{
    GroupShape g;
    g.Transform = Matrix2(Point2(100, 0));
    auto* sq = MakeSquare(0, 0, 10);
    g.AddChild(sq, true);
    EXPECT_TRUE(sq->ContainsPoint(Point2(105, 5)));
    EXPECT_FALSE(sq->ContainsPoint(Point2(5, 5)));
}

TEST(Containment, ShapeInsideOutsideAndTouching)
{
    std::unique_ptr<PathShape> outer(MakeSquare(0, 0, 10));
    struct Case
    {
        const char* name;
        std::unique_ptr<PathShape> other;
        bool contained;
    };
    std::vector<Case> cases;
    cases.push_back({ "well inside", Poly({ { 2, 2 }, { 8, 2 }, { 8, 8 }, { 2, 8 } }, true), true });
    cases.push_back({ "touching at a container vertex", Poly({ { 0, 0 }, { 5, 2 }, { 2, 5 } }, true), true });
    cases.push_back(
        { "vertex on an edge away from its ends", Poly({ { 5, 0 }, { 7, 4 }, { 3, 4 } }, true), false });
    cases.push_back({ "the same outline", Poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true), true });
    cases.push_back({ "sticking out", Poly({ { 5, 5 }, { 15, 5 }, { 15, 8 } }, true), false });
    cases.push_back({ "far away", Poly({ { 50, 50 }, { 51, 50 }, { 51, 51 } }, true), false });
    for (Case& c : cases)
        EXPECT_EQ(outer->ContainsShape(*c.other), c.contained) << c.name;
}

TEST(Containment, ShapeCrossingAConcaveNotch)
{
    // A U shape; the bar across the notch has every vertex inside.
    auto u = Poly(
        { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 7, 10 }, { 7, 3 }, { 3, 3 }, { 3, 10 }, { 0, 10 } }, true);
    auto bar = Poly({ { 1, 6 }, { 9, 6 }, { 9, 7 }, { 1, 7 } }, true);
    EXPECT_FALSE(u->ContainsShape(*bar));
    auto leg = Poly({ { 1, 6 }, { 2, 6 }, { 2, 7 }, { 1, 7 } }, true);
    EXPECT_TRUE(u->ContainsShape(*leg));
}

TEST(Containment, CornerShortcutOnlyForConvexContainers)
{
    // A U of 12 vertices and an ellipse of 16 over its notch: the four
    // corners of the ellipse's box lie in the U's base and arms, yet the
    // ellipse crosses the notch.
    auto u = Poly({ { 0, 0 }, { 30, 0 }, { 30, 30 }, { 26, 30 }, { 26, 20 }, { 26, 10 }, { 20, 10 },
                      { 10, 10 }, { 4, 10 }, { 4, 20 }, { 4, 30 }, { 0, 30 } },
        true);
    auto gon = Ellipse(Point2(15, 15), 13, 10, 16);
    ASSERT_GT(u->Verts.list.size(), 8);
    ASSERT_GT(gon->Verts.list.size(), 12);
    for (const Point2& c : gon->GetBounds().Corners())
        ASSERT_TRUE(u->ContainsPoint(c)) << c.x << "," << c.y;
    EXPECT_FALSE(u->ContainsShape(*gon));

    // A convex container keeps the shortcut and its answers.
    auto big = Regular(Point2(0, 0), 100, 20);
    EXPECT_TRUE(big->ContainsShape(*Regular(Point2(0, 0), 10, 16)));
    EXPECT_TRUE(big->ContainsShape(*Ellipse(Point2(0, 0), 90, 20, 16, 0.3)));
    EXPECT_FALSE(big->ContainsShape(*Regular(Point2(200, 0), 10, 16)));
}

TEST(Containment, CornerShortcutIsNotTakenForAContainerWithAHole)
{
    // A ring (outer 40-gon, a 20-gon hole) and a long thin ellipse along the
    // diagonal: its box corners lie in the band, its middle over the hole.
    auto ring = Regular(Point2(0, 0), 100, 40);
    ring->AppendPath(*Regular(Point2(0, 0), 50, 20));
    auto bar = Ellipse(Point2(0, 0), 95, 5, 16, M_PI / 4);
    for (const Point2& c : bar->GetBounds().Corners())
        ASSERT_TRUE(ring->ContainsPoint(c)) << c.x << "," << c.y;
    EXPECT_FALSE(ring->ContainsShape(*bar));
    EXPECT_FALSE(ring->ContainsShape(*Regular(Point2(0, 0), 10, 16))); // in the hole
    EXPECT_TRUE(ring->ContainsShape(*Regular(Point2(75, 0), 10, 16))); // in the band
}

TEST(Containment, CurvesInTheEdgeTest)
{
    std::unique_ptr<PathShape> outer(MakeSquare(0, 0, 10));
    PathShape arch;
    AddCurve(arch, Point2(2, 2), Point2(2, 9), Point2(8, 9), Point2(8, 2));
    arch.AddPrim(Prim::Line, 1, 0);
    EXPECT_TRUE(outer->ContainsShape(arch));

    PathShape tall; // bulges over the top edge though its vertices are inside
    AddCurve(tall, Point2(2, 2), Point2(2, 14), Point2(8, 14), Point2(8, 2));
    tall.AddPrim(Prim::Line, 1, 0);
    outer->AddVert(Point2(5, 20)); // widen the container's bounds only
    outer->InvalidateAll();
    EXPECT_FALSE(outer->ContainsShape(tall));

    PathShape dome;
    AddCurve(dome, Point2(-5, 0), Point2(-5, 30), Point2(15, 30), Point2(15, 0));
    dome.AddPrim(Prim::Line, 1, 0);
    EXPECT_TRUE(dome.ContainsShape(arch));
    EXPECT_FALSE(arch.ContainsShape(dome));
}

TEST(Containment, EmptyContainerContainsNothing)
{
    PathShape empty;
    empty.AddVert(Point2(0, 0));
    empty.AddVert(Point2(10, 10));
    std::unique_ptr<PathShape> sq(MakeSquare(2, 2, 1));
    EXPECT_FALSE(empty.ContainsShape(*sq));
}
