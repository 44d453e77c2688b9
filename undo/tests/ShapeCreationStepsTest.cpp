// Drawing parametric shapes and dragging their handles.
#include "core/LaserEventType.h"
#include "shapes/Layer.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/PolygonShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/parametric/StarShape.h"
#include "undo/UndoManager.h"
#include "undo/parametric/UndoChangePolygonSides.h"
#include "undo/parametric/UndoChangeRectCornerRadius.h"
#include "undo/parametric/UndoCreateDualStar.h"
#include "undo/parametric/UndoCreateEllipse.h"
#include "undo/parametric/UndoCreatePolygon.h"
#include "undo/parametric/UndoCreateRect.h"
#include "undo/parametric/UndoCreateStar.h"
#include "undo/tests/UndoTestSupport.h"

#include <gtest/gtest.h>

namespace {

class ShapeCreationTest : public ::testing::Test
{
protected:
    void TearDown() override { history.Clear(); }
    EventRecorder events;
    FakePage page;
    UndoManager history;
    Layer layer;
};

} // namespace

TEST_F(ShapeCreationTest, CreatedShapesArePlacedSizedAndAdded)
{
    events.types.clear();
    auto* star = new UndoCreateStar(Point2(5, 6), Point2(20, 10), &layer, 6, 0.5f, 0.25f);
    history.Push(star);
    EXPECT_EQ(events.types,
        (std::vector<unsigned> { LE_PROJECT_MODIFIED, LE_LAYERS_CHANGED, LE_REDRAW, LE_UNDO_CHANGED }));
    auto* s = static_cast<StarShape*>(star->shape);
    EXPECT_EQ(page.list.tail, s);
    EXPECT_EQ(s->GetLayer(), &layer);
    EXPECT_FLOAT_EQ(s->Transform.m11, 1) << "no axis is mirrored";
    EXPECT_FLOAT_EQ(s->Transform.m22, -1);
    EXPECT_FLOAT_EQ(s->Transform.dx, 5);
    EXPECT_FLOAT_EQ(s->Rx, 10);
    EXPECT_FLOAT_EQ(s->Ry, 5);
    EXPECT_EQ(s->Points, 6);
    EXPECT_FLOAT_EQ(s->Bulge, 0.25f);

    auto* ellipse = new UndoCreateEllipse(Point2(1, 1), Point2(4, 2), &layer);
    history.Push(ellipse);
    EXPECT_FLOAT_EQ(ellipse->shape->Transform.m22, 1) << "ellipses are not flipped";
    EXPECT_EQ(ellipse->DisplayName(), QStringLiteral("Create Ellipse"));

    auto* dual = new UndoCreateDualStar(Point2(), Point2(2, 2), &layer, 5, 0.4f, 0.7f, 0.0f);
    history.Push(dual);
    EXPECT_FLOAT_EQ(static_cast<DualStarShape*>(dual->shape)->Ratio2, 0.7f);
    EXPECT_EQ(page.list.count, 3);
    history.Undo();
    EXPECT_EQ(page.list.count, 2);
    EXPECT_TRUE(dual->ownsShape);
}

TEST_F(ShapeCreationTest, AnUndoneShapeGoesWithTheDiscardedStep)
{
    history.Push(new UndoCreateRect(Point2(), Point2(10, 10), &layer, 2.0f));
    history.Undo();
    EXPECT_EQ(page.list.count, 0);
    const int live = Shape::LiveShapeCount();
    history.Push(new UndoCreatePolygon(Point2(), Point2(10, 10), &layer, 5));
    EXPECT_EQ(Shape::LiveShapeCount(), live) << "the rectangle went, the polygon came";
    EXPECT_EQ(history.RedoText(), QString());
}

TEST_F(ShapeCreationTest, DraggingPolygonSidesIsOneEntry)
{
    auto* create = new UndoCreatePolygon(Point2(), Point2(10, 10), &layer, 4);
    history.Push(create);
    auto* polygon = static_cast<PolygonShape*>(create->shape);
    for (int sides : { 5, 6, 7 })
        history.Push(new UndoChangePolygonSides(polygon, sides));
    EXPECT_EQ(history.undoList.count, 2);
    EXPECT_EQ(polygon->Sides, 7);
    history.Undo();
    EXPECT_EQ(polygon->Sides, 4);
    history.Redo();
    EXPECT_EQ(polygon->Sides, 7);
}

TEST_F(ShapeCreationTest, HandleDragsOfTwoShapesStayApart)
{
    PolygonShape first, second;
    history.Push(new UndoChangePolygonSides(&first, 8));
    history.Push(new UndoChangePolygonSides(&second, 9));
    EXPECT_EQ(history.undoList.count, 2);
    history.Undo();
    EXPECT_EQ(second.Sides, 6);
    EXPECT_EQ(first.Sides, 8);
}

TEST_F(ShapeCreationTest, CornerRadiusDragsMergeAndClearingIsNamed)
{
    RectShape rect;
    for (float r : { 1.0f, 2.0f, 3.0f })
        history.Push(new UndoChangeRectCornerRadius(&rect, r));
    EXPECT_EQ(history.undoList.count, 1);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Set corner radius"));
    history.Undo();
    EXPECT_FLOAT_EQ(rect.CornerRadius, 0);
    history.Redo();
    UndoChangeRectCornerRadius clear(&rect, 0.0f);
    EXPECT_EQ(clear.DisplayName(), QStringLiteral("Clear corner radius"));
    EXPECT_FLOAT_EQ(rect.CornerRadius, 0);
}
