// Snapping the dragged warp and deform points through the design view, and
// what a press alone does, at a pixel a millimetre.
#include "editor/widgets/tests/EditWindowTestSupport.h"
#include "editor/widgets/tests/ViewInput.h"

#include "editor/ToolCursors.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/ControlPointTool.h"

namespace {

class EditWindowWarpSnap : public EditWindowFixture
{
protected:
    void SetUp() override
    {
        EditWindowFixture::SetUp();
        edit->toolFactory = &CreateToolForMode;
        prefs.ObjSnapEnabled = false;
        prefs.GridSnapEnabled = false;
        prefs.GridSnap = 10.0f;
        input = ViewInput(edit.get());
        // Unselected: something for object snapping to find, with a node at
        // (24, -16) and a segment midpoint at (34, -16); its centre lies
        // well away from both.
        AddPolyline({ { 24, -16 }, { 44, -16 }, { 44, -40 } });
        square = AddPolyline({ { 0, 0 }, { 60, 0 }, { 60, 60 }, { 0, 60 } }, true);
        Select({ square });
    }
    void TearDown() override
    {
        input.Hold(Qt::NoModifier);
        SetMode(ToolMode_Select);
        EditWindowFixture::TearDown();
    }
    ControlPointTool* Tool() const { return dynamic_cast<ControlPointTool*>(edit->Tool()); }

    ViewInput input { nullptr };
    PathShape* square = nullptr;
};

TEST_F(EditWindowWarpSnap, CtrlTurnsObjectSnappingAroundAndTheGridFollowsItsOwnSwitch)
{
    struct Case
    {
        const char* what;
        bool objectSnap;
        bool gridSnap;
        Qt::KeyboardModifiers held;
        Point2 pointer;
        Point2 expected;
        int cursor; // -1: not checked
    } cases[] = {
        { "object snap off, Ctrl: the grid", false, true, Qt::ControlModifier, { 23, -17 }, { 20, -20 }, 17 },
        { "object snap off, Ctrl, grid off: nowhere", false, false, Qt::ControlModifier, { 23, -17 },
            { 23, -17 }, -1 },
        { "object snap off, no Ctrl: not even the grid", false, true, Qt::NoModifier, { 23, -17 },
            { 23, -17 }, -1 },
        { "object snap on: the node", true, false, Qt::NoModifier, { 23, -17 }, { 24, -16 }, 0 },
        { "object snap on: a midpoint shows the line cursor", true, false, Qt::NoModifier, { 34, -18 },
            { 34, -16 }, 2 },
        { "object snap on, Ctrl: neither objects nor the grid", true, true, Qt::ControlModifier, { 23, -17 },
            { 23, -17 }, -1 },
    };
    for (const int mode : { int(ToolMode_Warp), int(ToolMode_Deform) }) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        ASSERT_NE(Tool(), nullptr);
        const QList<Point2> home = Tool()->CurrentPoints();
        ASSERT_TRUE(home.first() == Point2(0, 0));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            prefs.ObjSnapEnabled = c.objectSnap;
            prefs.GridSnapEnabled = c.gridSnap;
            input.Move(home.first());
            input.Hold(c.held);
            input.Press(home.first());
            for (int i = 1; i <= 4; ++i)
                input.Move(Point2::Lerp(home.first(), c.pointer, float(i) / 4.0f));
            const Point2 dragged = Tool()->CurrentPoints().first();
            EXPECT_NEAR(dragged.x, c.expected.x, 1e-3f);
            EXPECT_NEAR(dragged.y, c.expected.y, 1e-3f);
            if (c.cursor >= 0) {
                EXPECT_TRUE(edit->cursor() == ToolCursorFor(c.cursor, false));
            }
            input.Release(c.pointer);
            input.Hold(Qt::NoModifier);
            const QList<Point2> after = Tool()->CurrentPoints();
            EXPECT_NEAR(after.first().x, c.expected.x, 1e-3f) << "the release keeps the snapped point";
            EXPECT_NEAR(after.first().y, c.expected.y, 1e-3f);
            for (int i = 1; i < after.size(); ++i)
                EXPECT_TRUE(after[i] == home[i]) << "point " << i;
            // Back home for the next case: undo inside the tool steps the
            // move back.
            ASSERT_TRUE(Tool()->AllowUndo());
            UndoManager::Instance().Undo();
            ASSERT_TRUE(Tool()->CurrentPoints() == home);
        }
        SetMode(ToolMode_Select);
        EXPECT_TRUE(project.HasShape(square)) << "every move undone: the square stays as it was";
        EXPECT_EQ(UndoCount(), 0);
    }
}

TEST_F(EditWindowWarpSnap, APressAloneMovesNothingAndLeavesNoStep)
{
    for (const int mode : { int(ToolMode_Warp), int(ToolMode_Deform) }) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        ASSERT_NE(Tool(), nullptr);
        const QList<Point2> home = Tool()->CurrentPoints();
        // Almost 6 pixels off the corner, well within reach.
        const Point2 press(-4, 4);
        input.Move(press);
        input.Press(press);
        EXPECT_TRUE(Tool()->CurrentPoints() == home) << "the press";
        input.Move(press + Point2(1, 0));
        EXPECT_TRUE(Tool()->CurrentPoints() == home) << "a pixel of tremor";
        input.Release(press + Point2(1, 0));
        EXPECT_TRUE(Tool()->CurrentPoints() == home) << "the release";
        EXPECT_FALSE(Tool()->AllowUndo()) << "no point step";
        EXPECT_EQ(UndoCount(), 0);

        // Past the threshold the point goes to the pointer, not by the
        // pointer's way from the press.
        input.Press(press);
        input.Move(press + Point2(-10, -10));
        const Point2 moved = Tool()->CurrentPoints().first();
        EXPECT_NEAR(moved.x, -14.0f, 1e-3f);
        EXPECT_NEAR(moved.y, -6.0f, 1e-3f);
        input.Release(press + Point2(-10, -10));
        EXPECT_TRUE(Tool()->AllowUndo());
        SetMode(ToolMode_Select);
        EXPECT_FALSE(project.HasShape(square)) << "the warp was kept on leaving";
        UndoManager::Instance().Undo();
        ASSERT_TRUE(project.HasShape(square));
        UndoManager::Instance().Clear();
        Select({ square });
    }
}

TEST_F(EditWindowWarpSnap, AnEllipseBendsWithTheDraggedPoint)
{
    auto* circle = new EllipseShape;
    circle->Rx = circle->Ry = 20;
    circle->Transform = Matrix2(Point2(100, 40));
    Add(circle);
    Select({ circle });
    for (const int mode : { int(ToolMode_Warp), int(ToolMode_Deform) }) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        ASSERT_NE(Tool(), nullptr);
        const Point2 corner = Tool()->CurrentPoints().first();
        EXPECT_NEAR(corner.x, 80.0f, 1e-3f);
        EXPECT_NEAR(corner.y, 20.0f, 1e-3f);
        input.Move(corner);
        input.Drag(corner, corner + Point2(-15, -10));
        ASSERT_EQ(window.Selection().Count(), 1);
        Shape* bent = window.Selection().shapes.first();
        EXPECT_NE(bent, circle) << "the selection shows the mapped copy";
        EXPECT_FALSE(project.HasShape(circle));
        const Rect2 b = bent->GetBounds();
        EXPECT_LT(b.x, 79.0f);
        EXPECT_LT(b.y, 19.0f);
        SetMode(ToolMode_Select);
        UndoManager::Instance().Undo();
        ASSERT_TRUE(project.HasShape(circle));
        UndoManager::Instance().Clear();
        Select({ circle });
    }
}

} // namespace
