#include "ShapeTestSupport.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

QList<Prim> Lines(std::initializer_list<std::pair<int, int>> ends)
{
    QList<Prim> out;
    for (auto [a, b] : ends)
        out.append(Prim { Prim::Line, a, b });
    return out;
}

// A straight line from (0, 0) to (5, 0) in five pieces, stored in order.
std::unique_ptr<PathShape> FivePieces()
{
    return std::unique_ptr<PathShape>(
        MakePolyline({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 } }, false));
}

} // namespace

TEST(PathEditing, NormalizeMergesADuplicateOfTheFirstVertex)
{
    std::unique_ptr<PathShape> p(
        MakePolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } }, false));
    EXPECT_FALSE(p->IsClosed());
    p->Normalize(nullptr);
    EXPECT_EQ(p->Verts.list.size(), 4);
    EXPECT_EQ(p->Prims.list.last().p1, 0);
    p->InvalidateAll();
    EXPECT_TRUE(p->IsClosed());
}

TEST(PathEditing, NormalizeMergesVerticesThatDifferOnlyInTheSignOfZero)
{
    // The closing vertex is (-0, 0): equal in value to vertex 0.
    std::unique_ptr<PathShape> p(MakePolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { -0.0f, 0 } }, false));
    p->Normalize(nullptr);
    EXPECT_EQ(p->Verts.list.size(), 3);
    p->InvalidateAll();
    EXPECT_TRUE(p->IsClosed());
}

TEST(PathEditing, NormalizeRenumbersARotatedChainFromItsStart)
{
    // Chain 0-1-2-3-4-5 stored as its primitives 3, 4, 0, 1, 2.
    PathShape p;
    for (int i = 0; i < 6; ++i)
        p.AddVert(Point2(float(i), float(i % 2)));
    p.Prims.list = Lines({ { 3, 4 }, { 4, 5 }, { 0, 1 }, { 1, 2 }, { 2, 3 } });
    p.StartV = 4;
    QList<int> per { 30, 40, 0, 10, 20 };
    p.Normalize(&per);
    EXPECT_EQ(p.Prims.list, Lines({ { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 } }));
    EXPECT_EQ(per, (QList<int> { 0, 10, 20, 30, 40 }));
    EXPECT_EQ(p.Verts.list[0].pos.x, 0.0f);
    EXPECT_EQ(p.StartV, 4); // still the vertex at x = 4
    EXPECT_EQ(p.Verts.list[p.StartV].pos.x, 4.0f);
}

TEST(PathEditing, NormalizeLeavesAMismatchedPerPrimitiveListAndAnUnusedStart)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 1));
    p->AddVert(Point2(50, 50));
    p->StartV = 4; // no primitive uses it
    QList<int> per { 1, 2 };
    p->Normalize(&per);
    EXPECT_EQ(per, (QList<int> { 1, 2 }));
    EXPECT_EQ(p->StartV, 4);
    EXPECT_EQ(p->Verts.list.size(), 4);
}

TEST(PathEditing, NormalizeUnsharesTheLists)
{
    SharedVertTable verts;
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 1));
    p->Verts.Table = &verts;
    verts.Register(p->Verts, -1);
    p->Normalize(nullptr);
    EXPECT_EQ(p->Verts.Table, nullptr);
    EXPECT_TRUE(verts.ByKey.isEmpty()); // its only user let go
}

// Normalising finds equal nodes in a table whose hash spreads the nodes of
// a grid: a path over every point of a grid, back to its start, costs
// about what a path of as many scattered nodes costs, whether the grid is
// of whole millimetres or of plotter units. The exclusive-or of a node's
// coordinates filed (1, 2) with (2, 1) and a grid's diagonals together: a
// plotter path of a million grid points took five seconds to close, a
// path of a quarter of a million whole-millimetre points four.
TEST(PathEditing, NormalizingAGridPathCostsWhatScatteredNodesCost)
{
    const auto cpuMs = [] {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    const int side = 400;
    // The least of three, as a busy machine stretches some.
    const auto normalize = [&](const std::function<Point2(int row, int k)>& at) {
        PathShape p;
        for (int row = 0; row < side; ++row)
            for (int k = 0; k < side; ++k)
                p.AddVert(Vert(at(row, k)));
        p.AddVert(Vert(at(0, 0)));
        for (int i = 0; i + 1 < int(p.Verts.list.size()); ++i)
            p.AddPrim(Prim::Line, i, i + 1);
        double least = 1e30;
        for (int round = 0; round < 3; ++round) {
            PathShape copy;
            copy.Verts.list = p.Verts.list;
            copy.Prims.list = p.Prims.list;
            const double start = cpuMs();
            copy.Normalize(nullptr);
            least = std::min(least, cpuMs() - start);
            EXPECT_EQ(copy.Verts.list.size(), side * side) << "the last node is the first";
            EXPECT_EQ(copy.Prims.list.last().p1, 0);
        }
        return least;
    };
    std::mt19937 random(236);
    std::uniform_real_distribution<float> anywhere(-1000, 1000);
    std::vector<Point2> scattered;
    for (int i = 0; i < side * side; ++i)
        scattered.push_back(Point2(anywhere(random), anywhere(random)));
    const double baseline = normalize([&](int row, int k) { return scattered[size_t(row * side + k)]; });
    struct Case
    {
        const char* name;
        std::function<Point2(int, int)> at;
    };
    const Case cases[] = {
        // Row by row, every other row backwards.
        { "whole millimetres",
            [](int row, int k) { return Point2(float(row % 2 ? side - 1 - k : k), float(row)); } },
        { "plotter units",
            [](int row, int k) {
                const int i = row * side + k;
                return Point2(float(i % 4000) * (25.4f / 1016), float(i / 4000 * 3) * (25.4f / 1016));
            } },
    };
    for (const Case& c : cases) {
        const double grid = normalize(c.at);
        EXPECT_LT(grid, 4 * baseline)
            << c.name << ": " << grid << " ms, " << baseline << " ms for scattered nodes";
    }
}

TEST(PathEditing, SimplifyRemovesAShortPrimitive)
{
    // Square A B C D, then a 0.0005 line from D to E, then E back to A.
    std::unique_ptr<PathShape> p(
        MakePolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 9.9995f } }, true));
    ASSERT_TRUE(p->Simplify(0.01f, nullptr));
    EXPECT_EQ(p->Prims.list.size(), 4);
    EXPECT_EQ(p->Verts.list.size(), 4);
    for (const Vert& v : p->Verts.list)
        EXPECT_FALSE(v.pos.x == 0 && v.pos.y == 10) << "D is gone";
    EXPECT_EQ(p->Verts.list[p->Prims.list[2].p1].pos.y, 9.9995f); // C now leads to E
}

TEST(PathEditing, SimplifyMergesCollinearPiecesButNotAcrossStartV)
{
    auto p = FivePieces();
    ASSERT_TRUE(p->Simplify(0.0001f, nullptr));
    ASSERT_EQ(p->Prims.list.size(), 1);
    EXPECT_EQ(p->Verts.list[p->Prims.list[0].p1].pos.x, 5.0f);

    auto q = FivePieces();
    q->StartV = 3; // between the third and fourth piece
    QList<int> per { 1, 2, 3, 4, 5 };
    ASSERT_TRUE(q->Simplify(0.0001f, &per));
    ASSERT_EQ(q->Prims.list.size(), 2);
    EXPECT_EQ(q->Verts.list[q->Prims.list[0].p1].pos.x, 3.0f);
    EXPECT_EQ(q->Verts.list[q->StartV].pos.x, 3.0f);
    EXPECT_EQ(per.size(), 2);
}

TEST(PathEditing, SimplifyNeverGoesBelowTwoPrimitivesNorRemovesAtStartV)
{
    std::unique_ptr<PathShape> tiny(MakePolyline({ { 0, 0 }, { 0.001f, 0 }, { 0.001f, 0.001f } }, true));
    tiny->Simplify(1.0f, nullptr);
    EXPECT_GE(tiny->Prims.list.size(), 2);

    // A short line from D to E, E off the line D-A so that no merge hides it.
    std::unique_ptr<PathShape> p(
        MakePolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0.004f, 9.997f } }, true));
    p->StartV = 3; // the short line starts at D
    p->Simplify(0.01f, nullptr);
    EXPECT_EQ(p->Prims.list.size(), 5);
    p->StartV = -1;
    p->Simplify(0.01f, nullptr);
    EXPECT_EQ(p->Prims.list.size(), 4);
}

TEST(PathEditing, SimplifyReportsNoChangeOnACleanPath)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    EXPECT_FALSE(p->Simplify(0.01f, nullptr));
}

TEST(PathEditing, ReverseTwiceRestoresThePath)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    AddCurve(*p, Point2(20, 0), Point2(20, 5), Point2(25, 10), Point2(30, 0));
    const QList<Prim> prims = p->Prims.list;
    const QList<Vert> verts = p->Verts.list;
    p->ReverseDirection();
    EXPECT_EQ(p->Prims.list.first(), (Prim { Prim::Bezier, 5, 4 }));
    Point2 c[4];
    ASSERT_TRUE(p->GetBezierControls(0, c));
    EXPECT_EQ(c[1].x, 25.0f); // the same curve, run backwards
    EXPECT_FLOAT_EQ(float(-p->SignedArea(nullptr)), float(-p->SignedArea(nullptr)));
    p->ReverseDirection();
    EXPECT_EQ(p->Prims.list, prims);
    EXPECT_EQ(p->Verts.list, verts);
}

TEST(PathEditing, SplitTwoSquaresIntoTwoClosedPaths)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    std::unique_ptr<PathShape> second(MakeSquare(20, 0, 10));
    p->AppendPath(*second);
    p->CutOrder = 3;
    p->Transform = Matrix2(Point2(1, 2));
    QList<PathShape*> out;
    p->SplitSubPaths(out);
    ASSERT_EQ(out.size(), 2);
    for (PathShape* s : out) {
        EXPECT_EQ(s->Prims.list.size(), 4);
        EXPECT_EQ(s->Prims.list.last().p1, 0);
        EXPECT_TRUE(s->IsClosed());
        EXPECT_EQ(s->CutOrder, 3);
        EXPECT_EQ(s->Transform.dy, 2.0f);
        EXPECT_EQ(s->StartV, -1);
        EXPECT_EQ(s->Verts.Table, nullptr);
    }
    EXPECT_EQ(out[1]->Verts.list[0].pos.x, 20.0f);
    qDeleteAll(out);
}

TEST(PathEditing, SplitARotatedChainAddsNoPrimitiveTwice)
{
    PathShape p;
    for (int i = 0; i < 6; ++i)
        p.AddVert(Point2(float(i), float(i % 2)));
    p.Prims.list = Lines({ { 3, 4 }, { 4, 5 }, { 0, 1 }, { 1, 2 }, { 2, 3 } });
    QList<PathShape*> out;
    p.SplitSubPaths(out);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0]->Prims.list.size(), 5);
    EXPECT_EQ(out[0]->Verts.list.first().pos.x, 0.0f);
    EXPECT_EQ(out[0]->Verts.list.last().pos.x, 5.0f);
    EXPECT_FALSE(out[0]->IsClosed());
    qDeleteAll(out);
}

TEST(PathEditing, SplitNeverAddsAPrimitiveTwiceWhenTheLastLeadsIntoTheFirst)
{
    // Three pieces; the last ends where the first starts.
    PathShape p;
    for (int i = 0; i < 9; ++i)
        p.AddVert(Point2(float(i), float(i * i)));
    p.Prims.list = Lines({ { 0, 1 }, { 5, 6 }, { 8, 0 } });
    QList<PathShape*> out;
    p.SplitSubPaths(out);
    int total = 0;
    for (PathShape* s : out)
        total += int(s->Prims.list.size());
    EXPECT_EQ(total, 3);
    qDeleteAll(out);
}

TEST(PathEditing, SplitKeepsTabsOnTheirOwnPieceOnly)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    std::unique_ptr<PathShape> second(MakeSquare(20, 0, 10));
    p->AppendPath(*second);
    p->SetTabs({ Point2(5, 0), Point2(25, 10) }, true);
    QList<PathShape*> out;
    out.append(new PathShape); // already there: left alone
    p->SplitSubPaths(out);
    ASSERT_EQ(out.size(), 3);
    EXPECT_TRUE(out[0]->AutoTabs.isEmpty());
    EXPECT_EQ(out[1]->AutoTabs, QList<Point2> { Point2(5, 0) });
    EXPECT_EQ(out[2]->AutoTabs, QList<Point2> { Point2(25, 10) });
    qDeleteAll(out);
}

TEST(PathEditing, AppendPathOffsetsIndices)
{
    std::unique_ptr<PathShape> a(MakePolyline({ { 0, 0 }, { 1, 0 } }, false));
    std::unique_ptr<PathShape> b(MakePolyline({ { 5, 0 }, { 6, 0 } }, false));
    a->Flags = 0;
    a->AppendPath(*b);
    EXPECT_EQ(a->Verts.list.size(), 4);
    EXPECT_EQ(a->Prims.list, Lines({ { 0, 1 }, { 2, 3 } }));
    EXPECT_EQ(a->Flags, Shape::BoundsDirty);
    EXPECT_EQ(b->Verts.list.size(), 2);
}

TEST(PathEditing, BakeTransformModes)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 1));
    p->SetTransform(Matrix2(Point2(5, 0)));
    p->SetTabs({ Point2(0.5f, 0) }, true);
    p->BakeTransform(1);
    EXPECT_EQ(p->Transform.dx, 5.0f);
    EXPECT_EQ(p->Verts.list[0].pos.x, 0.0f);
    p->BakeTransform(0);
    EXPECT_TRUE(p->Transform.IsIdentity());
    EXPECT_EQ(p->Verts.list[0].pos.x, 5.0f);
    EXPECT_EQ(p->AutoTabs[0].x, 5.5f);

    Matrix2 scale(2.0f);
    p->SetTransform(scale);
    p->BakeTransform(1);
    EXPECT_EQ(p->Verts.list[1].pos.x, 12.0f);
    EXPECT_TRUE(p->Transform.IsIdentity());
}

TEST(PathEditing, InsertVertexKeepsPrimitiveGeometry)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 1));
    const QList<Prim> before = p->Prims.list;
    Vert v;
    v.pos = Point2(9, 9);
    p->InsertVertex(v, 1);
    EXPECT_EQ(p->Verts.list[1].pos.x, 9.0f);
    for (qsizetype i = 0; i < before.size(); ++i) {
        EXPECT_EQ(p->Verts.list[p->Prims.list[i].p0].pos,
            p->Verts.list[before[i].p0 >= 1 ? before[i].p0 + 1 : before[i].p0].pos);
    }
    EXPECT_EQ(p->Prims.list[0], (Prim { Prim::Line, 0, 2 }));
}

TEST(PathEditing, IsCompoundTable)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<PathShape> path;
        bool compound;
    };
    std::vector<Case> cases;
    cases.push_back({ "closed square", std::unique_ptr<PathShape>(MakeSquare(0, 0, 1)), false });
    cases.push_back({ "open polyline",
        std::unique_ptr<PathShape>(MakePolyline({ { 0, 0 }, { 1, 0 }, { 1, 1 } }, false)), false });
    auto two = std::unique_ptr<PathShape>(MakeSquare(0, 0, 1));
    two->AppendPath(*std::unique_ptr<PathShape>(MakeSquare(5, 0, 1)));
    cases.push_back({ "two squares", std::move(two), true });
    auto copyStart = std::unique_ptr<PathShape>(MakePolyline({ { 0, 0 }, { 1, 0 } }, false));
    copyStart->AppendPath(*std::unique_ptr<PathShape>(MakePolyline({ { 1, 0 }, { 2, 0 } }, false)));
    cases.push_back({ "second run starts at a copy of the last vertex", std::move(copyStart), false });
    auto flagged = std::unique_ptr<PathShape>(MakePolyline({ { 0, 0 }, { 1, 0 } }, false));
    flagged->AppendPath(*std::unique_ptr<PathShape>(MakePolyline({ { 1, 0 }, { 2, 0 } }, false)));
    flagged->Verts.list[2].flags = 1;
    cases.push_back({ "copy differing in flags", std::move(flagged), true });
    auto control = std::unique_ptr<PathShape>(MakePolyline({ { 0, 0 }, { 1, 0 } }, false));
    control->AppendPath(*std::unique_ptr<PathShape>(MakePolyline({ { 1, 0 }, { 2, 0 } }, false)));
    control->Verts.list[2].c1 = Point2(3, 3);
    cases.push_back({ "copy differing in a control point", std::move(control), true });
    auto bez = std::make_unique<PathShape>();
    AddCurve(*bez, Point2(0, 0), Point2(0, 1), Point2(1, 1), Point2(1, 0));
    cases.push_back({ "single curve", std::move(bez), false });
    for (const Case& c : cases)
        EXPECT_EQ(c.path->IsCompound(), c.compound) << c.name;
}

// Thinning that keeps every vertex it leaves out within the deviation of the
// line replacing it: pieces of one line and float noise go, a corner that
// turns by a fraction of a degree between long edges stays, and a long run
// of small turns the one way keeps its bulge (every left-out vertex checked
// against the final line, not only against its neighbours).
TEST(PathEditing, ThinStraightRunsLeavesOutOnlyVerticesWithinTheDeviation)
{
    auto line = FivePieces();
    ASSERT_TRUE(line->ThinStraightRuns(1e-5f));
    EXPECT_EQ(line->Prims.list.size(), 1);

    // The corner of the profile case: 0.22 degrees between edges of 0.76 and
    // 0.38 mm, 0.97 micrometres off the chord past it.
    std::unique_ptr<PathShape> corner(MakePolyline(
        { { -0.840064228f, 0.160437152f }, { -1.54904342f, -0.126515716f }, { -1.89953673f, -0.269940823f } },
        false));
    EXPECT_FALSE(corner->ThinStraightRuns(1e-5f));
    EXPECT_EQ(corner->Prims.list.size(), 2);
    EXPECT_TRUE(corner->ThinStraightRuns(1e-3f)); // a loose deviation takes it
    EXPECT_EQ(corner->Prims.list.size(), 1);

    // A flat arc of 200 pieces, each vertex 2e-6 off the chord of its
    // neighbours and 0.01 mm off the chord of the whole.
    QList<Point2> arc;
    for (int i = 0; i <= 200; ++i) {
        const double t = -1.0 + i / 100.0;
        arc.append(Point2(float(t * 10.0), float(0.01 * (1.0 - t * t))));
    }
    auto bulge = std::make_unique<PathShape>();
    for (const Point2& p : arc)
        bulge->AddVert(p);
    for (int i = 0; i + 1 < int(arc.size()); ++i)
        bulge->AddPrim(Prim::Line, i, i + 1);
    bulge->ThinStraightRuns(1e-4f);
    const QList<Prim>& P = bulge->Prims.list;
    ASSERT_GT(P.size(), 1);
    for (const Point2& p : arc) {
        double nearest = 1e30;
        for (const Prim& prim : P) {
            const Point2 a = bulge->Verts.list[prim.p0].pos, b = bulge->Verts.list[prim.p1].pos;
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double t
                = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            nearest = std::min(nearest, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
        }
        EXPECT_LE(nearest, 1.01e-4) << p.x << ", " << p.y;
    }

    // A closed square with a vertex halfway along each side keeps its
    // corners; a start vertex halfway along a line stays.
    std::unique_ptr<PathShape> square(MakePolyline(
        { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 5 }, { 10, 10 }, { 5, 10 }, { 0, 10 }, { 0, 5 } }, true));
    ASSERT_TRUE(square->ThinStraightRuns(1e-5f));
    EXPECT_EQ(square->Prims.list.size(), 4);
    EXPECT_TRUE(square->IsClosed());
    auto started = FivePieces();
    started->StartV = 2;
    ASSERT_TRUE(started->ThinStraightRuns(1e-5f));
    ASSERT_EQ(started->Prims.list.size(), 2);
    EXPECT_EQ(started->Verts.list[started->StartV].pos.x, 2.0f);
}
