/*
 * Tests arc fitting, line fitting and the appending of lines and arcs on small paths whose results
 * can be worked out by hand. Polygon makes chains of chords on a circle about the origin, and
 * MaxRadialError measures how far fitted curves stray from that circle. The fitting tests check
 * both sides: runs that should merge do, and runs that should not, or that close on themselves,
 * keep their outline.
 */
#include "ShapeTestSupport.h"

#include "core/BezierMath.h"

#include <cmath>
#include <memory>

namespace {

// Makes n edges in either mode. An open chain needs n + 1 vertices; a closed one over a full turn
// stops at n, because the vertex at toAngle would repeat the first, and a last edge returns to
// vertex 0.
std::unique_ptr<PathShape> Polygon(int n, float radius, float fromAngle, float toAngle, bool closed)
{
    auto p = std::make_unique<PathShape>();
    const int count = closed ? n : n + 1;
    for (int i = 0; i < count; ++i) {
        const float a = fromAngle + (toAngle - fromAngle) * float(i) / float(n);
        p->AddVert(Vert(Point2(radius * std::cos(a), radius * std::sin(a))));
    }
    for (int i = 0; i + 1 < count; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed) p->AddPrim(Prim::Line, count - 1, 0);
    return p;
}

// Largest distance of the curves' sample points from the circle.
float MaxRadialError(const PathShape& p, float radius)
{
    // Takes nine samples per primitive, both ends included. Each one is evaluated as a cubic
    // whatever its type, so the caller must first make sure that no lines are left.
    float worst = 0;
    for (const Prim& pr : p.prims()) {
        const Vert& a = p.verts()[pr.p0];
        const Vert& b = p.verts()[pr.p1];
        for (int k = 0; k <= 8; ++k) {
            const Point2 q = BezierPoint(a.pos, a.c0, b.c1, b.pos, float(k) / 8);
            worst = std::max(worst, std::fabs(q.Length() - radius));
        }
    }
    return worst;
}

} // namespace

TEST(ArcFitting, ThirtyTwoGonBecomesQuarterArcs)
{
    auto p = Polygon(32, 10, 0, 6.2831855f, true);
    // Each edge's midpoint lies 10 * (1 - cos(pi / 32)), about 0.048, inside the circle, so a
    // tolerance of 0.1 accepts the run.
    ASSERT_TRUE(p->FitArcs(0.1f));
    // Fatal on purpose: the loop would pass on an empty list, and the first() and last() calls
    // further down need an element.
    ASSERT_FALSE(p->prims().isEmpty());
    for (const Prim& pr : p->prims()) {
        ASSERT_EQ(pr.type, Prim::Bezier);
        const Point2 a = p->verts()[pr.p0].pos, b = p->verts()[pr.p1].pos;
        // The dot product of the unit end vectors is the cosine of the angle covered, so zero or
        // more means at most 90 degrees; the small negative margin allows for rounding.
        EXPECT_GE(a.Normalized().Dot(b.Normalized()), -1e-4f); // at most a right angle
    }
    EXPECT_LT(MaxRadialError(*p, 10), 0.1f);
    // Closed on the first vertex, with no duplicate of it.
    EXPECT_EQ(p->prims().last().p1, p->prims().first().p0);
    // A closed chain has as many vertices as primitives, so equality also shows that the vertices
    // of the replaced lines are gone.
    EXPECT_EQ(p->verts().size(), p->prims().size());
    EXPECT_TRUE(p->IsClosed());
}

TEST(ArcFitting, RunsThatDoNotFitStayLines)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<PathShape> path;
        float tolerance;
    };
    // The first case is the 32-gon accepted above, now with a tolerance below its 0.048 error. In
    // the radius 6000 case the edge midpoints lie only about 0.001 inside the circle, far within
    // 0.5, so closeness alone does not earn an arc.
    Case cases[] = {
        { "midpoints 0.048 inside", Polygon(32, 10, 0, 6.2831855f, true), 0.01f },
        { "collinear",
            std::unique_ptr<PathShape>(MakePolyline({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, false)),
            0.1f },
        { "radius 6000", Polygon(8, 6000, 0, 0.01f, false), 0.5f },
        { "two primitives", Polygon(2, 10, 0, 1, false), 0.1f },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies are taken first because FitArcs works in place; a refusal must leave both lists
        // exactly as they were.
        const QList<Vert> verts = c.path->verts();
        const QList<Prim> prims = c.path->prims();
        EXPECT_FALSE(c.path->FitArcs(c.tolerance));
        EXPECT_EQ(c.path->verts(), verts);
        EXPECT_EQ(c.path->prims(), prims);
    }
}

TEST(ArcFitting, ArcSharesItsEndWithAFollowingLine)
{
    // The half circle ends at (-10, 0) heading straight down, and the added line goes on in that
    // direction to (-10, -40). With no bend at the joint, the fit has to tell from the shape alone
    // where the arc ends.
    auto p = Polygon(16, 10, 0, 3.1415927f, false);
    const int last = int(p->verts().size()) - 1;
    const int end = p->AddVert(Vert(Point2(-10, -40)));
    p->AddPrim(Prim::Line, last, end);
    ASSERT_TRUE(p->FitArcs(0.1f));
    const Prim& straight = p->prims().last();
    EXPECT_EQ(straight.type, Prim::Line);
    EXPECT_EQ(p->verts()[straight.p1].pos, Point2(-10, -40));
    const Prim& before = p->prims()[p->prims().size() - 2];
    EXPECT_EQ(before.type, Prim::Bezier);
    // Compares vertex indices, not positions: the arc and the line must use the same vertex, or
    // the path would be cut at the joint.
    EXPECT_EQ(before.p1, straight.p0);
    EXPECT_NEAR(p->verts()[straight.p0].pos.x, -10, 1e-4);
}

TEST(ArcFitting, ClosedChainOnOneCircleKeepsItsPrimitives)
{
    // Three segments of a closed chain within a right angle of one circle:
    // the run would start and end at the same vertex.
    auto p = std::make_unique<PathShape>();
    // The vertices lie at 0, 0.3 and 0.6 radians, so the closing edge spans 0.6 and its midpoint
    // is about 0.45 inside the circle.
    const float r = 10;
    for (int i = 0; i < 3; ++i) {
        const float a = 0.3f * float(i);
        p->AddVert(Vert(Point2(r * std::cos(a), r * std::sin(a))));
    }
    p->AddPrim(Prim::Line, 0, 1);
    p->AddPrim(Prim::Line, 1, 2);
    p->AddPrim(Prim::Line, 2, 0);
    const qsizetype before = p->prims().size();
    // The tolerance of 5 is wide enough for every edge, the closing one included. The result is
    // not checked, since fitting and refusing are both acceptable as long as the outline survives.
    p->FitArcs(5.0f);
    int lines = 0, curves = 0;
    for (const Prim& pr : p->prims())
        (pr.type == Prim::Line ? lines : curves)++;
    // Nothing of the outline may vanish.
    EXPECT_GE(lines + curves, 1);
    // Without a curve nothing was fitted, so no line may have been merged or lost either.
    if (curves == 0) {
        EXPECT_EQ(p->prims().size(), before);
    }
    EXPECT_TRUE(p->IsClosed());
}

TEST(LineFitting, CollinearRunMergesAndNearlyFlatCurvesStraighten)
{
    auto line = std::unique_ptr<PathShape>(MakePolyline({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, false));
    ASSERT_TRUE(LineFit(*line, 0.01f));
    ASSERT_EQ(line->prims().size(), 1);
    EXPECT_EQ(line->verts()[line->prims()[0].p1].pos, Point2(3, 0));

    auto curve = std::make_unique<PathShape>();
    // The arguments are position, c0 and c1. The curve runs by c0 (3, 0.05) and the other vertex's
    // c1 (7, -0.05), so it strays less than 0.05 from the chord, within the tolerance of 0.1.
    curve->AddVert(Vert(Point2(0, 0), Point2(3, 0.05f), Point2(1, 0)));
    curve->AddVert(Vert(Point2(10, 0), Point2(1, 0), Point2(7, -0.05f)));
    curve->AddPrim(Prim::Bezier, 0, 1);
    ASSERT_TRUE(LineFit(*curve, 0.1f));
    EXPECT_EQ(curve->prims()[0].type, Prim::Line);
    EXPECT_EQ(curve->verts()[0].c0, Point2(3, 0.05f)); // vertices keep their controls

    // Setting the type back is enough to restore the curve, because straightening left the
    // controls in the vertices.
    curve->Prims.list[0].type = Prim::Bezier;
    curve->Transform = Matrix2(10.0f); // 0.05 locally counts as 0.5
    EXPECT_FALSE(LineFit(*curve, 0.1f));
    EXPECT_EQ(curve->prims()[0].type, Prim::Bezier);
}

TEST(LineFitting, SplitSquareKeepsTheHalvesOfItsLastEdge)
{
    auto sq = std::unique_ptr<PathShape>(MakePolyline(
        { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 5 }, { 10, 10 }, { 5, 10 }, { 0, 10 }, { 0, 5 } }, true));
    ASSERT_TRUE(LineFit(*sq, 0.01f));
    // Eight half edges become five: the bottom, right and top pairs merge, while the left side
    // stays as (0, 10) to (0, 5) and (0, 5) to (0, 0). Merging does not run across the start
    // vertex.
    ASSERT_EQ(sq->prims().size(), 5);
    const QList<Vert>& V = sq->verts();
    const QList<Prim>& P = sq->prims();
    EXPECT_EQ(V[P[0].p0].pos, Point2(0, 0));
    EXPECT_EQ(V[P[0].p1].pos, Point2(10, 0));
    EXPECT_EQ(V[P[2].p1].pos, Point2(0, 10));
    EXPECT_EQ(V[P[3].p1].pos, Point2(0, 5));
    EXPECT_EQ(P[4].p1, P[0].p0);
}

TEST(LineFitting, ClosedCollinearChainLosesNothing)
{
    // Three unit edges run out to (3, 0) and the closing edge runs back over them, four primitives
    // on one line. Merging them all would leave a line from the start to itself.
    auto p = std::unique_ptr<PathShape>(MakePolyline({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, true));
    const qsizetype before = p->prims().size();
    LineFit(*p, 0.01f);
    // Two is the least that still goes out and returns.
    EXPECT_GE(p->prims().size(), 2);
    EXPECT_LE(p->prims().size(), before);
    // The chain still reaches its far end.
    bool reaches = false;
    for (const Prim& pr : p->prims())
        reaches |= p->verts()[pr.p1].pos == Point2(3, 0) || p->verts()[pr.p0].pos == Point2(3, 0);
    EXPECT_TRUE(reaches);
}

TEST(PathEmission, ArcsAndLinesChainFromPlainVertices)
{
    PathShape p;
    p.AppendLine(Point2(0, 0), Point2(1, 0));
    p.AppendLine(Point2(1, 0), Point2(1, 1));
    // Two lines make three vertices, not four: the second starts where the first ended and reuses
    // that vertex.
    EXPECT_EQ(p.verts().size(), 3);
    p.AppendLine(Point2(2, 2), Point2(2, 2)); // zero length: nothing
    EXPECT_EQ(p.prims().size(), 2);
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees. The centre
    // is (0, 1) and the radius 1.
    p.AppendBulgeArc(Point2(1, 1), Point2(-1, 1), 1.0f); // a half circle, counter-clockwise
    const Prim& first = p.prims()[2];
    EXPECT_EQ(first.type, Prim::Bezier);
    EXPECT_EQ(first.p0, 2); // continued from the line's plain end vertex
    EXPECT_EQ(p.verts().last().pos, Point2(-1, 1));
    // Every cubic after the first starts at a new vertex.
    EXPECT_EQ(p.prims().size(), 4);
    // The two lines are followed by two quarter-circle cubics, which meet in position but not in a
    // shared vertex.
    EXPECT_NE(p.prims()[3].p0, p.prims()[2].p1);
    // The first cubic ends halfway round, at the top of the circle: y is 1 + 1 = 2, which also
    // confirms the counter-clockwise direction.
    const Vert& mid = p.verts()[p.prims()[2].p1];
    EXPECT_NEAR(mid.pos.x, 0, 1e-4);
    EXPECT_NEAR(mid.pos.y, 2, 1e-4);
}
