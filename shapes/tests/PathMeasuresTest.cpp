#include "ShapeTestSupport.h"

#include <QPainterPath>

#include <cmath>
#include <memory>

namespace {

constexpr float Kappa = 0.5522847f;

// Two squares one after the other, each closing on a separate vertex equal
// in every field to its own first vertex.
std::unique_ptr<PathShape> TwoSquaresClosingOnCopies()
{
    auto p = std::make_unique<PathShape>();
    for (float ox : { 0.0f, 20.0f }) {
        const int base = int(p->Verts.list.size());
        for (Point2 q : { Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10), Point2(0, 0) })
            p->AddVert(q + Point2(ox, 0));
        for (int i = 0; i < 4; ++i)
            p->AddPrim(Prim::Line, base + i, base + i + 1);
    }
    return p;
}

} // namespace

TEST(PathMeasures, IsAllLines)
{
    PathShape empty;
    EXPECT_TRUE(empty.IsAllLines());
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 1));
    EXPECT_TRUE(p->IsAllLines());
    AddCurve(*p, Point2(5, 0), Point2(5, 1), Point2(6, 1), Point2(6, 0));
    EXPECT_FALSE(p->IsAllLines());
}

TEST(PathMeasures, FindBreak)
{
    int next = -1, prev = -1;
    PathShape empty;
    EXPECT_FALSE(empty.FindBreak(next, prev));
    std::unique_ptr<PathShape> loop(MakeSquare(0, 0, 1));
    EXPECT_FALSE(loop->FindBreak(next, prev));
    std::unique_ptr<PathShape> open(MakePolyline({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, false));
    ASSERT_TRUE(open->FindBreak(next, prev));
    EXPECT_EQ(next, 0);
    EXPECT_EQ(prev, 2);
    auto two = TwoSquaresClosingOnCopies();
    ASSERT_TRUE(two->FindBreak(next, prev));
    EXPECT_EQ(next, 0);
    EXPECT_EQ(prev, 7);
}

TEST(PathMeasures, IsConnectedComparesVertexValues)
{
    auto two = TwoSquaresClosingOnCopies();
    EXPECT_TRUE(two->IsConnected());
    EXPECT_FALSE(two->IsClosed());

    std::unique_ptr<PathShape> open(MakePolyline({ { 0, 0 }, { 1, 0 }, { 2, 0 } }, false));
    EXPECT_FALSE(open->IsConnected());
    EXPECT_FALSE(open->HasFlag(Shape::PathFlagDirty));

    // An open run before a closed one: false, and recomputed on every call.
    std::unique_ptr<PathShape> openFirst(MakePolyline({ { 0, 0 }, { 1, 0 }, { 2, 0 } }, false));
    openFirst->AppendPath(*std::unique_ptr<PathShape>(MakeSquare(5, 0, 1)));
    EXPECT_FALSE(openFirst->IsConnected());
    EXPECT_TRUE(openFirst->HasFlag(Shape::PathFlagDirty));

    // The last loop may close on a vertex equal in position only.
    auto last = TwoSquaresClosingOnCopies();
    last->Verts.list[9].c0 = Point2(5, 5);
    EXPECT_TRUE(last->IsConnected());
    // Not so for an earlier loop.
    auto first = TwoSquaresClosingOnCopies();
    first->Verts.list[4].c0 = Point2(5, 5);
    EXPECT_FALSE(first->IsConnected());
}

TEST(PathMeasures, LengthOfLinesAndCurves)
{
    std::unique_ptr<PathShape> sq(MakeSquare(0, 0, 10));
    EXPECT_DOUBLE_EQ(sq->GetLength(nullptr), 40.0);
    const Matrix2 twice(2.0f);
    EXPECT_DOUBLE_EQ(sq->GetLength(&twice), 80.0);
    sq->Transform = Matrix2(3.0f);
    EXPECT_DOUBLE_EQ(sq->GetLength(nullptr), 120.0);

    PathShape straight;
    AddCurve(straight, Point2(0, 0), Point2(3, 4), Point2(6, 8), Point2(9, 12));
    EXPECT_NEAR(straight.GetLength(nullptr), 15.0, 1e-3);

    PathShape quarter;
    AddCurve(quarter, Point2(10, 0), Point2(10, 10 * Kappa), Point2(10 * Kappa, 10), Point2(0, 10));
    EXPECT_NEAR(quarter.GetLength(nullptr), 15.708, 0.01);
    EXPECT_NEAR(quarter.PrimitiveLength(0, nullptr), quarter.GetLength(nullptr), 1e-9);

    PathShape empty;
    EXPECT_EQ(empty.GetLength(nullptr), 0.0);
}

TEST(PathMeasures, LengthOfCurvesFoldedOntoTheirStartEnds)
{
    // Every point of the curve coincides: the step search has no line to
    // measure against and must still end.
    PathShape point;
    AddCurve(point, Point2(1, 1), Point2(1, 1), Point2(1, 1), Point2(1, 1));
    EXPECT_NEAR(point.GetLength(nullptr), 0.0, 1e-5);

    // Start and the point at 2/3 coincide while the curve is not a point.
    PathShape folded;
    AddCurve(folded, Point2(0, 0), Point2(9, 9), Point2(-4.5f, -4.5f), Point2(0, 0));
    const double len = folded.GetLength(nullptr);
    EXPECT_TRUE(std::isfinite(len));
    EXPECT_GT(len, 0.0);
}

TEST(PathMeasures, SignedAreaTable)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<PathShape> path;
        float area;
    };
    std::vector<Case> cases;
    cases.push_back({ "ccw unit square", std::unique_ptr<PathShape>(MakeSquare(0, 0, 1, true)), 1.0f });
    cases.push_back({ "cw unit square", std::unique_ptr<PathShape>(MakeSquare(0, 0, 1, false)), -1.0f });
    cases.push_back({ "open three sides",
        std::unique_ptr<PathShape>(MakePolyline({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, false)), 1.0f });
    auto circle = std::make_unique<PathShape>();
    AddCurve(*circle, Point2(0, 0), Point2(10, 10), Point2(-10, 10), Point2(0, 0));
    circle->Prims.list[0].p1 = 0;
    cases.push_back({ "single closed curve", std::move(circle), 0.0f });
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.path->SignedArea(nullptr), c.area) << c.name;

    std::unique_ptr<PathShape> sq(MakeSquare(0, 0, 1));
    const Matrix2 scale(3.0f);
    EXPECT_FLOAT_EQ(sq->SignedArea(&scale), 9.0f);
}

TEST(PathMeasures, SignedAreaOfACircleOfCurves)
{
    PathShape p;
    const float r = 10, k = r * Kappa;
    const Point2 pts[4] = { { r, 0 }, { 0, r }, { -r, 0 }, { 0, -r } };
    const Point2 out[4] = { { r, k }, { -k, r }, { -r, -k }, { k, -r } }; // c0 of each vertex
    const Point2 in[4] = { { r, -k }, { k, r }, { -r, k }, { -k, -r } }; // c1 of each vertex
    for (int i = 0; i < 4; ++i) {
        Vert v;
        v.pos = pts[i];
        v.c0 = out[i];
        v.c1 = in[i];
        p.AddVert(v);
    }
    for (int i = 0; i < 4; ++i)
        p.AddPrim(Prim::Bezier, i, (i + 1) % 4);
    EXPECT_NEAR(p.SignedArea(nullptr), float(M_PI) * r * r, 1.0f);
}

TEST(PathMeasures, BezierControls)
{
    PathShape p;
    p.AddVert(Point2(0, 0));
    p.AddVert(Point2(1, 0));
    p.AddPrim(Prim::Line, 0, 1);
    AddCurve(p, Point2(0, 0), Point2(1, 2), Point2(3, 4), Point2(5, 6));
    Point2 out[4];
    EXPECT_FALSE(p.GetBezierControls(0, out));
    ASSERT_TRUE(p.GetBezierControls(1, out));
    EXPECT_EQ(out[1].x, 1.0f);
    EXPECT_EQ(out[2].y, 4.0f);
    EXPECT_EQ(out[3].x, 5.0f);
}

TEST(PathMeasures, PainterPathMovesForEachRun)
{
    std::unique_ptr<PathShape> lines(MakePolyline({ { 0, 0 }, { 1, 0 } }, false));
    const int a = lines->AddVert(Point2(5, 5)), b = lines->AddVert(Point2(6, 5));
    lines->AddPrim(Prim::Line, a, b);
    const QPainterPath pp = lines->ToPainterPath();
    int moves = 0;
    for (int i = 0; i < pp.elementCount(); ++i)
        moves += pp.elementAt(i).isMoveTo();
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(pp.elementCount(), 4);

    std::unique_ptr<PathShape> closed(MakePolyline({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 0 } }, false));
    const QPainterPath cp = closed->ToPainterPath();
    EXPECT_EQ(cp.elementCount(), 4);
    EXPECT_TRUE(cp.contains(QPointF(0.8, 0.3)));
}

TEST(PathMeasures, InsideSideOfEdges)
{
    std::unique_ptr<PathShape> sq(MakeSquare(0, 0, 10)); // bottom, right, top, left
    EXPECT_TRUE(sq->InsideTowardPosY(0));
    EXPECT_FALSE(sq->InsideTowardNegY(0));
    EXPECT_FALSE(sq->InsideTowardPosY(2));
    EXPECT_TRUE(sq->InsideTowardNegY(2));
    EXPECT_FALSE(sq->InsideTowardPosY(1)); // vertical edge
    EXPECT_TRUE(sq->InsideTowardNegX(1));
    EXPECT_FALSE(sq->InsideTowardPosX(1));
    EXPECT_TRUE(sq->InsideTowardPosX(3));
    EXPECT_FALSE(sq->InsideTowardPosX(0)); // horizontal edge

    std::unique_ptr<PathShape> open(MakePolyline({ { 0, 0 }, { 1, 0 } }, false));
    EXPECT_TRUE(open->InsideTowardPosY(0));
    EXPECT_TRUE(open->InsideTowardNegY(0));
}
