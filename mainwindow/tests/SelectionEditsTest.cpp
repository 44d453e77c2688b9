// The numeric toolbar's edits of the selection and the bar-code dialog's result.

#include "ShapeCommandFixture.h"

#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "mainwindow/SelectionEditRules.h"
#include "shapes/barcode/BarCodeShape.h"
#include "ui/widgets/OriginWidget.h"
#include "undo/UndoRotateShapes.h"
#include "undo/UndoScaleShapes.h"

#include <cfloat>
#include <cmath>

namespace {

class SelectionEditsTest : public ShapeCommandTest
{
protected:
    // A 40 x 20 box at (10, 10), selected, anchored at its lower left.
    PathShape* SelectedBox()
    {
        PathShape* box = Add(Box(10, 10, 40, 20));
        Select({ box });
        window->Origin()->setAlignment(ALIGN_LEFT, ALIGN_BOTTOM);
        return box;
    }
};

TEST_F(SelectionEditsTest, RotationFollowsTheMachineMirrorAndZeroDoesNothing)
{
    struct Case
    {
        float degrees;
        bool mirrorX, mirrorY;
        float radians; // 0: no step
    };
    const Case cases[] = {
        { 0, false, false, 0 },
        { 0, true, false, 0 },
        { 90, false, false, 1.5707963f },
        { 90, true, false, -1.5707963f },
        { 90, false, true, -1.5707963f },
        { 90, true, true, 1.5707963f },
        { -45, false, false, -0.7853982f },
    };
    SelectedBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " mirror " << c.mirrorX << c.mirrorY);
        prefs().mirrorX = c.mirrorX;
        prefs().mirrorY = c.mirrorY;
        const int before = Steps();
        window->valueChanged(window->RotateField(), c.degrees);
        if (c.radians == 0) {
            EXPECT_EQ(Steps(), before);
            continue;
        }
        ASSERT_EQ(Steps(), before + 1);
        auto* step = dynamic_cast<UndoRotateShapes*>(static_cast<UndoNode*>(history().undoList.head));
        ASSERT_NE(step, nullptr);
        EXPECT_NEAR(step->angle, c.radians, 1e-5f);
    }
    prefs().mirrorX = prefs().mirrorY = false;
}

TEST_F(SelectionEditsTest, SizeScaleAndPositionFieldsMoveTheAnchor)
{
    PathShape* box = SelectedBox();
    Action("actionLock_Aspect")->setChecked(false);
    // The current width changes nothing.
    window->xyChanged(window->SizeFields(), true, 40.0f);
    EXPECT_EQ(Steps(), 0);
    window->xyChanged(window->ScaleFields(), false, 100.0f);
    EXPECT_EQ(Steps(), 0);

    // Without Lock Aspect only the edited axis changes, about the anchor.
    window->xyChanged(window->SizeFields(), true, 80.0f);
    ASSERT_EQ(Steps(), 1);
    Rect2 b = box->GetBounds();
    EXPECT_NEAR(b.width, 80.0f, 1e-3f);
    EXPECT_NEAR(b.height, 20.0f, 1e-3f);
    EXPECT_NEAR(b.x, 10.0f, 1e-3f);
    history().Undo();

    // With Lock Aspect a scale of 50 % on X halves both axes.
    Action("actionLock_Aspect")->setChecked(true);
    window->xyChanged(window->ScaleFields(), true, 50.0f);
    b = box->GetBounds();
    EXPECT_NEAR(b.width, 20.0f, 1e-3f);
    EXPECT_NEAR(b.height, 10.0f, 1e-3f);
    Action("actionLock_Aspect")->setChecked(false);
    history().Undo();

    // Position X 20 from an origin 100 mm along the stock puts the anchor at 120.
    PageSetup setup = project().GetBaseSetup();
    setup.width = 100.0f;
    setup.origin = 1; // the lower right corner of a 100 mm wide stock
    project().SetBaseSetup(setup);
    ASSERT_FLOAT_EQ(window->ProjectOriginOffset().x, 100.0f);
    window->xyChanged(window->PositionFields(), true, 20.0f);
    b = box->GetBounds();
    EXPECT_NEAR(b.x, 120.0f, 1e-3f);
    EXPECT_NEAR(b.y, 10.0f, 1e-3f);
    const int steps = Steps();
    window->xyChanged(window->PositionFields(), true, 20.0f);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(SelectionEditsTest, SelectedNodesTakeTheFieldsInNodeEditing)
{
    PathShape* box = SelectedBox();
    window->SetToolMode(19);
    NodeRef ref;
    ref.vertex = 1;
    ref.parts = NodeRef::WholeVertex;
    ref.shape = box;
    ref.pos = box->verts()[1].pos;
    window->Selection().nodeSelections = { ref };
    window->Selection().nodeSelectionValid = true;
    window->xyChanged(window->PositionFields(), true, 70.0f);
    EXPECT_EQ(NewestStep(), QStringLiteral("Move nodes"));
    EXPECT_NEAR(box->verts()[1].pos.x, 70.0f, 1e-3f);
    EXPECT_NEAR(box->verts()[0].pos.x, 10.0f, 1e-3f);
    // A rotation of zero is taken by the nodes and does nothing.
    const int steps = Steps();
    window->valueChanged(window->RotateField(), 0.0f);
    EXPECT_EQ(Steps(), steps);
    window->SetToolMode(1);
}

TEST_F(SelectionEditsTest, TheRadiusFieldGivesMillimetresInEitherUnit)
{
    QNumEntry* radius = window->ToolOptionField();
    ASSERT_NE(radius, nullptr);
    radius->setUnits(UnitMillimetres);
    radius->setValue(5.0f, UnitMillimetres);
    EXPECT_NEAR(window->ToolOptionValue(), 5.0f, 1e-4f);
    radius->setUnits(UnitInches);
    EXPECT_NEAR(radius->currentValue(), 5.0f / 25.4f, 1e-3f);
    EXPECT_NEAR(window->ToolOptionValue(), 5.0f, 1e-2f);
    radius->setValue(0.5f, UnitInches);
    EXPECT_NEAR(window->ToolOptionValue(), 12.7f, 1e-3f);
    radius->setUnits(UnitMillimetres);
}

TEST(SelectionEditRules, AZeroExtentGoesWithTheScaleStepsMarkers)
{
    const Rect2 line = Rect2::FromCoords(0, 0, 0, 30);
    TypedScale s = TypedSizeFactors(line, true, 12.0f, true);
    ASSERT_TRUE(s.apply);
    EXPECT_FLOAT_EQ(s.factors.x, 12.0f);
    EXPECT_EQ(s.factors.y, FLT_MAX);
    s = TypedSizeFactors(line, true, 12.0f, false);
    EXPECT_EQ(s.factors.y, FLT_MIN);
    EXPECT_FLOAT_EQ(FLT_MAX, 3.4028235e38f);
    EXPECT_FLOAT_EQ(FLT_MIN, 1.1754944e-38f);
    // The Y field swaps the roles.
    const Rect2 flat = Rect2::FromCoords(0, 0, 30, 0);
    s = TypedSizeFactors(flat, false, 5.0f, true);
    EXPECT_EQ(s.factors.x, FLT_MAX);
    EXPECT_FLOAT_EQ(s.factors.y, 5.0f);
}

TEST(SelectionEditRules, TheAnchorIsTheSameMachineCornerUnderMirroring)
{
    Preferences prefs;
    const Rect2 b = Rect2::FromCoords(0, 0, 10, 20);
    const Point2 plain = SelectionAnchor(b, ALIGN_LEFT, ALIGN_TOP, &prefs);
    prefs.mirrorX = true;
    const Point2 mirrored = SelectionAnchor(b, ALIGN_LEFT, ALIGN_TOP, &prefs);
    EXPECT_FLOAT_EQ(mirrored.y, plain.y);
    EXPECT_NE(mirrored.x, plain.x);
}

TEST_F(SelectionEditsTest, TheBarCodeDialogPushesOnlyAcceptedChanges)
{
    auto* code = Add(new BarCodeShape);
    BarCodeEdit edit;
    edit.shape = code;
    edit.content = QByteArrayLiteral("12345");
    window->barCodeEdit = [&edit] { return edit; };

    window->EditBarCode_CallBack(1);
    EXPECT_EQ(Steps(), 0) << "accepted without changes";
    edit.changed = true;
    window->EditBarCode_CallBack(0);
    EXPECT_EQ(Steps(), 0) << "cancelled";
    window->EditBarCode_CallBack(1);
    EXPECT_EQ(Steps(), 1);
    window->barCodeEdit = nullptr;
}

} // namespace
