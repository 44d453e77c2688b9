#include "ShapeTestSupport.h"

#include "shapes/GroupShape.h"

#include <memory>

namespace {

using PathPtr = std::unique_ptr<PathShape>;

PathPtr Polyline(std::initializer_list<Point2> pts, bool closed = false)
{
    return PathPtr(MakePolyline(pts, closed));
}

Point2 FirstPoint(const PathShape& p)
{
    return p.verts()[p.prims().first().p0].pos;
}

Point2 LastPoint(const PathShape& p)
{
    return p.verts()[p.prims().last().p1].pos;
}

// Whether every primitive starts where the one before it ends.
bool IsOneChain(const PathShape& p)
{
    for (qsizetype i = 1; i < p.prims().size(); ++i) {
        if (p.prims()[i].p0 != p.prims()[i - 1].p1) return false;
    }
    return true;
}

} // namespace

TEST(PathJoin, EndNearAnotherStartGivesOnePathKeepingTheFirstPathsNode)
{
    PathPtr a = Polyline({ { 0, 0 }, { 10, 0 } });
    PathPtr b = Polyline({ { 10.002f, 0 }, { 20, 0 }, { 20, 5 } });
    PathPtr joined(a->Join(b.get(), 0.0025f, 0.0025f));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->prims().size(), 3);
    EXPECT_EQ(joined->verts().size(), 4);
    EXPECT_TRUE(IsOneChain(*joined));
    EXPECT_EQ(joined->verts()[joined->prims()[1].p0].pos, Point2(10, 0));
    EXPECT_EQ(FirstPoint(*joined), Point2(0, 0));
    EXPECT_EQ(LastPoint(*joined), Point2(20, 5));
    EXPECT_FALSE(joined->IsClosed());
    // The inputs are left as they were.
    EXPECT_EQ(a->prims().size(), 1);
    EXPECT_EQ(b->verts()[0].pos, Point2(10.002f, 0));
}

TEST(PathJoin, JoinsAtTheNearestPairOfEndsReversingAsNeeded)
{
    struct Case
    {
        const char* name;
        std::initializer_list<Point2> other;
        Point2 first, last;
    };
    // This path runs (0,0) -> (10,0).
    const Case cases[] = {
        { "start to start", { { 0, 0.001f }, { 0, 5 } }, { 0, 5 }, { 10, 0 } },
        { "start to end", { { 0, 5 }, { 0, 0.001f } }, { 0, 5 }, { 10, 0 } },
        { "end to end", { { 10, 5 }, { 10, 0.001f } }, { 0, 0 }, { 10, 5 } },
    };
    for (const Case& c : cases) {
        PathPtr a = Polyline({ { 0, 0 }, { 10, 0 } });
        PathPtr b = Polyline(c.other);
        PathPtr joined(a->Join(b.get(), 0.01f, 0.0025f));
        ASSERT_TRUE(joined) << c.name;
        EXPECT_EQ(joined->prims().size(), 2) << c.name;
        EXPECT_TRUE(IsOneChain(*joined)) << c.name;
        const Point2 ends[2] = { FirstPoint(*joined), LastPoint(*joined) };
        EXPECT_TRUE((ends[0] == c.first && ends[1] == c.last) || (ends[0] == c.last && ends[1] == c.first))
            << c.name;
    }
}

TEST(PathJoin, OtherEndsWithinTheClosingToleranceCloseTheResult)
{
    PathPtr a = Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    PathPtr b = Polyline({ { 10, 10 }, { 0, 10 }, { 0, 0.002f } });
    PathPtr joined(a->Join(b.get(), 0.0025f, 0.0025f));
    ASSERT_TRUE(joined);
    EXPECT_TRUE(joined->IsClosed());
    EXPECT_EQ(joined->prims().size(), 4);
    EXPECT_EQ(joined->verts().size(), 4);
    EXPECT_EQ(FirstPoint(*joined), Point2(0, 0));

    PathPtr far = Polyline({ { 10, 10 }, { 0, 10 }, { 0, 0.01f } });
    PathPtr open(a->Join(far.get(), 0.0025f, 0.0025f));
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->IsClosed());
}

TEST(PathJoin, NothingToJoinGivesNull)
{
    PathPtr a = Polyline({ { 0, 0 }, { 10, 0 } });
    PathPtr far = Polyline({ { 10.01f, 0 }, { 20, 0 } });
    PathPtr loop(MakeSquare(10, 0, 5));
    PathPtr empty(new PathShape);
    EXPECT_EQ(a->Join(nullptr, 1, 0.0025f), nullptr);
    EXPECT_EQ(a->Join(a.get(), 1, 0.0025f), nullptr);
    EXPECT_EQ(a->Join(far.get(), 0.005f, 0.0025f), nullptr);
    EXPECT_EQ(a->Join(loop.get(), 1, 0.0025f), nullptr) << "a closed loop has no open end";
    EXPECT_EQ(a->Join(empty.get(), 1, 0.0025f), nullptr);
}

TEST(PathJoin, WorksInWorldCoordinatesAndCarriesCurveControls)
{
    // The other path sits in a group shifted by (10, 0); its local start is
    // the world point (10, 0) where this path ends.
    PathPtr a = Polyline({ { 0, 0 }, { 10, 0 } });
    GroupShape group;
    group.Transform = Matrix2(Point2(10, 0));
    auto* b = new PathShape;
    AddCurve(*b, { 0, 0 }, { 1, 1 }, { 3, 1 }, { 4, 0 });
    group.AddChild(b, false);
    b->AddTabs(Point2(2, 0.75f), true);
    a->AddTabs(Point2(50, 50), true); // not on any outline

    PathPtr joined(a->Join(b, 0.001f, 0.0025f));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->Parent, nullptr);
    EXPECT_TRUE(joined->Transform.IsIdentity());
    ASSERT_EQ(joined->prims().size(), 2);
    const Prim curve = joined->prims()[1];
    EXPECT_EQ(curve.type, Prim::Bezier);
    EXPECT_EQ(joined->verts()[curve.p0].c0, Point2(11, 1));
    EXPECT_EQ(joined->verts()[curve.p1].c1, Point2(13, 1));
    EXPECT_EQ(LastPoint(*joined), Point2(14, 0));
    EXPECT_EQ(joined->AutoTabs, (QList<Point2> { Point2(12, 0.75f) }));
}

TEST(CloseGaps, EdgeCases)
{
    // An open square whose end stops short of its start by the gap.
    auto nearlyClosed = [](float gap) {
        return Polyline({ { 0, gap }, { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0 } });
    };
    struct Case
    {
        const char* name;
        float gap;
        float tolerance;
        bool average;
        bool changed;
        int prims;
    };
    const Case cases[] = {
        { "tiny gap merges", 0.0001f, 0.0001f, false, true, 4 },
        { "gap within tolerance gets a line", 0.5f, 1.0f, false, true, 5 },
        { "gap beyond tolerance stays", 0.5f, 0.4f, false, false, 4 },
        { "averaging merges any gap within tolerance", 0.5f, 1.0f, true, true, 4 },
    };
    for (const Case& c : cases) {
        PathPtr p = nearlyClosed(c.gap);
        EXPECT_EQ(p->CloseGaps(c.tolerance, c.average), c.changed) << c.name;
        EXPECT_EQ(p->prims().size(), c.prims) << c.name;
        EXPECT_EQ(p->IsClosed(), c.changed) << c.name;
    }

    PathPtr averaged = nearlyClosed(0.5f);
    averaged->CloseGaps(1.0f, true);
    EXPECT_EQ(averaged->verts().size(), 4);
    EXPECT_EQ(FirstPoint(*averaged), Point2(0, 0.25f)) << "the ends meet at their midpoint";

    PathPtr single = Polyline({ { 0, 0 }, { 10, 0 } });
    EXPECT_FALSE(single->CloseGaps(100, false));
    EXPECT_EQ(single->prims().size(), 1);
}

TEST(CloseGaps, MeasuresGapsInWorldCoordinates)
{
    for (const auto& [tolerance, changed] : { std::pair { 0.4f, false }, std::pair { 1.0f, true } }) {
        GroupShape group;
        group.Transform = Matrix2(10.0f);
        PathShape* p = MakePolyline({ { 0, 0.05f }, { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } }, false);
        group.AddChild(p, false);
        EXPECT_EQ(p->CloseGaps(tolerance, false), changed) << tolerance;
        EXPECT_EQ(p->prims().size(), changed ? 5 : 4) << tolerance;
    }
}

TEST(CloseGaps, ARunThatClosesOnItselfIsNeverJoinedToAnother)
{
    // Two closed squares 0.1 apart: with any tolerance both stay as they are.
    PathPtr two(MakeSquare(0, 0, 10));
    PathPtr second(MakeSquare(10.1f, 0, 10));
    two->AppendPath(*second);
    EXPECT_FALSE(two->CloseGaps(1000, false));
    EXPECT_EQ(two->prims().size(), 8);

    // An open stroke ending 0.1 from a closed square's corner is not led into
    // the square, whether it comes after the square or before it.
    PathPtr squareFirst(MakeSquare(0, 0, 10));
    PathPtr after = Polyline({ { 0.1f, 0 }, { 5, -5 }, { 0, -0.1f } });
    squareFirst->AppendPath(*after);
    EXPECT_FALSE(squareFirst->CloseGaps(1, false));
    EXPECT_EQ(squareFirst->prims().size(), 6);

    PathPtr strokeFirst = Polyline({ { 20, -20 }, { 5, -5 }, { 0, -0.1f } });
    PathPtr square(MakeSquare(0, 0, 10));
    strokeFirst->AppendPath(*square);
    EXPECT_FALSE(strokeFirst->CloseGaps(1, false));
    EXPECT_EQ(strokeFirst->prims().size(), 6);

    // Two open runs within the tolerance of each other become one closed run.
    PathPtr halves = Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    PathPtr otherHalf = Polyline({ { 10, 10.1f }, { 0, 10 }, { 0, 0.1f } });
    halves->AppendPath(*otherHalf);
    EXPECT_TRUE(halves->CloseGaps(1, false));
    EXPECT_EQ(halves->prims().size(), 6);
    EXPECT_TRUE(halves->IsClosed());
}
