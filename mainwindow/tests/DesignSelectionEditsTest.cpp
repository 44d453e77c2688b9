// The numeric toolbar's edits of the selection, the bar-code dialog's
// result, the 3D model wizard and the array editor, over a fake window.

#include "DesignCommandsFixture.h"

#include "mainwindow/SelectionEditRules.h"
#include "mainwindow/design/DesignShapeDialogs.h"
#include "shapes/ArrayShape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/model/ModelShape.h"
#include "undo/UndoRotateShapes.h"
#include "undo/UndoScaleShapes.h"

#include <QDialog>
#include <QImage>

#include <cfloat>
#include <cmath>

namespace {

class SelectionEdits : public DesignCommandsFixture
{
protected:
    void TearDown() override
    {
        host.CloseModelessTool(QDialog::Rejected);
        prefs().mirrorX = prefs().mirrorY = false;
        DesignCommandsFixture::TearDown();
    }
    DesignShapeDialogs& dialogs() const { return commands->ShapeDialogs(); }
    // A 40 x 20 box at (10, 10), selected, anchored at its lower left.
    PathShape* SelectedBox()
    {
        PathShape* box = Add(Box(10, 10, 40, 20));
        Select({ box });
        host.anchorH = ALIGN_LEFT;
        host.anchorV = ALIGN_BOTTOM;
        return box;
    }
    ModelShape* Model()
    {
        auto* m = new ModelShape;
        QImage depth(8, 8, QImage::Format_Grayscale8);
        depth.fill(128);
        m->SetDepthMap(depth, 4.0f);
        m->SetLayer(theApp.layers.value(2));
        return Add(m);
    }
};

TEST_F(SelectionEdits, RotationFollowsTheMachineMirrorAndZeroDoesNothing)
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
        commands->EditSelectionField(SelectionField::Rotation, true, c.degrees);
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

TEST_F(SelectionEdits, SizeScaleAndPositionFieldsMoveTheAnchor)
{
    PathShape* box = SelectedBox();
    host.aspectLocked = false;
    // The current width changes nothing.
    commands->EditSelectionField(SelectionField::Size, true, 40.0f);
    EXPECT_EQ(Steps(), 0);
    commands->EditSelectionField(SelectionField::Scale, false, 100.0f);
    EXPECT_EQ(Steps(), 0);

    // Without Lock Aspect only the edited axis changes, about the anchor.
    commands->EditSelectionField(SelectionField::Size, true, 80.0f);
    ASSERT_EQ(Steps(), 1);
    Rect2 b = box->GetBounds();
    EXPECT_NEAR(b.width, 80.0f, 1e-3f);
    EXPECT_NEAR(b.height, 20.0f, 1e-3f);
    EXPECT_NEAR(b.x, 10.0f, 1e-3f);
    history().Undo();

    // With Lock Aspect a scale of 50 % on X halves both axes.
    host.aspectLocked = true;
    commands->EditSelectionField(SelectionField::Scale, true, 50.0f);
    b = box->GetBounds();
    EXPECT_NEAR(b.width, 20.0f, 1e-3f);
    EXPECT_NEAR(b.height, 10.0f, 1e-3f);
    host.aspectLocked = false;
    history().Undo();

    // Position X 20 from an origin 100 mm along the stock puts the anchor at 120.
    PageSetup setup = project().GetBaseSetup();
    setup.width = 100.0f;
    setup.origin = 1; // the lower right corner of a 100 mm wide stock
    project().SetBaseSetup(setup);
    ASSERT_FLOAT_EQ(host.designOriginOffset().x, 100.0f);
    commands->EditSelectionField(SelectionField::Position, true, 20.0f);
    b = box->GetBounds();
    EXPECT_NEAR(b.x, 120.0f, 1e-3f);
    EXPECT_NEAR(b.y, 10.0f, 1e-3f);
    const int steps = Steps();
    commands->EditSelectionField(SelectionField::Position, true, 20.0f);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(SelectionEdits, SelectedNodesTakeTheFieldsInNodeEditing)
{
    PathShape* box = SelectedBox();
    host.setDesignToolMode(19);
    NodeRef ref;
    ref.vertex = 1;
    ref.parts = NodeRef::WholeVertex;
    ref.shape = box;
    ref.pos = box->verts()[1].pos;
    host.selection.nodeSelections = { ref };
    host.selection.nodeSelectionValid = true;
    commands->EditSelectionField(SelectionField::Position, true, 70.0f);
    EXPECT_EQ(NewestStep(), QStringLiteral("Move nodes"));
    EXPECT_NEAR(box->verts()[1].pos.x, 70.0f, 1e-3f);
    EXPECT_NEAR(box->verts()[0].pos.x, 10.0f, 1e-3f);
    // A rotation of zero is taken by the nodes and does nothing.
    const int steps = Steps();
    commands->EditSelectionField(SelectionField::Rotation, true, 0.0f);
    EXPECT_EQ(Steps(), steps);
    host.setDesignToolMode(1);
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

TEST_F(SelectionEdits, TheBarCodeDialogPushesOnlyAcceptedChanges)
{
    auto* code = Add(new BarCodeShape);
    BarCodeEdit edit;
    edit.shape = code;
    edit.content = QByteArrayLiteral("12345");
    dialogs().barCodeEdit = [&edit] { return edit; };

    dialogs().EditBarCode_CallBack(1);
    EXPECT_EQ(Steps(), 0) << "accepted without changes";
    edit.changed = true;
    dialogs().EditBarCode_CallBack(0);
    EXPECT_EQ(Steps(), 0) << "cancelled";
    dialogs().EditBarCode_CallBack(1);
    EXPECT_EQ(Steps(), 1);
    dialogs().barCodeEdit = nullptr;
}

TEST_F(SelectionEdits, EditingAModelChangesItsPlacementOnlyWhenTheWizardChangedIt)
{
    ModelShape* model = Model();
    Select({ model });
    bool accept = false;
    commands->runModelEditWizard = [&](ModelShape* copy, ModelEditOutcome& outcome) {
        EXPECT_NE(copy, model);
        Matrix3 turned = copy->Transform3D;
        turned.dz = 7.0f;
        copy->SetTransform3D(turned);
        outcome.changed = accept;
        return true;
    };
    dialogs().on_actionEdit_Model_3D_triggered();
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(model->Transform3D.dz, 0.0f);

    accept = true;
    dialogs().on_actionEdit_Model_3D_triggered();
    EXPECT_EQ(Steps(), 1);
    EXPECT_FLOAT_EQ(model->Transform3D.dz, 7.0f);
    history().Undo();
    EXPECT_EQ(model->Transform3D.dz, 0.0f);
    commands->runModelEditWizard = nullptr;
}

TEST_F(SelectionEdits, EditArrayOpensItsEditorInViewDragAndRestoresTheToolAfter)
{
    Shape* a = Add(Box(0, 0, 10, 10));
    Shape* loose = Add(Box(0, 40, 10, 10));
    auto* array = new ArrayShape;
    array->Params.Columns = 3;
    array->AddSourceShapes({ a });
    Add(array);
    host.setDesignToolMode(1);
    Select({ loose });
    ArrayShape* edited = nullptr;
    dialogs().makeArrayEditor = [&](ArrayShape* shape, QWidget* parent) {
        edited = shape;
        return new QDialog(parent);
    };
    dialogs().on_actionEdit_Array_triggered();
    EXPECT_EQ(edited, nullptr) << "no array source selected";

    Select({ a, loose });
    dialogs().on_actionEdit_Array_triggered();
    EXPECT_EQ(edited, array);
    EXPECT_EQ(host.designToolMode(), 18);
    ASSERT_NE(qobject_cast<QDialog*>(host.modelessTool.data()), nullptr);
    host.CloseModelessTool(QDialog::Rejected);
    EXPECT_EQ(host.modelessTool.data(), nullptr);
    EXPECT_EQ(host.designToolMode(), 1);
    dialogs().makeArrayEditor = nullptr;
}

} // namespace
