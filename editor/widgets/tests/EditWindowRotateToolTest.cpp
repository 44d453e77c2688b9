// The two-point rotate tool through the design view, at a pixel a
// millimetre: the live turn and scale while the second point is dragged,
// Shift coming and going, Escape, and the cursor while the pointer moves.
#include "editor/widgets/tests/EditWindowTestSupport.h"
#include "editor/widgets/tests/ViewInput.h"

#include "editor/ToolCursors.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/TwoPointRotateTool.h"

#include <cmath>

namespace {

// Starts the tool on a square from (20, -10) to (40, 10), to the right of the origin that most
// tests pick as the centre. Snapping is off, so points land where they are aimed unless a test
// turns it on.
class EditWindowRotateTool : public EditWindowFixture
{
protected:
    void SetUp() override
    {
        EditWindowFixture::SetUp();
        edit->toolFactory = &CreateToolForMode;
        prefs.ObjSnapEnabled = false;
        prefs.GridSnapEnabled = false;
        input = ViewInput(edit.get());
        square = Square(20, -10, 20);
        // Taken before the tool touches the square; Expected() turns these positions and not the
        // current ones.
        original = WorldVertices();
        Select({ square });
        SetMode(ToolMode_TwoPointRotate);
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion may leave Shift or Ctrl held, so the modifiers
        // are released before the mode changes.
        input.Hold(Qt::NoModifier);
        SetMode(ToolMode_Select);
        EditWindowFixture::TearDown();
    }
    TwoPointRotateTool* Tool() const { return dynamic_cast<TwoPointRotateTool*>(edit->Tool()); }
    // Goes through the world transform, so a turn shows whether it is kept in the transform or in
    // the vertices themselves.
    QList<Point2> WorldVertices() const
    {
        QList<Point2> out;
        const Matrix2 w = square->GetWorldTransform();
        for (const Vert& v : square->GetPath()->verts())
            out.append(w.Map(v.pos));
        return out;
    }
    // Where the view puts a pointer event aimed at a scene point: on a whole
    // pixel.
    Point2 Landed(const Point2& p) const
    {
        const QPoint pixel = input.At(p).toPoint();
        return edit->MapToScene(pixel.x(), pixel.y());
    }
    // The original vertices turned about the centre by the angle between
    // two directions and scaled by k.
    QList<Point2> Expected(const Point2& centre, const Point2& from, const Point2& to, float k = 1.0f) const
    {
        const Point2 a = from - centre, b = to - centre;
        const double turn = std::atan2(b.y, b.x) - std::atan2(a.y, a.x);
        QList<Point2> out;
        for (const Point2& v : original) {
            const Point2 d = v - centre;
            const double x = k * (d.x * std::cos(turn) - d.y * std::sin(turn));
            const double y = k * (d.x * std::sin(turn) + d.y * std::cos(turn));
            out.append(Point2(centre.x + float(x), centre.y + float(y)));
        }
        return out;
    }
    // The largest distance between vertices of the same index. Lists of different length give 1e9,
    // so they cannot pass as close.
    static float Gap(const QList<Point2>& a, const QList<Point2>& b)
    {
        float worst = a.size() == b.size() ? 0.0f : 1e9f;
        for (int i = 0; i < a.size() && i < b.size(); ++i)
            worst = std::max(worst, (a[i] - b[i]).Length());
        return worst;
    }
    Point2 OnCircle(double degrees, double radius) const
    {
        const double a = degrees * M_PI / 180.0;
        return Point2(float(radius * std::cos(a)), float(radius * std::sin(a)));
    }
    void Click(const Point2& p)
    {
        input.Move(p);
        input.Press(p);
        input.Release(p);
    }

    ViewInput input { nullptr };
    PathShape* square = nullptr;
    QList<Point2> original;
};

// The expected positions are worked out from the original vertices at every step, so errors that
// add up over the 40 moves would show as a growing gap.
TEST_F(EditWindowRotateTool, AFullTurnOfTheSecondPointTurnsTheSelectionWithoutDrift)
{
    ASSERT_NE(Tool(), nullptr);
    EXPECT_EQ(window.hint, QStringLiteral("Select the first point - the center of rotation"));
    Click(Point2(0, 0));
    EXPECT_EQ(Tool()->Step(), 1);
    EXPECT_FALSE(Tool()->IsBusy()) << "no second point yet";
    EXPECT_EQ(Gap(WorldVertices(), original), 0.0f) << "picking the centre turns nothing";

    const Point2 second(30, 0);
    input.Move(second);
    input.Press(second);
    EXPECT_TRUE(Tool()->IsBusy());
    EXPECT_EQ(window.hint, QStringLiteral("Drag the 2nd point to rotate, hold {shift} to also scale"));
    // Past a full turn in 10 degree steps: each step is the turn from the
    // picked point to where the pointer landed, wherever the pointer went
    // before.
    for (int i = 1; i <= 40; ++i) {
        SCOPED_TRACE(i * 10);
        const Point2 p = OnCircle(i * 10.0, 30.0);
        input.Move(p);
        EXPECT_LT(Gap(WorldVertices(), Expected(Point2(0, 0), second, Landed(p))), 1e-3f);
        if (i == 36) {
            EXPECT_LT(Gap(WorldVertices(), original), 1e-4f) << "a full turn lands where it started";
        }
    }
    EXPECT_EQ(UndoCount(), 0) << "live steps stay out of the history";
    // 400 degrees is where the last move already was, so the release itself should change nothing.
    const Point2 end = OnCircle(400.0, 30.0);
    input.Release(end);
    EXPECT_FALSE(Tool()->IsBusy());
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Rotate Selection"));
    const QList<Point2> turned = WorldVertices();
    EXPECT_LT(Gap(turned, Expected(Point2(0, 0), second, Landed(end))), 1e-3f)
        << "the release keeps the turn";
    UndoManager::Instance().Undo();
    EXPECT_LT(Gap(WorldVertices(), original), 1e-4f);
}

// The second point is picked 30 from the centre and dragged to a distance of 60, so the scale is 2
// while Shift is held and 1 without it.
TEST_F(EditWindowRotateTool, ShiftScalesByTheDistanceRatioAndReleasingItDropsTheScaleAtOnce)
{
    ASSERT_NE(Tool(), nullptr);
    Click(Point2(0, 0));
    input.Move(Point2(30, 0));
    input.Press(Point2(30, 0));
    input.Hold(Qt::ShiftModifier);
    const Point2 pointer(0, 60);
    input.Move(Point2(15, 30));
    input.Move(pointer);
    EXPECT_LT(Gap(WorldVertices(), Expected(Point2(0, 0), Point2(30, 0), pointer, 2.0f)), 1e-3f)
        << "a quarter turn at twice the distance";
    // Shift goes without the pointer moving: the modifier change alone
    // refreshes the tool.
    input.Hold(Qt::NoModifier);
    EXPECT_LT(Gap(WorldVertices(), Expected(Point2(0, 0), Point2(30, 0), pointer)), 1e-3f);
    input.Hold(Qt::ShiftModifier);
    EXPECT_LT(Gap(WorldVertices(), Expected(Point2(0, 0), Point2(30, 0), pointer, 2.0f)), 1e-3f);
    // Shift is still down at this moment and is released afterwards, because the state at the
    // release decides whether the scale is kept.
    input.Release(pointer);
    input.Hold(Qt::NoModifier);
    EXPECT_EQ(UndoCount(), 1) << "the turn and the scale as one group";
    EXPECT_LT(Gap(WorldVertices(), Expected(Point2(0, 0), Point2(30, 0), pointer, 2.0f)), 1e-3f);
    UndoManager::Instance().Undo();
    EXPECT_LT(Gap(WorldVertices(), original), 1e-4f) << "one undo takes both back";
}

// The second point is picked at distance zero from the centre, so there is no length to measure a
// ratio against and Shift must have no effect.
TEST_F(EditWindowRotateTool, ASecondPointOnTheCentreGivesNoScaleStep)
{
    ASSERT_NE(Tool(), nullptr);
    Click(Point2(0, 0));
    input.Press(Point2(0, 0));
    input.Hold(Qt::ShiftModifier);
    for (const Point2& p : { Point2(10, 0), Point2(30, 0), Point2(0, 45) })
        input.Move(p);
    // The drag ends on an axis, at (0, 45). The bounds of an upright square read 20 by 20, while a
    // square turned by 45 degrees would fill about 28.3.
    const Rect2 bounds = square->GetBounds();
    EXPECT_NEAR(bounds.width, 20.0f, 1e-3f) << "the size stays";
    EXPECT_NEAR(bounds.height, 20.0f, 1e-3f);
    input.Release(Point2(0, 45));
    input.Hold(Qt::NoModifier);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Rotate Selection")) << "a turn alone, no group with a scale";
    const QList<Point2> now = WorldVertices();
    ASSERT_EQ(now.size(), original.size());
    // Compares distances from the origin, which works because the origin is the centre here. A
    // turn keeps them, a scale would not.
    for (int i = 0; i < now.size(); ++i)
        EXPECT_NEAR(now[i].Length(), original[i].Length(), 1e-3f) << "turned about the centre, vertex " << i;
}

TEST_F(EditWindowRotateTool, EscapeWhileDraggingPutsTheShapesBackAndTheReleaseAddsNothing)
{
    ASSERT_NE(Tool(), nullptr);
    Click(Point2(0, 0));
    input.Press(Point2(30, 0));
    input.Hold(Qt::ShiftModifier);
    input.Move(Point2(0, 50));
    // Makes sure the drag really changed the square; otherwise finding it in its old place would
    // prove nothing.
    ASSERT_GT(Gap(WorldVertices(), original), 1.0f);
    input.Hold(Qt::NoModifier);
    EXPECT_TRUE(input.Key(Qt::Key_Escape));
    EXPECT_EQ(edit->ToolMode(), ToolMode_TwoPointRotate) << "the tool had something to cancel";
    // Exactly zero, where the checks after an undo allow 1e-4: cancelling has to leave the
    // original values and not a turn back.
    EXPECT_EQ(Gap(WorldVertices(), original), 0.0f);
    EXPECT_FALSE(Tool()->IsBusy());
    // The button is still down after Escape, so the rest of the gesture arrives at a tool that has
    // nothing to drag any more.
    input.Move(Point2(-20, 40));
    input.Release(Point2(-20, 40));
    EXPECT_EQ(Gap(WorldVertices(), original), 0.0f);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(EditWindowRotateTool, TheDraggedPointSnapsToOtherShapesNotToTheTurningOnes)
{
    ASSERT_NE(Tool(), nullptr);
    // Unselected, out beyond where the square turns to: a node at (-60, -30).
    AddPolyline({ { -60, -30 }, { -80, -30 }, { -80, -45 } });
    Click(Point2(0, 0));
    const Point2 second(50, 0);
    input.Move(second);
    input.Press(second);
    // Turned on after both points are picked, so neither the centre nor the second point can be
    // pulled to a node.
    prefs.ObjSnapEnabled = true;

    input.Move(Point2(-40, -20));
    // About 1.4 pixels from the node. The turn must follow the node's position and not the
    // pointer's.
    input.Move(Point2(-59, -31));
    EXPECT_LT(Gap(WorldVertices(), Expected(Point2(0, 0), second, Point2(-60, -30))), 1e-3f)
        << "turned to the node it snapped to";

    // Right beside a corner of the square where it has turned to now.
    const Point2 corner = WorldVertices()[2];
    const Point2 pointer = corner + Point2(1, 1);
    input.Move(pointer);
    EXPECT_LT(Gap(WorldVertices(), Expected(Point2(0, 0), second, Landed(pointer))), 1e-3f)
        << "the turning square is no snap target";
    input.Release(pointer);
}

// Runs before any point is picked. The rows show that Ctrl reverses the snapping preference in
// both directions, and that a node, a segment and a midpoint each have their own cursor number,
// with another one for no snap.
TEST_F(EditWindowRotateTool, TheCursorShowsWhatThePointerSnapsTo)
{
    // Unselected, left of the square: a node at (-60, -30) and a segment
    // midpoint at (-40, -30); its centre lies well away from both.
    AddPolyline({ { -60, -30 }, { -20, -30 }, { -20, -50 } });
    struct Case
    {
        const char* what;
        bool objectSnap;
        Qt::KeyboardModifiers held;
        Point2 pointer;
        int cursor;
    } cases[] = {
        { "snapping off", false, Qt::NoModifier, { -59, -31 }, 9 },
        { "a node", true, Qt::NoModifier, { -59, -31 }, 0 },
        { "on a segment", true, Qt::NoModifier, { -30, -32 }, 2 },
        { "a midpoint", true, Qt::NoModifier, { -40, -32 }, 3 },
        { "Ctrl turns snapping off", true, Qt::ControlModifier, { -59, -31 }, 9 },
        { "Ctrl turns it on", false, Qt::ControlModifier, { -59, -31 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.ObjSnapEnabled = c.objectSnap;
        input.Hold(c.held);
        // A stop far from the polyline, so the cursor of the row before cannot be mistaken for
        // this row's.
        input.Move(Point2(-80, 60));
        input.Move(c.pointer);
        EXPECT_TRUE(edit->cursor() == ToolCursorFor(c.cursor, false));
        input.Hold(Qt::NoModifier);
    }
}

} // namespace
