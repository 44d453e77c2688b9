// Dogbone, T-bone and radius corners spliced into paths and taken out again.
#include "shapes/PathShape.h"
#include "undo/path/UndoDogboneCorner.h"
#include "undo/path/UndoFilletCorner.h"
#include "undo/path/UndoRemoveFillet.h"
#include "undo/path/UndoTboneCorner.h"
#include "undo/tests/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Vertices and sides share their numbers: side i runs from vertex i to the next, and side 3 closes
// the path at vertex 0. The corner (10, 10) is thus vertex 2, the end of side 1.
std::unique_ptr<PathShape> square()
{
    auto p = std::make_unique<PathShape>();
    for (const Point2& q : { Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10) })
        p->AddVert(Vert(q));
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

// A snapshot of both arrays, compared element by element, so a test notices changed numbering as
// well as changed positions.
struct Arrays
{
    explicit Arrays(const PathShape& p)
        : prims(p.Prims.list)
        , verts(p.Verts.list)
    {
    }
    bool operator==(const Arrays& o) const { return prims == o.prims && verts == o.verts; }
    QList<Prim> prims;
    QList<Vert> verts;
};

// A relief at a corner: the point the first edge ends at, arc segments of
// four points each, the point the second edge starts from.
QList<Point2> dogbonePoints(const Point2& corner, int segments)
{
    // One segment gives 1 + 4 + 1 = 6 points. For the corner (10, 10) they run from (9, 10) over
    // an arc from (9, 10.5) to (9.5, 11) and end at (10, 11).
    QList<Point2> pts { Point2(corner.x - 1, corner.y) };
    Point2 at(corner.x - 1, corner.y + 0.5f);
    for (int s = 0; s < segments; ++s) {
        const Point2 end(at.x + 0.5f, at.y + 0.5f);
        pts << at << Point2(at.x, at.y + 0.3f) << Point2(end.x - 0.3f, end.y) << end;
        // The next segment starts where this one ended, so the shared point appears twice in the
        // list.
        at = end;
    }
    pts << Point2(corner.x, corner.y + 1);
    return pts;
}

class CornerStepsTest : public ::testing::Test
{
protected:
    EventRecorder events;
};

} // namespace

TEST_F(CornerStepsTest, ADogboneWithOneArcAddsThreeVerticesAndUndoesExactly)
{
    auto path = square();
    const Arrays before(*path);
    UndoDogboneCorner step(path.get(), 1, 2, dogbonePoints(Point2(10, 10), 1));
    ASSERT_TRUE(step.IsValid());
    EXPECT_TRUE(step.consecutive);
    // The corner vertex gives way to four: the first point, both arc ends and the last point, so 4
    // - 1 + 4 = 7.
    EXPECT_EQ(path->Verts.list.size(), 7);
    EXPECT_EQ(path->Prims.list.size(), 7);
    const QList<Prim>& P = path->Prims.list;
    EXPECT_EQ(P[1], (Prim { Prim::Line, 1, 2 })) << "A runs to P0";
    EXPECT_EQ(P[2], (Prim { Prim::Line, 2, 3 })) << "a line to the arc";
    EXPECT_EQ(P[3], (Prim { Prim::Bezier, 3, 4 }));
    EXPECT_EQ(P[4], (Prim { Prim::Line, 4, 5 })) << "a line from the arc to the last point";
    EXPECT_EQ(P[5], (Prim { Prim::Line, 5, 6 })) << "B continues with its own type";
    EXPECT_TRUE(path->IsClosed());
    const Arrays after(*path);
    step.Undo();
    EXPECT_EQ(Arrays(*path), before);
    step.Redo();
    EXPECT_EQ(Arrays(*path), after);
}

TEST_F(CornerStepsTest, ADogboneAtTheClosingCornerInsertsAtTheFront)
{
    auto path = square();
    const Arrays before(*path);
    UndoDogboneCorner step(path.get(), 3, 0, dogbonePoints(Point2(0, 0), 1));
    const QList<Prim>& P = path->Prims.list;
    ASSERT_EQ(P.size(), 7);
    // The relief starts at vertex 0, so its primitives come before the old first side, and the
    // last side needs no new end index.
    EXPECT_EQ(P[0], (Prim { Prim::Line, 0, 1 }));
    EXPECT_EQ(P[1].type, Prim::Bezier);
    EXPECT_EQ(P[6].p1, 0) << "the last side ends at the relief's first point";
    EXPECT_TRUE(path->IsClosed());
    step.Undo();
    EXPECT_EQ(Arrays(*path), before);
}

TEST_F(CornerStepsTest, OnlyJointsBetweenArcSegmentsAreSmooth)
{
    auto path = square();
    UndoDogboneCorner step(path.get(), 1, 2, dogbonePoints(Point2(10, 10), 3));
    const QList<Vert>& V = path->Verts.list;
    // Three segments have four end points; with the first and last point that makes six in place
    // of the corner, 4 - 1 + 6 = 9.
    ASSERT_EQ(V.size(), 9);
    // 2: P0, 3: arc start, 4 and 5: joints, 6: arc end, 7: last point.
    for (int i = 2; i <= 7; ++i)
        EXPECT_EQ(V[i].flags, (i == 4 || i == 5) ? 1 : 0) << "vertex " << i;
}

TEST_F(CornerStepsTest, ADogboneBetweenDistantEdgesRebuildsTheRun)
{
    auto path = square();
    const Arrays before(*path);
    // Side 1 lies between the two edges, so they do not share a corner and the step takes its
    // other route.
    UndoDogboneCorner step(path.get(), 0, 2, dogbonePoints(Point2(10, 10), 1));
    ASSERT_TRUE(step.IsValid());
    EXPECT_FALSE(step.consecutive);
    EXPECT_TRUE(path->IsClosed());
    EXPECT_EQ(path->Verts.list.size(), 6) << "the two vertices after A make way for four";
    step.Undo();
    EXPECT_EQ(Arrays(*path), before);
}

TEST_F(CornerStepsTest, ATboneRedoneGivesTheArraysOfItsConstruction)
{
    auto path = square();
    const Arrays before(*path);
    const QList<Point2> arc { { 10, 9 }, { 10.5f, 9 }, { 10.5f, 10 }, { 10, 10.5f } };
    // The relief sits at the end of side 1, so vertex 2 is replaced by the extra point and the two
    // arc ends: 4 - 1 + 3 = 6.
    UndoTboneCorner step(path.get(), 1, true, arc, true, Point2(9.5f, 10));
    ASSERT_TRUE(step.IsValid());
    const Arrays after(*path);
    EXPECT_EQ(path->Verts.list.size(), 6);
    EXPECT_TRUE(path->IsClosed());
    step.Undo();
    EXPECT_EQ(Arrays(*path), before);
    step.Redo();
    EXPECT_EQ(Arrays(*path), after);
}

TEST_F(CornerStepsTest, ARadiusCornerAndAnEmptyOne)
{
    auto path = square();
    const Arrays before(*path);
    const QList<Point2> arc { { 10, 8 }, { 10, 9 }, { 9, 10 }, { 8, 10 } };
    UndoFilletCorner step(path.get(), 1, arc);
    // The corner vertex becomes the start of the arc and only its end is new, so one segment adds
    // a single vertex.
    EXPECT_EQ(path->Verts.list.size(), 5);
    EXPECT_EQ(path->Prims.list[2], (Prim { Prim::Bezier, 2, 3 }));
    EXPECT_EQ(path->Verts.list[2].pos, Point2(10, 8));
    EXPECT_EQ(path->Verts.list[2].c0, Point2(10, 9));
    EXPECT_EQ(path->Verts.list[3].c1, Point2(9, 10));
    step.Undo();
    EXPECT_EQ(Arrays(*path), before);

    // Without points there are no segments to add, and applying the step writes back the indices
    // already there.
    UndoFilletCorner none(path.get(), 1, {});
    EXPECT_EQ(Arrays(*path), before);
}

TEST_F(CornerStepsTest, RemovingARadiusExtendsTheEdgesUntilTheyMeet)
{
    auto path = square();
    UndoFilletCorner fillet(path.get(), 1, { { 10, 8 }, { 10, 9 }, { 9, 10 }, { 8, 10 } });
    // Undoing the removal must lead back to the rounded path, not to the plain square.
    const Arrays rounded(*path);
    // The curve became primitive 2 and moved the old side 2 to 3, so the edges on either side of
    // it are 1 and 3.
    UndoRemoveFillet step(path.get(), 1, 3);
    ASSERT_TRUE(step.ChangedPath());
    EXPECT_EQ(path->Verts.list.size(), 4);
    EXPECT_EQ(path->Prims.list.size(), 4);
    bool corner = false;
    // The corner is looked up by position, which leaves open at which index the rebuilt path
    // stores it.
    for (const Vert& v : path->Verts.list)
        corner |= v.pos == Point2(10, 10);
    EXPECT_TRUE(corner);
    EXPECT_TRUE(path->IsClosed());
    step.Undo();
    EXPECT_EQ(Arrays(*path), rounded);
}

TEST_F(CornerStepsTest, RemovingARadiusBetweenParallelEdgesChangesNothing)
{
    auto path = square();
    const Arrays before(*path);
    // Sides 0 and 2 run along (10, 0) and (-10, 0), whose cross product is 0, so there is no
    // crossing. The arrays before and after are then equal, and undo and redo write the same
    // square.
    UndoRemoveFillet step(path.get(), 0, 2);
    EXPECT_FALSE(step.ChangedPath());
    EXPECT_EQ(Arrays(*path), before);
    step.Undo();
    EXPECT_EQ(Arrays(*path), before);
    step.Redo();
    EXPECT_EQ(Arrays(*path), before);
}
