#include "ShapeTestSupport.h"

#include "app/Preferences.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/SnapPoint.h"
#include "shapes/VertList.h"

#include <memory>

namespace {

struct ClosedCase
{
    const char* name;
    std::vector<Point2> verts;
    std::vector<Prim> prims;
    bool closed;
};

const Point2 A(0, 0), B(10, 0), C(10, 10), D(0, 10);

std::unique_ptr<PathShape> Build(const std::vector<Point2>& verts, const std::vector<Prim>& prims)
{
    auto p = std::make_unique<PathShape>();
    for (const Point2& v : verts)
        p->AddVert(v);
    for (const Prim& pr : prims)
        p->AddPrim(pr.type, pr.p0, pr.p1);
    return p;
}

} // namespace

TEST(PathShape, IsClosedDecidesByVertexIndex)
{
    auto line = [&](int a, int b) { return Prim { Prim::Line, a, b }; };
    auto bez = [&](int a, int b) { return Prim { Prim::Bezier, a, b }; };
    const std::vector<ClosedCase> cases = {
        { "empty", {}, {}, false },
        { "square on four vertices", { A, B, C, D }, { line(0, 1), line(1, 2), line(2, 3), line(3, 0) },
            true },
        { "square ending on a fifth vertex at A", { A, B, C, D, A },
            { line(0, 1), line(1, 2), line(2, 3), line(3, 4) }, false },
        { "bezier back to its own vertex", { A }, { bez(0, 0) }, true },
        { "bezier to another vertex at the same place", { A, A }, { bez(0, 1) }, true },
        { "line from a vertex to itself", { A }, { line(0, 0) }, false },
        { "two closed squares",
            { A, B, C, D, A + Point2(20, 0), B + Point2(20, 0), C + Point2(20, 0), D + Point2(20, 0) },
            { line(0, 1), line(1, 2), line(2, 3), line(3, 0), line(4, 5), line(5, 6), line(6, 7),
                line(7, 4) },
            true },
        { "open run then closed run", { A, B, C, A + Point2(20, 0), B + Point2(20, 0), C + Point2(20, 0) },
            { line(0, 1), line(1, 2), line(3, 4), line(4, 5), line(5, 3) }, false },
    };
    for (const ClosedCase& c : cases) {
        auto p = Build(c.verts, c.prims);
        EXPECT_EQ(p->IsClosed(), c.closed) << c.name;
        EXPECT_EQ(p->HasClosedOutline(), c.closed) << c.name;
        EXPECT_FALSE(p->HasFlag(Shape::ClosedDirty)) << c.name;
    }
}

TEST(PathShape, ClosedAnswerIsCachedUntilInvalidated)
{
    std::unique_ptr<PathShape> p(MakePolyline({ A, B, C }, false));
    EXPECT_FALSE(p->IsClosed());
    p->AddPrim(Prim::Line, 2, 0);
    EXPECT_FALSE(p->IsClosed()); // cached
    p->InvalidateAll();
    EXPECT_TRUE(p->IsClosed());
    EXPECT_TRUE(p->HasFlag(Shape::PathFlag));
}

TEST(PathShape, SquareBoundsAndHullBounds)
{
    std::unique_ptr<PathShape> p(MakeSquare(1, 2, 10));
    const Rect2 b = p->GetBounds();
    EXPECT_FLOAT_EQ(b.x, 1);
    EXPECT_FLOAT_EQ(b.y, 2);
    EXPECT_FLOAT_EQ(b.width, 10);
    EXPECT_FLOAT_EQ(b.height, 10);
    const Rect2 h = p->GetControlBounds();
    EXPECT_FLOAT_EQ(h.width, 10);
    EXPECT_FALSE(p->HasFlag(Shape::BoundsDirty));
    EXPECT_FALSE(p->HasFlag(Shape::HullBoundsDirty));
}

TEST(PathShape, BulgingBezierGrowsBoundsToTheCurveAndHullToControls)
{
    PathShape p;
    AddCurve(p, Point2(0, 0), Point2(0, 40), Point2(10, 40), Point2(10, 0));
    const Rect2 b = p.GetBounds();
    const Rect2 h = p.GetControlBounds();
    EXPECT_NEAR(b.height, 30.0f, 0.1f); // the curve peaks at 3/4 of the control height
    EXPECT_FLOAT_EQ(h.height, 40.0f);
    EXPECT_FLOAT_EQ(b.width, 10.0f);
}

TEST(PathShape, BoundsFollowTheWorldTransform)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 1));
    Matrix2 m;
    m.SetRotation(float(M_PI / 4));
    m.Translate(Point2(5, 5));
    p->SetTransform(m);
    const Rect2 b = p->GetBounds();
    EXPECT_NEAR(b.width, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(b.height, std::sqrt(2.0f), 1e-5f);
}

TEST(PathShape, UnusedVertexSeedsBoundsOnlyAsVertexZero)
{
    PathShape p;
    p.AddVert(Point2(100, 100)); // vertex 0, used by nothing
    const int a = p.AddVert(A), b = p.AddVert(B);
    p.AddPrim(Prim::Line, a, b);
    EXPECT_FLOAT_EQ(p.GetBounds().width, 100);

    PathShape q;
    const int qa = q.AddVert(A), qb = q.AddVert(B);
    q.AddVert(Point2(100, 100));
    q.AddPrim(Prim::Line, qa, qb);
    EXPECT_FLOAT_EQ(q.GetBounds().width, 10);
    EXPECT_FLOAT_EQ(q.GetBounds().height, 0);
    // Rectangle tests and snapping still see the stray vertex.
    EXPECT_TRUE(q.IntersectsRect(Rect2::FromPoints(Point2(99, 99), Point2(101, 101)), false));
}

TEST(PathShape, EmptyPathBoundsAreAtTheOrigin)
{
    PathShape p;
    const Rect2 b = p.GetBounds();
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.width, 0);
    EXPECT_FALSE(p.HitTest(Point2(0, 0), 1, nullptr, true));
}

TEST(PathShape, HitTestOnLinesAndCurves)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    AddCurve(*p, Point2(20, 0), Point2(20, 10), Point2(30, 10), Point2(30, 0));
    Shape* hit = nullptr;
    struct Probe
    {
        Point2 at;
        bool hits;
    } probes[] = {
        { { 5, 0.05f }, true },
        { { 5, 0.5f }, false },
        { { 5, 5 }, false },
        { { -0.05f, 5 }, true },
        { { 25, 7.5f }, true },
        { { 25, 5 }, false },
        { { 50, 50 }, false },
    };
    for (const Probe& pr : probes) {
        hit = nullptr;
        EXPECT_EQ(p->HitTest(pr.at, 0.1f, &hit, false), pr.hits) << pr.at.x << "," << pr.at.y;
        EXPECT_EQ(hit, pr.hits ? p.get() : nullptr);
    }
}

TEST(PathShape, HitTestOfAChildUsesItsWorldPosition)
{
    GroupShape g;
    g.Transform = Matrix2(Point2(100, 0));
    auto* sq = MakeSquare(0, 0, 10);
    g.AddChild(sq, true);
    Shape* hit = nullptr;
    EXPECT_TRUE(g.HitTest(Point2(105, 0), 0.1f, &hit, false));
    EXPECT_EQ(hit, sq);
    EXPECT_FALSE(g.HitTest(Point2(5, 0), 0.1f, &hit, false));
}

TEST(PathShape, IntersectsRectByVertexEdgeOrCurve)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    EXPECT_TRUE(p->IntersectsRect(Rect2::FromPoints(Point2(-1, -1), Point2(1, 1)), false)); // vertex
    EXPECT_TRUE(p->IntersectsRect(Rect2::FromPoints(Point2(4, -1), Point2(6, 1)), false)); // edge
    EXPECT_FALSE(p->IntersectsRect(Rect2::FromPoints(Point2(4, 4), Point2(6, 6)), false)); // inside only
    EXPECT_FALSE(p->IntersectsRect(Rect2::FromPoints(Point2(20, 20), Point2(21, 21)), false));

    PathShape c;
    AddCurve(c, Point2(0, 0), Point2(0, 40), Point2(10, 40), Point2(10, 0));
    EXPECT_TRUE(c.IntersectsRect(Rect2::FromPoints(Point2(4, 29), Point2(6, 31)), false));
    EXPECT_FALSE(c.IntersectsRect(Rect2::FromPoints(Point2(4, 35), Point2(6, 39)), false));
}

TEST(PathShape, SnapCandidatesOfASquare)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    SnapList list;
    p->CollectSnapPoints(Point2(5, 0.2f), 0.5f, list, 0);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].kind, SnapPoint::Midpoint);
    EXPECT_EQ(list[0].index, 0);
    EXPECT_EQ(list[1].kind, SnapPoint::Nearest);
    EXPECT_FLOAT_EQ(list[1].pos.x, 5);
    EXPECT_FLOAT_EQ(list[1].pos.y, 0);
    for (const SnapPoint& s : list) {
        EXPECT_EQ(s.shape, p.get());
        EXPECT_EQ(s.distance, 1e26f);
    }

    list.clear();
    p->CollectSnapPoints(Point2(5, 5), 0.5f, list, 0);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].kind, SnapPoint::Centre);
    EXPECT_EQ(list[0].index, -1);
    EXPECT_EQ(list[0].shape, nullptr);

    list.clear();
    p->CollectSnapPoints(Point2(10.1f, 10.1f), 0.5f, list, 0);
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list[0].kind, SnapPoint::Vertex);
    EXPECT_EQ(list[0].index, 2);
}

TEST(PathShape, SnapModeBitsFilterCandidates)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    AddCurve(*p, Point2(20, 0), Point2(20, 10), Point2(30, 10), Point2(30, 0));
    const Point2 curveMid(25, 7.5f);
    auto kinds = [&](const Point2& at, int mode) {
        SnapList list;
        p->CollectSnapPoints(at, 1.0f, list, mode);
        QList<int> out;
        for (const SnapPoint& s : list)
            out.append(s.kind);
        return out;
    };
    // Only 0x40: lines give nothing, curves still give their midpoint.
    EXPECT_EQ(kinds(Point2(5, 0), Shape::SnapNoNearest), QList<int> {});
    EXPECT_TRUE(kinds(curveMid, Shape::SnapNoNearest).contains(SnapPoint::Midpoint));
    EXPECT_FALSE(kinds(curveMid, Shape::SnapNoNearest).contains(SnapPoint::Nearest));
    EXPECT_FALSE(kinds(curveMid, Shape::SnapNoMidpoints).contains(SnapPoint::Midpoint));
    EXPECT_TRUE(kinds(curveMid, Shape::SnapNoMidpoints).contains(SnapPoint::Nearest));
    EXPECT_EQ(kinds(Point2(20, 10), 0), (QList<int> { SnapPoint::OutControl }));
    EXPECT_EQ(kinds(Point2(20, 10), Shape::SnapNoControls), QList<int> {});
    EXPECT_EQ(kinds(Point2(0, 0), Shape::SnapNoVertices | Shape::SnapNoMidpoints), QList<int> {});

    p->SetIntProperty(1, 1);
    EXPECT_EQ(kinds(Point2(0, 0), Shape::SnapSkipLocked), QList<int> {});
    EXPECT_FALSE(kinds(Point2(0, 0), 0).isEmpty());
}

TEST(PathShape, StrayVertexCanBeSnappedTo)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    const int stray = p->AddVert(Point2(5, 5));
    SnapList list;
    p->CollectSnapPoints(Point2(5, 5.1f), 0.5f, list, Shape::SnapNoCentre);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].kind, SnapPoint::Vertex);
    EXPECT_EQ(list[0].index, stray);
}

TEST(PathShape, CloneSharesListsAndEditingTheCloneLeavesTheSource)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    p->StartV = 2;
    p->Direction = 1;
    p->TreeFlags = 0xFF;
    p->TreeIndex = 7;
    p->ScratchValue = 1.5f;
    p->ScratchFlag = 1;
    std::unique_ptr<PathShape> c(static_cast<PathShape*>(p->Clone(nullptr)));
    EXPECT_EQ(c->Verts.list.constData(), p->Verts.list.constData());
    EXPECT_EQ(c->Prims.list.constData(), p->Prims.list.constData());
    EXPECT_EQ(c->StartV, 2);
    EXPECT_EQ(c->Direction, 1);
    EXPECT_EQ(c->TreeFlags, 0x19);
    EXPECT_EQ(c->TreeIndex, 7);
    EXPECT_EQ(c->ScratchValue, 1.5f);
    EXPECT_EQ(c->ScratchFlag, 0);

    c->Verts.list[0].pos = Point2(-5, -5);
    EXPECT_EQ(p->Verts.list[0].pos.x, 0.0f);
    EXPECT_NE(c->Verts.list.constData(), p->Verts.list.constData());
}

TEST(PathShape, CloneTellsTheObserverOnce)
{
    struct Observer : ShapeCopyCallback
    {
        void ShapeCopied(Shape* copy, Shape* source) override
        {
            ++calls;
            lastCopy = copy;
            lastSource = source;
        }
        int calls = 0;
        Shape* lastCopy = nullptr;
        Shape* lastSource = nullptr;
    } observer;
    PathShape p;
    std::unique_ptr<Shape> c(p.Clone(&observer));
    EXPECT_EQ(observer.calls, 1);
    EXPECT_EQ(observer.lastCopy, c.get());
    EXPECT_EQ(observer.lastSource, &p);
}

TEST(PathShape, NewVertNodeInsertsAfterOrAtHead)
{
    VertList list;
    Vert v;
    v.pos = Point2(1, 2);
    VertNode* a = NewVertNode(list, nullptr, v, 1);
    v.pos = Point2(3, 4);
    VertNode* b = NewVertNode(list, nullptr, v, 0);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.head, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->NextType, 1);
    EXPECT_EQ(a->v.pos.y, 2.0f);
}

TEST(PathShape, CurvesAreFlattenedAtThePreferenceTolerance)
{
    // y(t) = 120 t (1 - t)^2 peaks at t = 1/3 with 17.78; at t = 1/2 it is 15.
    auto curve = [](PathShape& p) { AddCurve(p, Point2(0, 0), Point2(0, 40), Point2(10, 0), Point2(10, 0)); };
    Preferences prefs;
    prefs.OutputTolerance = 50.0f; // coarser than the whole curve
    theApp.preferences = &prefs;
    PathShape coarse;
    curve(coarse);
    const float coarseHeight = coarse.GetBounds().height;
    theApp.preferences = nullptr;
    EXPECT_NEAR(coarseHeight, 15.0f, 0.01f);

    PathShape fine;
    curve(fine);
    EXPECT_NEAR(fine.GetBounds().height, 17.78f, 0.06f);
}

// The design view keeps its own reference to a drawn path's lists and reads
// an edit from a changed data pointer: read-only queries must not copy them.
TEST(PathShape, ReadOnlyQueriesLeaveSharedListsShared)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    const QList<Prim> heldPrims = p->Prims.list;
    const QList<Vert> heldVerts = p->Verts.list;
    p->InvalidateAll();
    EXPECT_TRUE(p->IsClosed());
    p->UpdateBounds(0);
    EXPECT_TRUE(p->IntersectsRect(Rect2::FromPoints(Point2(-1, -1), Point2(1, 1)), true));
    EXPECT_TRUE(p->HitTest(Point2(5, 0), 0.5f, nullptr, true));
    Rect2 bounds;
    bool have = false;
    p->AddGeometryJobBounds(Matrix2(), bounds, have);
    EXPECT_TRUE(have);
    EXPECT_EQ(p->Prims.list.constData(), heldPrims.constData());
    EXPECT_EQ(p->Verts.list.constData(), heldVerts.constData());
}
