#include "ShapeTestSupport.h"

#include "shapes/VertList.h"

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<PathShape> Sq(float x, float y, float side, bool ccw = true)
{
    return std::unique_ptr<PathShape>(MakeSquare(x, y, side, ccw));
}

std::unique_ptr<PathShape> Poly(std::initializer_list<Point2> pts, bool closed)
{
    return std::unique_ptr<PathShape>(MakePolyline(pts, closed));
}

QList<Prim> Prims(std::initializer_list<std::pair<int, int>> ends)
{
    QList<Prim> out;
    for (auto [a, b] : ends)
        out.append(Prim { Prim::Line, a, b });
    return out;
}

} // namespace

TEST(PathQueries, ContainsPointRawTable)
{
    auto sq = Sq(0, 0, 10);
    struct Case
    {
        Point2 p;
        bool inside;
    } cases[] = {
        { { 5, 5 }, true },
        { { 5, 0 }, true },
        { { 10, 5 }, true },
        { { 0, 0 }, true },
        { { 10, 10 }, true },
        { { 11, 5 }, false },
        { { 5, -0.01f }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sq->ContainsPointRaw(c.p), c.inside) << c.p.x << "," << c.p.y;

    // An open path is closed by a segment from its last end to its first start.
    auto open = Poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, false);
    EXPECT_TRUE(open->ContainsPointRaw(Point2(5, 5)));
    EXPECT_TRUE(open->ContainsPointRaw(Point2(0, 5)));
}

TEST(PathQueries, ContainsPathRaw)
{
    auto outer = Sq(0, 0, 10);
    auto inner = Sq(2, 2, 2);
    EXPECT_TRUE(outer->ContainsPathRaw(*inner, false));
    EXPECT_FALSE(inner->ContainsPathRaw(*outer, false));

    // A vertex exactly on the outline passes.
    auto touching = Poly({ { 0, 5 }, { 5, 3 }, { 5, 7 } }, true);
    EXPECT_TRUE(outer->ContainsPathRaw(*touching, false));

    // An L-shaped container whose notch a triangle bridges: vertices inside,
    // edges crossing.
    auto ell = Poly(
        { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 6, 10 }, { 6, 4 }, { 4, 4 }, { 4, 10 }, { 0, 10 } }, true);
    auto bridge = Poly({ { 2, 8 }, { 8, 8 }, { 5, 1 } }, true);
    EXPECT_TRUE(ell->ContainsPathRaw(*bridge, true));
    EXPECT_FALSE(ell->ContainsPathRaw(*bridge, false));
}

TEST(PathQueries, CrossesPathRawIgnoresMeetingsAtEnds)
{
    auto a = Sq(0, 0, 10);
    auto sharingEdge = Sq(10, 0, 10);
    EXPECT_FALSE(a->CrossesPathRaw(*sharingEdge));
    auto overlapping = Sq(5, 5, 10);
    EXPECT_TRUE(a->CrossesPathRaw(*overlapping));
    auto apart = Sq(50, 50, 1);
    EXPECT_FALSE(a->CrossesPathRaw(*apart));
}

TEST(PathQueries, ProjectionSignsAgree)
{
    auto line = Poly({ { 0, 0 }, { 1, 0 } }, false);
    auto right = Poly({ { 2, 1 }, { 3, 5 } }, false);
    auto mixed = Poly({ { 2, 1 }, { -3, 5 } }, false);
    EXPECT_TRUE(line->ProjectionSignsAgree(*right, false));
    EXPECT_FALSE(line->ProjectionSignsAgree(*mixed, false));
    PathShape empty;
    EXPECT_TRUE(line->ProjectionSignsAgree(empty, false));
    EXPECT_FALSE(line->ProjectionSignsAgree(*right, true)); // bounds not within
}

TEST(PathQueries, RectangleCorners)
{
    auto sq = Sq(0, 0, 10);
    Matrix2 rot;
    rot.SetRotation(float(M_PI / 6));
    sq->SetTransform(rot);
    const RectCorners r = sq->GetRectangleCorners();
    EXPECT_TRUE(r.valid);
    EXPECT_NEAR(r.B.x, 10 * std::cos(M_PI / 6), 1e-4);

    auto rhombus = Poly({ { 0, 0 }, { 10, 0 }, { 15, 8 }, { 5, 8 } }, true);
    EXPECT_FALSE(rhombus->GetRectangleCorners().valid);
    auto triangle = Poly({ { 0, 0 }, { 10, 0 }, { 5, 8 } }, true);
    EXPECT_FALSE(triangle->GetRectangleCorners().valid);
    auto rect = Poly({ { 0, 0 }, { 20, 0 }, { 20, 5 }, { 0, 5 } }, true);
    EXPECT_TRUE(rect->GetRectangleCorners().valid);
}

TEST(PathQueries, OrderByConnectionRegroupsInterleavedTriangles)
{
    PathShape p;
    for (Point2 q : { Point2(0, 0), Point2(1, 0), Point2(0, 1), Point2(5, 0), Point2(6, 0), Point2(5, 1) })
        p.AddVert(q);
    p.Prims.list = Prims({ { 3, 4 }, { 1, 2 }, { 4, 5 }, { 0, 1 }, { 5, 3 }, { 2, 0 } });
    ASSERT_TRUE(p.OrderByConnection());
    EXPECT_EQ(p.Prims.list, Prims({ { 3, 4 }, { 4, 5 }, { 5, 3 }, { 1, 2 }, { 2, 0 }, { 0, 1 } }));

    // An open chain stored backwards is put in order from its start.
    PathShape chain;
    for (int i = 0; i < 4; ++i)
        chain.AddVert(Point2(float(i), 0));
    chain.Prims.list = Prims({ { 2, 3 }, { 1, 2 }, { 0, 1 } });
    ASSERT_TRUE(chain.OrderByConnection());
    EXPECT_EQ(chain.Prims.list, Prims({ { 0, 1 }, { 1, 2 }, { 2, 3 } }));
}

TEST(PathQueries, OrderByConnectionRefusesBranches)
{
    PathShape p;
    for (int i = 0; i < 4; ++i)
        p.AddVert(Point2(float(i), float(i * i)));
    const QList<Prim> branching = Prims({ { 0, 1 }, { 0, 2 }, { 2, 3 } });
    p.Prims.list = branching;
    EXPECT_FALSE(p.OrderByConnection());
    EXPECT_EQ(p.Prims.list, branching);
}

TEST(PathQueries, FindPrimitiveAtVertexFindsOpenEnds)
{
    auto open = Poly({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, false);
    int index = 9;
    EXPECT_TRUE(open->FindPrimitiveAtVertex(0, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(open->FindPrimitiveAtVertex(3, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(open->FindPrimitiveAtVertex(1, index));

    auto closed = Sq(0, 0, 1);
    EXPECT_FALSE(closed->FindPrimitiveAtVertex(0, index));

    // A closed square then an open run: the run's ends are found.
    auto both = Sq(0, 0, 1);
    for (int i = 0; i < 3; ++i)
        both->AddVert(Point2(5.0f + i, 0));
    both->AddPrim(Prim::Line, 4, 5);
    both->AddPrim(Prim::Line, 5, 6);
    EXPECT_TRUE(both->FindPrimitiveAtVertex(6, index));
    EXPECT_EQ(index, 5);
    EXPECT_TRUE(both->FindPrimitiveAtVertex(4, index));
    EXPECT_EQ(index, 4);

    PathShape single;
    EXPECT_TRUE(single.FindPrimitiveAtVertex(7, index));
    EXPECT_EQ(index, 0);
}

TEST(PathQueries, MatchesPathInEitherDirectionFromAnyCorner)
{
    auto a = Poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    auto b = Poly({ { 10, 10 }, { 10, 0 }, { 0, 0 }, { 0, 10 } }, true); // other corner, reversed
    EXPECT_TRUE(a->MatchesPath(*b, 0.01f));
    b->SetTransform(Matrix2(Point2(0.02f, 0)));
    EXPECT_FALSE(a->MatchesPath(*b, 0.01f));
    EXPECT_TRUE(a->MatchesPath(*b, 0.03f));
    auto tri = Poly({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, true);
    EXPECT_FALSE(a->MatchesPath(*tri, 1));
}

TEST(PathQueries, MatchesPathComparesCurveControlsSwappedWhenReversed)
{
    PathShape a, b;
    AddCurve(a, Point2(0, 0), Point2(0, 5), Point2(5, 10), Point2(10, 10));
    AddCurve(b, Point2(10, 10), Point2(5, 10), Point2(0, 5), Point2(0, 0));
    EXPECT_TRUE(a.MatchesPath(b, 0.001f));
    b.Verts.list[0].c0 = Point2(6, 10);
    EXPECT_FALSE(a.MatchesPath(b, 0.001f));
}

TEST(PathQueries, ShallowTurns)
{
    EXPECT_TRUE(Poly({ { 0, 0 }, { 20, 0 }, { 20, 5 }, { 0, 5 } }, true)->HasNoShallowTurns());
    std::unique_ptr<PathShape> hex(new PathShape);
    for (int i = 0; i < 6; ++i)
        hex->AddVert(Point2(float(std::cos(i * M_PI / 3)), float(std::sin(i * M_PI / 3))));
    for (int i = 0; i < 6; ++i)
        hex->AddPrim(Prim::Line, i, (i + 1) % 6);
    EXPECT_FALSE(hex->HasNoShallowTurns());
    PathShape empty;
    EXPECT_TRUE(empty.HasNoShallowTurns());
    PathShape curve;
    AddCurve(curve, Point2(0, 0), Point2(0, 1), Point2(1, 1), Point2(1, 0));
    EXPECT_FALSE(curve.HasNoShallowTurns());
}

TEST(PathQueries, CountVertexUses)
{
    auto sq = Sq(0, 0, 1);
    EXPECT_EQ(sq->CountVertexUses(0), 2);
    EXPECT_EQ(sq->CountVertexUses(9), 0);
    PathShape empty;
    EXPECT_EQ(empty.CountVertexUses(0), 0);
}

TEST(PathQueries, VertListFromPath)
{
    VertList list;
    bool closed = false;
    auto tri = Poly({ { 0, 0 }, { 1, 0 }, { 0, 1 } }, true);
    ASSERT_TRUE(list.FromPath(*tri, closed));
    EXPECT_TRUE(closed);
    EXPECT_EQ(list.count, 3);

    VertList open;
    auto poly = Poly({ { 0, 0 }, { 1, 0 }, { 2, 0 } }, false);
    ASSERT_TRUE(open.FromPath(*poly, closed));
    EXPECT_FALSE(closed);
    ASSERT_EQ(open.count, 3);
    EXPECT_EQ(static_cast<VertNode*>(open.head)->NextType, Prim::Line);
    EXPECT_EQ(static_cast<VertNode*>(open.tail)->NextType, 0);
    EXPECT_EQ(static_cast<VertNode*>(open.tail)->v.pos.x, 2.0f);

    VertList untouched;
    auto gap = Poly({ { 0, 0 }, { 1, 0 } }, false);
    gap->AddVert(Point2(5, 5));
    gap->AddVert(Point2(6, 5));
    gap->AddPrim(Prim::Line, 2, 3);
    EXPECT_FALSE(untouched.FromPath(*gap, closed));
    EXPECT_EQ(untouched.count, 0);
}
