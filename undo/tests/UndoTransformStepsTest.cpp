/*
 * Checks the undo steps for moving, rotating, shearing, placing, baking and mirroring by comparing
 * matrices, sent events and shape counts. Constructing a step already applies it, so the tests
 * look at the result before any Redo. Most steps are driven directly, while the moves on the heap
 * go through UndoManager to exercise merging. The fixture gives each test three fresh lines and an
 * event recorder.
 */
#include "core/LaserEventType.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "undo/UndoBakeTransform.h"
#include "undo/UndoManager.h"
#include "undo/UndoMirrorShapes.h"
#include "undo/UndoMoveShapes.h"
#include "undo/UndoRotateShapes.h"
#include "undo/UndoSetShapePositions.h"
#include "undo/UndoSetShapeTransforms.h"
#include "undo/UndoShearShapes.h"
#include "undo/tests/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// The position goes into the vertices and the transform is not touched, so a matrix in a test
// shows only what the steps did.
std::unique_ptr<PathShape> line(float x0, float y0, float x1, float y1)
{
    auto p = std::make_unique<PathShape>();
    p->AddVert(Point2(x0, y0));
    p->AddVert(Point2(x1, y1));
    p->AddPrim(Prim::Line, 0, 1);
    return p;
}

// Compares all six numbers with an absolute tolerance, since the sine and cosine of a float
// quarter turn need not be exactly 1 and 0.
bool same(const Matrix2& a, const Matrix2& b, float eps = 1e-5f)
{
    return std::fabs(a.m11 - b.m11) < eps && std::fabs(a.m12 - b.m12) < eps && std::fabs(a.m21 - b.m21) < eps
        && std::fabs(a.m22 - b.m22) < eps && std::fabs(a.dx - b.dx) < eps && std::fabs(a.dy - b.dy) < eps;
}

using Events = std::vector<unsigned>;

// The recorder is declared first, so it exists before the manager and the shapes and is destroyed
// after them.
class TransformStepsTest : public ::testing::Test
{
protected:
    EventRecorder events;
    UndoManager history;
    std::unique_ptr<PathShape> a = line(0, 0, 10, 0);
    std::unique_ptr<PathShape> b = line(0, 5, 10, 5);
    std::unique_ptr<PathShape> c = line(0, 9, 10, 9);
};

} // namespace

TEST_F(TransformStepsTest, MovesMergeWithinTheWindowOverTheSameShapes)
{
    struct Case
    {
        const char* label;
        qint32 firstStamp;
        qint32 secondStamp;
        QList<Shape*> first;
        QList<Shape*> second;
        bool merges;
    };
    // The second stamp of the midnight case is 100, so the gap across the day's end is 100 + 100 =
    // 200 ms, within the 300 ms that still merges.
    const qint32 lateEvening = UndoMoveShapes::DayMs - 100;
    // The order of the shapes does not matter for a merge, but their set does: { a, a } has the
    // same length as { a, b } and still must not match it.
    const Case cases[] = {
        { "250 ms apart", 1000, 1250, { a.get(), b.get() }, { a.get(), b.get() }, true },
        { "exactly 300 ms", 1000, 1300, { a.get(), b.get() }, { a.get(), b.get() }, true },
        { "400 ms apart", 1000, 1400, { a.get(), b.get() }, { a.get(), b.get() }, false },
        { "across midnight", lateEvening, 100, { a.get() }, { a.get() }, true },
        { "clock went back", 5000, 4000, { a.get() }, { a.get() }, false },
        { "other order", 1000, 1100, { b.get(), a.get() }, { a.get(), b.get() }, true },
        { "other shapes", 1000, 1100, { a.get(), c.get() }, { a.get(), b.get() }, false },
        { "repeat is not the set", 1000, 1100, { a.get(), b.get() }, { a.get(), a.get() }, false },
        { "both empty", 1000, 1100, {}, {}, true },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Starts from an empty history, so the first move of a case cannot merge with a step of
        // the case before.
        history.Clear();
        auto* m1 = new UndoMoveShapes(k.first, Point2(1, 0));
        // The stamp is replaced before Push because the merge is decided there; the outcome then
        // does not depend on the real clock.
        m1->stamp = k.firstStamp;
        history.Push(m1);
        auto* m2 = new UndoMoveShapes(k.second, Point2(0, 2));
        m2->stamp = k.secondStamp;
        history.Push(m2);
        EXPECT_EQ(history.undoList.count, k.merges ? 1 : 2);
        if (k.merges) {
            // The later step survives and carries the sum, (1, 0) + (0, 2) = (1, 2).
            EXPECT_FLOAT_EQ(m2->offset.x, 1);
            EXPECT_FLOAT_EQ(m2->offset.y, 2);
        }
        // Taking back every case in full lets the identity checks after the loop catch an offset
        // that a merge lost or counted twice.
        while (history.CanUndo())
            history.Undo();
    }
    EXPECT_TRUE(same(a->Transform, Matrix2())) << "every move undone in full";
    EXPECT_TRUE(same(b->Transform, Matrix2()));
}

TEST_F(TransformStepsTest, ADragBecomesOneStepOfTheWholeOffset)
{
    // The stamps run from 1000 to 1400. The first and last are 400 ms apart, yet all five merge,
    // because the window is measured from the latest move and not from the start of the drag.
    for (int i = 0; i < 5; ++i) {
        auto* m = new UndoMoveShapes(a.get(), Point2(1, 1));
        m->stamp = 1000 + 100 * i;
        history.Push(m);
    }
    ASSERT_EQ(history.undoList.count, 1);
    EXPECT_FLOAT_EQ(a->Transform.dx, 5);
    history.Undo();
    EXPECT_FLOAT_EQ(a->Transform.dx, 0);
    history.Redo();
    EXPECT_FLOAT_EQ(a->Transform.dy, 5);
}

TEST_F(TransformStepsTest, MoveSendsEditedThenModified)
{
    // The null entry must be skipped without harm to the move of the other shape.
    UndoMoveShapes move(QList<Shape*> { a.get(), nullptr }, Point2(3, 4));
    EXPECT_EQ(events.types, (Events { LE_SHAPES_EDITED, LE_PROJECT_MODIFIED_NOREDRAW }));
    EXPECT_FLOAT_EQ(a->Transform.dx, 3);
}

TEST_F(TransformStepsTest, LockedShapesAreLeftOutEverywhere)
{
    b->SetFlag(Shape::Locked, true);
    const QList<Shape*> both { a.get(), b.get() };
    // The initializers run from left to right, so the shape a is moved, then rotated, then sheared
    // while the array is built.
    std::unique_ptr<UndoNode> steps[] = {
        std::make_unique<UndoMoveShapes>(both, Point2(5, 5)),
        std::make_unique<UndoRotateShapes>(both, 1.0f, Point2(1, 1)),
        std::make_unique<UndoShearShapes>(both, Point2(0.5f, 0), Point2(1, 1)),
    };
    for (auto& step : steps) {
        step->Undo();
        step->Redo();
    }
    // The locked shape must stay untouched through construction, Undo and Redo of all three steps.
    EXPECT_TRUE(b->Transform.IsIdentity());
    EXPECT_FALSE(a->Transform.IsIdentity());
    // Goes backwards, so each step is undone from the state it left behind.
    for (int i = 2; i >= 0; --i)
        steps[i]->Undo();
    EXPECT_TRUE(same(a->Transform, Matrix2()));
}

TEST_F(TransformStepsTest, QuarterTurnAboutAPoint)
{
    UndoRotateShapes rotate({ a.get() }, std::numbers::pi_v<float> / 2, Point2(10, 0));
    // The pivot stays where it was: (10, 0) gives x = 0 + 10 and y = -10 + 10. The line's other
    // end, at the origin, lands on (10, 10).
    EXPECT_TRUE(same(a->Transform, Matrix2(0, -1, 1, 0, 10, 10))) << "a=0 b=-1 c=1 d=0 tx=10 ty=10";
    EXPECT_EQ(events.types, (Events { LE_PROJECT_MODIFIED_NOREDRAW, LE_SHAPES_EDITED }));
    rotate.Undo();
    EXPECT_TRUE(a->Transform.IsIdentity()) << "exact";
}

TEST_F(TransformStepsTest, RedoRecomputesFromTheTransformAtRedoTime)
{
    UndoRotateShapes rotate({ a.get() }, std::numbers::pi_v<float> / 2, Point2(0, 0));
    rotate.Undo();
    a->Translate(Point2(7, 0)); // a later change made while the rotation is undone
    rotate.Redo();
    // The quarter turn carries the offset (7, 0) to (0, -7). A Redo that put back a stored result
    // would leave the translation at zero and lose the later change.
    EXPECT_TRUE(same(a->Transform, Matrix2(0, -1, 1, 0, 0, -7)));

    UndoShearShapes shear({ b.get() }, Point2(1, 0), Point2(0, 0));
    EXPECT_TRUE(same(b->Transform, Matrix2(1, 0, 1, 1, 0, 0)));
    shear.Undo();
    b->Translate(Point2(0, 2));
    shear.Redo();
    // This shear adds y to x, so the offset (0, 2) becomes (2, 2).
    EXPECT_TRUE(same(b->Transform, Matrix2(1, 0, 1, 1, 2, 2)));
    shear.Undo();
    // Undo returns to the offset present just before the Redo, not to the identity from before
    // construction.
    EXPECT_TRUE(same(b->Transform, Matrix2(1, 0, 0, 1, 0, 2)));
}

TEST_F(TransformStepsTest, PositionsAndTransformsRoundTrip)
{
    b->SetFlag(Shape::Locked, true); // these two steps move locked shapes too
    // Shapes and positions are paired by index, so b gets (3, 4).
    UndoSetShapePositions positions({ a.get(), b.get() }, { Point2(1, 2), Point2(3, 4) });
    EXPECT_FLOAT_EQ(b->Transform.dx, 3);
    positions.Undo();
    EXPECT_TRUE(b->Transform.IsIdentity());

    const Matrix2 m(2, 0, 0, 2, 5, 5);
    UndoSetShapeTransforms set({ a.get(), b.get() }, { m, m }, "");
    EXPECT_EQ(set.DisplayName(), "Set shape positions");
    EXPECT_TRUE(same(b->Transform, m));
    set.Undo();
    EXPECT_TRUE(a->Transform.IsIdentity());
    set.Redo();
    EXPECT_TRUE(same(a->Transform, m));
}

TEST_F(TransformStepsTest, BakeRoundTripAndIdentityNoOp)
{
    a->SetTransform(Matrix2(1, 0, 0, 1, 5, 0));
    // Taken before the step is built, because its constructor changes the vertices at once.
    const QList<Vert> before = a->verts();
    UndoBakeTransform bake(a.get());
    EXPECT_TRUE(a->Transform.IsIdentity());
    // The offset moves from the transform into the vertex: 10 + 5 = 15, with the transform back at
    // identity.
    EXPECT_FLOAT_EQ(a->verts().at(1).pos.x, 15);
    bake.Undo();
    EXPECT_FLOAT_EQ(a->verts().at(1).pos.x, before.at(1).pos.x);
    EXPECT_FLOAT_EQ(a->Transform.dx, 5);
    bake.Redo();
    EXPECT_FLOAT_EQ(a->verts().at(1).pos.x, 15);

    // Drops the events of the first bake, so the empty check covers only the shape whose transform
    // is already identity.
    events.types.clear();
    UndoBakeTransform none(b.get());
    none.Undo();
    none.Redo();
    EXPECT_TRUE(events.types.empty());
    EXPECT_FALSE(none.applies);
}

TEST_F(TransformStepsTest, MirrorOwnsItsCopiesOnlyWhileUndone)
{
    // Must exist before the steps, which put their copies on the current page.
    FakePage page;
    // The baseline already counts the fixture's three lines, so only differences from it matter.
    const int live = Shape::LiveShapeCount();
    {
        UndoMirrorShapes mirror({ a.get(), b.get() }, Matrix2(-1, 0, 0, 1, 0, 0));
        ASSERT_EQ(page.list.count, 2);
        EXPECT_FLOAT_EQ(mirror.copies.at(0)->Transform.m11, -1);
        mirror.Undo();
        EXPECT_EQ(page.list.count, 0);
        // The two copies have left the page but are still alive, held by the step until its own
        // end.
        EXPECT_EQ(Shape::LiveShapeCount(), live + 2) << "removed, not deleted";
    }
    EXPECT_EQ(Shape::LiveShapeCount(), live) << "deleted with the undone step";
    {
        // Destroyed while still applied, so the copy stays behind in the page's list, which then
        // owns it.
        UndoMirrorShapes mirror({ a.get() }, Matrix2(-1, 0, 0, 1, 0, 0));
    }
    EXPECT_EQ(page.list.count, 1) << "an applied step leaves its copy to the project";
}
