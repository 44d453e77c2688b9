// Dragging the warp and deform tools' control points through the design
// view, at a pixel a millimetre: what a press picks and when a move counts.
#include "editor/widgets/tests/EditWindowTestSupport.h"
#include "editor/widgets/tests/ViewInput.h"

#include "editor/ToolMode.h"
#include "editor/shapetools/ControlPointTool.h"

namespace {

class EditWindowWarpDrag : public EditWindowFixture
{
protected:
    void SetUp() override
    {
        EditWindowFixture::SetUp();
        edit->toolFactory = &CreateToolForMode;
        prefs.ObjSnapEnabled = false;
        prefs.GridSnapEnabled = false;
        input = ViewInput(edit.get());
    }
    void TearDown() override
    {
        SetMode(ToolMode_Select);
        EditWindowFixture::TearDown();
    }
    ControlPointTool* Start(int mode)
    {
        PathShape* square = AddPolyline({ { 0, 0 }, { 60, 0 }, { 60, 60 }, { 0, 60 } }, true);
        Select({ square });
        SetMode(mode);
        return dynamic_cast<ControlPointTool*>(edit->Tool());
    }
    void Drag(const Point2& from, const Point2& to)
    {
        input.Move(from);
        input.Press(from);
        for (int i = 1; i <= 4; ++i)
            input.Move(Point2::Lerp(from, to, float(i) / 4.0f));
        input.Release(to);
    }

    ViewInput input { nullptr };
};

TEST_F(EditWindowWarpDrag, APressPicksAPointWithinTenPixelsAndSmallMovesCountForNothing)
{
    for (const int mode : { int(ToolMode_Warp), int(ToolMode_Deform) }) {
        SCOPED_TRACE(mode);
        ControlPointTool* tool = Start(mode);
        ASSERT_NE(tool, nullptr);
        const Point2 corner = tool->CurrentPoints().first();
        struct Case
        {
            const char* what;
            Point2 press; // from the corner, pixels
            Point2 move;
            bool moves;
        } cases[] = {
            { "11 pixels off", { -8, -8 }, { 0, -30 }, false },
            { "below the drag threshold", { 0, 0 }, { 1, 0 }, false },
            { "9 pixels off and dragged", { -6.3f, -6.3f }, { -20, 0 }, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const QList<Point2> before = tool->CurrentPoints();
            const Point2 from = corner + c.press;
            Drag(from, from + c.move);
            const QList<Point2> after = tool->CurrentPoints();
            ASSERT_EQ(after.size(), before.size());
            EXPECT_EQ(after.first() != before.first(), c.moves);
            // The dragged point follows the pointer (events land on whole pixels).
            if (c.moves) {
                EXPECT_LT((after.first() - (from + c.move)).Length(), 2.5f);
            }
            for (int i = 1; i < after.size(); ++i)
                EXPECT_TRUE(after[i] == before[i]) << "point " << i;
        }
        SetMode(ToolMode_Select);
        UndoManager::Instance().Clear();
        window.selection.shapes.clear();
        QList<Shape*> top;
        for (MinNode* n = project.CurrentPage()->shapes.head; n; n = n->next)
            top.append(static_cast<Shape*>(n));
        for (Shape* s : top) {
            project.RemoveShape(s, false);
            delete s;
        }
    }
}

TEST_F(EditWindowWarpDrag, OfTwoCoincidingPointsTheLowerIndexIsDragged)
{
    ControlPointTool* tool = Start(ToolMode_Warp);
    ASSERT_NE(tool, nullptr);
    const QList<Point2> home = tool->CurrentPoints();
    ASSERT_EQ(home.size(), 4);
    // Point 1 (the upper left) onto point 0 (the lower left), then drag there.
    Drag(home[1], home[0]);
    ASSERT_TRUE(tool->CurrentPoints()[1] == home[0]);
    Drag(home[0], home[0] + Point2(20, -20));
    const QList<Point2> now = tool->CurrentPoints();
    EXPECT_GT((now[0] - home[0]).Length(), 20.0f) << "the lower index goes";
    EXPECT_TRUE(now[1] == home[0]) << "the higher index stays";
}

} // namespace
