// The Arrange menu's commands over a fake window: align, distribute, the
// pop-ups, the anchor moves and sizes, the arrangement, the quarter turns,
// docking and what the assistant and nesting dialogs reach.

#include "DesignCommandsFixture.h"

#include "app/Core_Theme.h"
#include "app/widgets/LayerIcons.h"
#include "editor/NodeTransforms.h"
#include "geometry/ProgressSource.h"
#include "machine/JobRequest.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QImage>
#include <QMenu>

#include <cmath>

namespace {

// A rectangle of a table: corner and size.
struct Area
{
    // The corner is the low one: y grows upwards in these tests, so the top edge of an area is y +
    // height.
    float x, y, width, height;
};

::testing::AssertionResult BoundsAre(Shape* s, float x, float y, float w, float h)
{
    const Rect2 b = s->GetBounds();
    // The tolerance is absolute, 0.001 units on each of the four values, so float rounding in a
    // move or scale passes. A NaN fails, because its comparison is false.
    auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    if (near(b.x, x) && near(b.y, y) && near(b.width, w) && near(b.height, h))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "bounds (" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << "), expected (" << x
        << ", " << y << ", " << w << ", " << h << ")";
}

using Command = void (DesignCommands::*)();

class ArrangeCommands : public DesignCommandsFixture
{
public:
    void SetUp() override
    {
        DesignCommandsFixture::SetUp();
        // Takes the place of showing the pop-up: it notes the entries and returns at once, so a
        // command that would wait for the user's choice runs straight through. It is set after the
        // base SetUp because commands has to exist by then.
        commands->runArrangeMenu = [this](QMenu& menu) {
            QStringList names;
            for (QAction* a : menu.actions())
                names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
            shownMenus << names;
            EXPECT_EQ(menu.parent(), &host.parent);
        };
        // Reads the member at the moment a command asks, so a test can change modifiers between
        // two commands without setting the hook again.
        commands->arrangeModifiers = [this] { return modifiers; };
    }
    // Calls a command through a member pointer, which lets the tables below name the command as
    // plain data. It fits only commands that take no argument and return nothing.
    void Run(Command command) { (commands.get()->*command)(); }
    QList<QStringList> shownMenus;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

TEST_F(ArrangeCommands, AlignLinesUpTheShapes)
{
    struct Case
    {
        const char* name;
        Command command;
        bool mirrorX, mirrorY;
        // The key's edges are x 20 to 50 and y 40 to 46. Left gives x 20, right 50 - 10 = 40, top
        // 46 - 10 = 36 and bottom 40. The key's centre (35, 43) gives x 30 and y 38.
        Area moved; // a (50, 10, 10, 10) against the key (20, 40, 30, 6)
        const char* step;
    };
    const Case cases[] = {
        { "left", &DesignCommands::on_actionAlign_Left_triggered, false, false, { 20, 10, 10, 10 },
            "Align lefts" },
        { "left mirrored", &DesignCommands::on_actionAlign_Left_triggered, true, false, { 40, 10, 10, 10 },
            "Align lefts" },
        { "right", &DesignCommands::on_actionAlign_Right_triggered, false, false, { 40, 10, 10, 10 },
            "Align rights" },
        { "right mirrored", &DesignCommands::on_actionAlign_Right_triggered, true, false, { 20, 10, 10, 10 },
            "Align rights" },
        { "vertical centres", &DesignCommands::on_actionAlign_Vertical_Centers_triggered, false, false,
            { 30, 10, 10, 10 }, "Align vertical centers" },
        { "top", &DesignCommands::on_actionAlign_Top_triggered, false, false, { 50, 36, 10, 10 },
            "Move selection" },
        { "top mirrored", &DesignCommands::on_actionAlign_Top_triggered, false, true, { 50, 40, 10, 10 },
            "Move selection" },
        { "bottom", &DesignCommands::on_actionAlign_Bottom_triggered, false, false, { 50, 40, 10, 10 },
            "Move selection" },
        { "horizontal centres", &DesignCommands::on_actionAlign_Horizontal_Centers_triggered, false, false,
            { 50, 38, 10, 10 }, "Move selection" },
        { "centres", &DesignCommands::on_actionAlign_Centers_triggered, false, false, { 30, 38, 10, 10 },
            "Align centers" },
    };
    for (const Case& c : cases) {
        // Both flags are written for every case, so a mirrored case can't leak into the next one.
        // A mirrored view swaps the sides: "left" then lines up the edges at x 50, which are on
        // the left as the user sees them, and a lands at 40.
        prefs().mirrorX = c.mirrorX;
        prefs().mirrorY = c.mirrorY;
        PathShape* a = Add(Box(50, 10, 10, 10));
        PathShape* key = Add(Box(20, 40, 30, 6));
        // The shape selected last is the key the others line up with, so the order in this list
        // matters. Earlier pairs stay on the page, but only the new pair is selected.
        Select({ a, key });
        // Taken before the command because the count keeps growing over the cases. The check asks
        // for at least one more refresh, not an exact number.
        const int refreshes = host.refreshes;
        Run(c.command);
        EXPECT_TRUE(BoundsAre(a, c.moved.x, c.moved.y, c.moved.width, c.moved.height)) << c.name;
        EXPECT_TRUE(BoundsAre(key, 20, 40, 30, 6));
        EXPECT_EQ(NewestStep(), c.step) << c.name;
        EXPECT_GT(host.refreshes, refreshes) << c.name;
    }
}

TEST_F(ArrangeCommands, AssistantAlignRunsTheMenuCommands)
{
    PathShape* a = Add(Box(50, 10, 10, 10));
    PathShape* key = Add(Box(20, 40, 30, 6));
    Select({ a, key });
    // The enum entry point has to give the same result as the menu's slot: the same numbers as the
    // "left" case above.
    commands->Align(AlignCommand::Left);
    EXPECT_TRUE(BoundsAre(a, 20, 10, 10, 10));
    // Starts from the result of the first align, so x stays 20 while y becomes 43 - 5 = 38. Both
    // aligns must leave the selection and its order alone, or the second would use another key.
    commands->Align(AlignCommand::HorizontalCenters);
    EXPECT_TRUE(BoundsAre(a, 20, 38, 10, 10));
    EXPECT_EQ(commands->SelectedShapes(), QList<Shape*>({ a, key }));
}

TEST_F(ArrangeCommands, Distribute)
{
    struct Case
    {
        Command command;
        bool alongX;
        Area middle;
    };
    // Along x the outer centres are 5 and 105, so the middle one goes to 55 and its corner to 50.
    // By spacing, the span of 110 less three widths of 10 leaves two gaps of 40, and 10 + 40 is 50
    // again. Along y the centres 5 and 95 give a corner at 45, as do two gaps of 35.
    const Case cases[] = {
        { &DesignCommands::on_actionDistribute_Horizontal_Centered_triggered, true, { 50, 50, 10, 10 } },
        { &DesignCommands::on_actionDistribute_Horizontal_Spaced_triggered, true, { 50, 50, 10, 10 } },
        { &DesignCommands::on_actionDistribute_Vertical_Centered_triggered, false, { 70, 45, 10, 10 } },
        { &DesignCommands::on_actionDistribute_Vertical_Spaced_triggered, false, { 70, 45, 10, 10 } },
    };
    for (const Case& c : cases) {
        PathShape* a = Add(Box(0, 0, 10, 10));
        PathShape* b = Add(Box(70, 50, 10, 10));
        PathShape* last = Add(Box(100, 90, 10, 10));
        Select({ a, b, last });
        Run(c.command);
        const Area& m = c.middle;
        // Only the coordinate along the distributed axis may change. The other keeps its starting
        // value, y 50 or x 70.
        EXPECT_TRUE(BoundsAre(b, c.alongX ? m.x : 70, c.alongX ? 50 : m.y, 10, 10)) << c.alongX;
    }
}

TEST_F(ArrangeCommands, PopUpsOfferTheirActionsInOrder)
{
    commands->on_actionAlign_Vertically_triggered();
    commands->on_actionAlign_Horizontally_triggered();
    commands->on_actionDistribute_Horizontally_triggered();
    commands->on_actionDistribute_Vertically_triggered();
    commands->on_actionMove_Selection_triggered();
    // An assertion that stops the test, since the lines below index the list. Each command must
    // have opened exactly one menu, in the order of the calls above.
    ASSERT_EQ(shownMenus.size(), 5);
    EXPECT_EQ(shownMenus[0],
        QStringList({ "actionAlign_Left", "actionAlign_Vertical_Centers", "actionAlign_Right" }));
    EXPECT_EQ(shownMenus[1],
        QStringList({ "actionAlign_Top", "actionAlign_Horizontal_Centers", "actionAlign_Bottom" }));
    EXPECT_EQ(shownMenus[2],
        QStringList({ "actionDistribute_Horizontal_Spaced", "actionDistribute_Horizontal_Centered" }));
    EXPECT_EQ(shownMenus[3],
        QStringList({ "actionDistribute_Vertical_Spaced", "actionDistribute_Vertical_Centered" }));
    const QStringList move = shownMenus[4];
    // With the separator at index 10, a size of 20 leaves ten entries before it that move the
    // shapes and nine after it that move the laser head.
    ASSERT_EQ(move.size(), 20);
    EXPECT_EQ(move.first(), "actionMove_to_Page_Center");
    EXPECT_EQ(move[5], "actionMove_to_Laser_Position");
    EXPECT_EQ(move[10], "-");
    EXPECT_EQ(move[11], "actionMove_Laser_to_Selection_Center");
    EXPECT_EQ(move.last(), "actionMove_Laser_to_Right_of_Selection");
    // The menus' actions still belong to the form.
    EXPECT_EQ(actions.Action(QStringLiteral("actionAlign_Left"))->parent(), &form);
}

TEST_F(ArrangeCommands, MovesAndSizes)
{
    // The anchors are places on this page, whose low corner is (0, 0). Upper right is therefore
    // (200 - 10, 100 - 10) and the centre (100 - 5, 50 - 5).
    theApp.workArea.stockSize = { 200, 100 };
    PathShape* a = Add(Box(50, 20, 10, 10));
    Select({ a });
    commands->on_actionMove_to_Upper_Right_triggered();
    EXPECT_TRUE(BoundsAre(a, 190, 90, 10, 10));
    commands->on_actionMove_to_Page_Center_triggered();
    EXPECT_TRUE(BoundsAre(a, 95, 45, 10, 10));
    // An edge move changes one axis only: y stays 45 here, and the next move leaves x at 0.
    commands->on_actionMove_to_Left_triggered();
    EXPECT_TRUE(BoundsAre(a, 0, 45, 10, 10));
    commands->on_actionMove_to_Bottom_triggered();
    EXPECT_TRUE(BoundsAre(a, 0, 0, 10, 10));
    // No device: the head's place is the page centre.
    commands->on_actionMove_to_Laser_Position_triggered();
    // The check is loose on purpose of the anchor: it asks only that the shape spans x 100, the
    // middle of the page, whichever part of the shape is placed there.
    const Rect2 b = a->GetBounds();
    EXPECT_LE(b.x, 100.0f);
    EXPECT_GE(b.Right(), 100.0f);

    PathShape* key = Add(Box(0, 60, 30, 5));
    PathShape* c = Add(Box(150, 60, 10, 20));
    Select({ c, key });
    // With Shift the height scales along with the width: 10 to 30 is a factor of 3, so 20 becomes
    // 60. The centre (155, 70) stays, which puts the corner at (140, 40).
    modifiers = Qt::ShiftModifier;
    commands->on_actionMake_same_width_triggered();
    EXPECT_TRUE(BoundsAre(c, 140, 40, 30, 60));
    // Without Shift only the height changes. It becomes the key's 5 about the same centre y 70, so
    // the corner goes to 67.5 and the width stays 30.
    modifiers = Qt::NoModifier;
    commands->on_actionMake_same_height_triggered();
    EXPECT_TRUE(BoundsAre(c, 140, 67.5f, 30, 5));
    // The key ends at x 30, so c moves left until it touches it. Its y is untouched.
    commands->on_actionMove_H_Together_triggered();
    EXPECT_TRUE(BoundsAre(c, 30, 67.5f, 30, 5));
}

TEST_F(ArrangeCommands, Arrangement)
{
    PathShape* a = Add(Box(0, 0, 10, 10));
    PathShape* b = Add(Box(20, 0, 10, 10));
    Select({ a, b });
    commands->on_actionGroup_triggered();
    // Stops the test here if no group was made, because the next line selects the parent and
    // ungroups it.
    ASSERT_NE(a->Parent, nullptr);
    Select({ static_cast<Shape*>(a->Parent) });
    commands->on_actionUngroup_triggered();
    EXPECT_EQ(a->Parent, nullptr);
    Select({ a });
    commands->on_actionPush_to_back_triggered();
    // The page's list runs from back to front, so the shape at the back comes first.
    EXPECT_EQ(PageShapes().first(), a);
    commands->on_actionPush_to_front_triggered();
    EXPECT_EQ(PageShapes().last(), a);
    // A turned-round outline has the same bounds, so the test looks at the vertex in second place,
    // which must be another corner afterwards.
    const Point2 second = a->verts()[1].pos;
    commands->on_actionReverse_Shape_Direction_triggered();
    EXPECT_NE(a->verts()[1].pos, second);

    PathShape* line = Add(Polyline({ { 50, 0 }, { 50, 100 } }));
    // The line comes last in the selection and serves as the mirror axis. It stands at x 50, so
    // a's span of 0 to 10 becomes 90 to 100. The original stays, and the copy is added at the end
    // of the page's list.
    Select({ a, line });
    const int before = PageShapes().size();
    commands->on_actionMirror_Across_Line_triggered();
    ASSERT_EQ(PageShapes().size(), before + 1);
    EXPECT_TRUE(BoundsAre(PageShapes().last(), 90, 0, 10, 10));

    PathShape* pair = Add(Polyline({ { 0, 50 }, { 10, 50 }, { 20, 50 } }));
    Select({ pair });
    commands->on_actionBreak_apart_triggered();
    // Counted from before: one mirrored copy, plus the two single segments that replace the
    // three-point line. The line itself is gone, so the sum is 3, not 4.
    EXPECT_EQ(PageShapes().size(), before + 3);
}

TEST_F(ArrangeCommands, QuarterTurnsFollowTheMirroredView)
{
    struct Case
    {
        Command command;
        bool mirrorX, mirrorY;
        float radians;
    };
    // One mirrored axis reverses the sense of a turn on the screen, so the angle changes sign. Two
    // mirrored axes cancel out, and the angle is again that of the plain view.
    const Case cases[] = {
        { &DesignCommands::on_actionRotate_90_Clockwise_triggered, false, false, 1.5707964f },
        { &DesignCommands::on_actionRotate_90_Clockwise_triggered, true, false, -1.5707964f },
        { &DesignCommands::on_actionRotate_90_Clockwise_triggered, true, true, 1.5707964f },
        { &DesignCommands::on_actionRotate_90_Counter_Clockwise_triggered, false, true, 1.5707964f },
    };
    for (const Case& c : cases) {
        prefs().mirrorX = c.mirrorX;
        prefs().mirrorY = c.mirrorY;
        PathShape* a = Add(Box(0, 0, 20, 10));
        Select({ a });
        Run(c.command);
        // Bounds can't tell the two senses apart, since a box of 20 by 10 turned either way about
        // (10, 5) covers the same area. The corner (0, 0) can: one sense takes it to (15, -5), the
        // other to (5, 15).
        const Point2 expected = RotateAbout(Point2(10, 5), c.radians).Map(Point2(0, 0));
        const Point2 got = a->GetWorldTransform().Map(Point2(0, 0));
        EXPECT_NEAR(got.x, expected.x, 1e-3) << c.mirrorX << c.mirrorY;
        EXPECT_NEAR(got.y, expected.y, 1e-3) << c.mirrorX << c.mirrorY;
    }
}

TEST_F(ArrangeCommands, LockedShapesStayWhenTheSelectionTurns)
{
    PathShape* a = Add(Box(0, 0, 20, 10));
    PathShape* locked = Add(Box(30, 0, 10, 10));
    // The flag is set before the selection is made. A locked shape may be selected; it is the turn
    // that has to skip it.
    locked->SetFlag(Shape::Locked, true);
    Select({ a, locked });
    commands->RotateSelection(1.5707964f);
    EXPECT_TRUE(BoundsAre(locked, 30, 0, 10, 10));
    // The turn of a whole shape is kept in its Transform, so a matrix that is no longer the
    // identity shows that the unlocked shape did turn.
    EXPECT_FALSE(a->Transform.IsIdentity());

    // Only locked shapes, or no turn at all: no step.
    const int steps = Steps();
    Select({ locked });
    commands->RotateSelection(1.0f);
    Select({ a });
    // Shape a is unlocked here, so it is the zero angle alone that keeps a step out of the
    // history.
    commands->RotateSelection(0.0f);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(ArrangeCommands, SelectedNodesTurnAboutTheirOwnCentre)
{
    PathShape* p = Add(Polyline({ { 0, 0 }, { 10, 0 }, { 10, 4 } }));
    Select({ p });
    // Each reference names a vertex by its index and the shape it belongs to. They go straight
    // into the host's selection, beside the selected shape, and make the next command work on
    // nodes.
    host.selection.nodeSelections.append(NodeRef { 0, NodeRef::Position, p });
    host.selection.nodeSelections.append(NodeRef { 1, NodeRef::Position, p });
    commands->on_actionRotate_90_Clockwise_triggered();
    // The nodes (0, 0) and (10, 0) about (5, 0).
    const Point2 expected = RotateAbout(Point2(5, 0), 1.5707964f).Map(Point2(0, 0));
    EXPECT_NEAR(p->verts()[0].pos.x, expected.x, 1e-3);
    EXPECT_NEAR(p->verts()[0].pos.y, expected.y, 1e-3);
    // The third vertex isn't picked, so it must stay. The centre is that of the picked nodes, (5,
    // 0), not that of the whole shape's bounds, (5, 2).
    EXPECT_EQ(p->verts()[2].pos, Point2(10, 4));
    // Turning nodes rewrites vertex positions. If the shape's matrix turned as well, the third
    // vertex would move with it.
    EXPECT_TRUE(p->Transform.IsIdentity());
    // The fields show the nodes' bounds while nodes are picked, else the shapes'.
    Rect2 shown;
    commands->GetSelectionInfoBounds(shown);
    // The picked nodes now stand above each other at (5, -5) and (5, 5), which makes their bounds
    // 10 high.
    EXPECT_NEAR(shown.height, 10.0f, 1e-3);
    host.selection.nodeSelections.clear();
    commands->GetSelectionInfoBounds(shown);
    EXPECT_TRUE(BoundsAre(p, shown.x, shown.y, shown.width, shown.height));
}

// A progress source without any window. It notes the label of each task begun and can make one
// phase of a docking run look cancelled by the user, while tasks with other labels run to their
// end.
class CancelAtDocking : public ProgressSource
{
public:
    class Task : public ProgressTask
    {
    public:
        explicit Task(bool cancel)
            : cancel(cancel)
        {
        }
        void SetValue(int) override { }
        bool WasCanceled() override { return cancel; }
        void SetMaximum(int) override { }
        // Fixed when the task is created. Changing the flag of the source later affects only tasks
        // begun after that.
        bool cancel;
    };
    std::unique_ptr<ProgressTask> Begin(const QString& label, int, int, bool) override
    {
        labels << label;
        // Both conditions must hold, so the flag alone doesn't cancel a task with another label.
        // The caller owns the returned task.
        return std::make_unique<Task>(cancel && label == QLatin1String("Docking objects..."));
    }
    QStringList labels;
    bool cancel = false;
};

TEST_F(ArrangeCommands, DockFollowsTheMirroredViewAndPostsItsResult)
{
    theApp.workArea.stockSize = { 200, 100 };
    // With no edge buffer and no padding a docked shape touches the page's edge, which gives the
    // plain numbers below: 0 on the low sides and 200 - 10 = 190 on the right.
    prefs().DockEdgeBuffer = 0;
    prefs().DockPadding = 0;
    CancelAtDocking dialogs;
    commands->dockProgress = &dialogs;

    PathShape* a = Add(Box(50, 20, 10, 10));
    Select({ a });
    commands->on_actionDock_Left_triggered();
    EXPECT_TRUE(BoundsAre(a, 0, 20, 10, 10));
    // From here on the view is mirrored, so the same Left command sends the shape to the high end
    // of x. With mirrorY set too, Up sends it to y 0.
    prefs().mirrorX = true;
    commands->on_actionDock_Left_triggered();
    EXPECT_TRUE(BoundsAre(a, 190, 20, 10, 10));
    prefs().mirrorY = true;
    commands->on_actionDock_Up_triggered();
    EXPECT_TRUE(BoundsAre(a, 190, 0, 10, 10));
    QStringList texts;
    for (const auto& [code, text] : std::as_const(host.messages)) {
        EXPECT_EQ(code, 0);
        texts << text;
    }
    EXPECT_EQ(texts.last(), "1 shapes docked");
    // Three runs leave six messages, all with code 0, and the last one gives the count of docked
    // shapes.
    EXPECT_EQ(texts.size(), 6);
    // Each run is a step of its own, a single move included.
    EXPECT_EQ(Steps(), 3);
    EXPECT_EQ(NewestStep(), "Dock Shapes");

    // In the view still mirrored both ways, Right would take the shape to x 0. Staying at 190
    // therefore shows that the cancelled run put nothing in place, and the unchanged step count
    // that it left nothing to undo.
    dialogs.cancel = true;
    const int steps = Steps();
    host.messages.clear();
    commands->on_actionDock_Right_triggered();
    EXPECT_TRUE(BoundsAre(a, 190, 0, 10, 10));
    EXPECT_EQ(host.messages.last().second, "Docking operation cancelled");
    EXPECT_EQ(Steps(), steps);
}

TEST_F(ArrangeCommands, DockCodesSwapInAMirroredViewAndNeedASelection)
{
    QList<int> directions;
    // Takes the place of the docking itself and keeps only the direction code, so no shape moves
    // in this test.
    commands->dockSelection = [&directions](int direction) { directions << direction; };
    commands->on_actionDock_Left_triggered();
    EXPECT_TRUE(directions.isEmpty()) << "nothing to dock";
    Select({ Add(Box(0, 0, 10, 10)) });
    commands->on_actionDock_Left_triggered();
    commands->on_actionDock_Right_triggered();
    commands->on_actionDock_Up_triggered();
    commands->on_actionDock_Down_triggered();
    prefs().mirrorX = prefs().mirrorY = true;
    commands->on_actionDock_Left_triggered();
    commands->on_actionDock_Up_triggered();
    // In order: Left 1, Right 0, Up 2 and Down 3 in the plain view, then Left and Up again with
    // both axes mirrored, where they send the codes of their opposites, 0 and 3.
    EXPECT_EQ(directions, QList<int>({ 1, 0, 2, 3, 0, 3 }));
}

TEST_F(ArrangeCommands, NestingOptionsGoToThePreferences)
{
    // The first argument picks the preference and the second carries its value, whose type depends
    // on that pick: a number for 0, 1 and 5, a switch for 2, 3 and 4.
    commands->NestingPrefChanged(0, 3.5);
    commands->NestingPrefChanged(1, 1.25);
    commands->NestingPrefChanged(2, false);
    commands->NestingPrefChanged(3, true);
    commands->NestingPrefChanged(4, true);
    commands->NestingPrefChanged(5, 2);
    commands->NestingPrefChanged(9, 7); // unknown: nothing but the toolbar
    EXPECT_FLOAT_EQ(prefs().DockPadding, 3.5f);
    EXPECT_FLOAT_EQ(prefs().DockEdgeBuffer, 1.25f);
    EXPECT_FALSE(prefs().DockLockInner);
    EXPECT_TRUE(prefs().DockQuickNestLockRotation);
    EXPECT_TRUE(prefs().NestMultisheet);
    EXPECT_EQ(prefs().NestLastMode, 2);
    // Seven calls, seven syncs: the toolbar is synced once per call, even for the unknown number
    // 9.
    EXPECT_EQ(host.toolbarSyncs, 7);
}

TEST_F(ArrangeCommands, AssistantsReachTheWindowThroughTheHost)
{
    PathShape* a = Add(Box(0, 0, 10, 10));
    commands->SetSelection({ a });
    EXPECT_EQ(Selected(), QList<Shape*>({ a }));
    // The mode number is handed to the host unchanged.
    commands->SetToolMode(27);
    EXPECT_EQ(host.toolModes.last(), 27);
    commands->OpenDocumentation(QStringLiteral("boolean-tools"));
    EXPECT_EQ(host.topics, QStringList({ "boolean-tools" }));
}

TEST_F(ArrangeCommands, TheToolsReachTheCommandsAndTheWindowsEditors)
{
    // Calls go through the base interface from here, the way a tool sees the commands, so they
    // test the overrides and not just methods of the same name.
    ToolCommandHost& tools = *commands;
    PathShape* a = Add(Box(50, 10, 10, 10));
    PathShape* key = Add(Box(20, 40, 30, 6));
    Select({ a, key });
    tools.on_actionAlign_Left_triggered();
    EXPECT_TRUE(BoundsAre(a, 20, 10, 10, 10));
    const int steps = Steps();
    const int refreshes = host.refreshes;
    tools.on_actionFlip_Horizontal_triggered();
    tools.on_actionFlip_Vertical_triggered();
    // Each flip is one undo step and one refresh of its own; two in a row aren't merged.
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(host.refreshes, refreshes + 2);
    tools.on_actionEditText_triggered();
    EXPECT_EQ(host.toolModes.last(), 11);
    // Nothing to edit and no shape to open an editor on: no tool opens.
    tools.ShowEditTextDialog();
    tools.on_actionEdit_BarCode_triggered();
    tools.EditBraille();
    tools.on_actionEdit_Model_3D_triggered();
    tools.OpenBarCodeEditor(nullptr);
    tools.OpenBrailleEditor(nullptr);
    // The selection still holds two plain paths, neither text nor bar code, and the last two calls
    // pass null. Each of the six calls must return without opening an editor.
    EXPECT_EQ(host.modelessTool, nullptr);
}

TEST_F(ArrangeCommands, APaletteLayerTakesTheUnlockedShapesOrSetsItsButtonBack)
{
    theApp.currentLayerIndex = 0;
    PathShape* a = Add(Box(0, 0, 10, 10));
    PathShape* locked = Add(Box(20, 0, 10, 10));
    locked->SetFlag(Shape::Locked, true);
    Select({ a, locked });
    commands->AssignSelectionToLayer(4);
    EXPECT_EQ(a->GetLayer(), theApp.layers.value(4));
    // The locked shape keeps the layer it had, index 2, while the unlocked one goes to 4. The
    // change counts as one step.
    EXPECT_EQ(locked->GetLayer(), theApp.layers.value(2));
    EXPECT_EQ(Steps(), 1);

    // The palette's buttons, as the window hands them in.
    QList<QAction*> buttons;
    // The form owns the buttons. Their place in the list is the layer index, and they must be
    // checkable for the palette to show the current layer.
    for (int i = 0; i < 32; ++i) {
        buttons << new QAction(&form);
        buttons.last()->setCheckable(true);
    }
    commands->Palette().SetActions(buttons);
    commands->Palette().SetCurrentLayerIndex(0);
    EXPECT_TRUE(buttons[0]->isChecked());

    // While the checks are set nothing moves; nor past the last layer.
    QObject::connect(buttons[5], &QAction::toggled, [this] { commands->AssignSelectionToLayer(5); });
    commands->Palette().SetCurrentLayerIndex(5);
    EXPECT_TRUE(buttons[5]->isChecked());
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_EQ(theApp.currentLayerIndex, 5);
    // The bitmap part below puts the check back on this button, which would otherwise run the
    // command again.
    buttons[5]->disconnect();
    // An index past the last layer is ignored. The step count is still 1, which covers this call
    // and the one made through the button.
    commands->AssignSelectionToLayer(99);
    EXPECT_EQ(Steps(), 1);

    // A bitmap never goes to a tool layer: its button goes back at once.
    auto* bitmap = new BitmapShape;
    QImage image(4, 4, QImage::Format_Grayscale8);
    image.fill(0);
    ASSERT_TRUE(bitmap->SetImage(image, false, true));
    Select({ Add(bitmap) });
    // A click checks the button before the command runs, so the test does the same. The command
    // has to undo that check and return it to button 5, the current layer.
    buttons[30]->setChecked(true);
    commands->AssignSelectionToLayer(30);
    EXPECT_FALSE(buttons[30]->isChecked());
    EXPECT_TRUE(buttons[5]->isChecked());
    EXPECT_EQ(Steps(), 1);
    // The current layer lives in the global application object and would otherwise carry over into
    // later tests.
    theApp.currentLayerIndex = 0;
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(ArrangeCommands, TheOperationsListReachesTheWindowsServicesThroughTheHost)
{
    OperationsViewHost& list = *commands;
    PathShape* a = Add(Box(0, 0, 10, 10));
    Select({ a });
    EXPECT_EQ(list.selectedShapes(), QList<Shape*> { a });
    // A window without the services says so.
    EXPECT_FALSE(list.jobRequestAvailable(3));
    EXPECT_FALSE(list.toolModeAvailable(37));
    EXPECT_FALSE(list.tabWizardAvailable());
    JobSink sink;
    EXPECT_FALSE(list.runJobToSink(sink));

    QList<int> jobModes;
    int tabWizardRuns = 0;
    // Setting this hook is what makes a job request available; the mode is passed on only when the
    // job is run.
    commands->requestJob = [&jobModes](int mode) { jobModes << mode; };
    commands->viewToolAvailable = [](int mode) { return mode == 37; };
    commands->showTabWizard = [&tabWizardRuns] { ++tabWizardRuns; };
    host.sinkDelivers = true;
    EXPECT_TRUE(list.jobRequestAvailable(4));
    EXPECT_TRUE(list.toolModeAvailable(37));
    EXPECT_FALSE(list.toolModeAvailable(28));
    EXPECT_TRUE(list.tabWizardAvailable());
    EXPECT_TRUE(list.runJobToSink(sink));
    list.requestJobRun(3);
    // The mode reaches the host as it is, and with true as the second argument the view has the
    // focus afterwards.
    list.switchToolMode(37, true);
    list.openTabWizard();
    // The list passes the operation on without looking into it, so even a null one is recorded by
    // the fake host.
    list.saveOperationToLibrary(nullptr, 2);
    list.showStatusMessage(QStringLiteral("Wrote 2 files"));
    EXPECT_EQ(jobModes, QList<int> { 3 });
    EXPECT_EQ(host.toolModes.last(), 37);
    EXPECT_TRUE(host.viewFocused);
    EXPECT_EQ(tabWizardRuns, 1);
    EXPECT_EQ(host.savedToLibrary.size(), 1);
    EXPECT_EQ(host.statusMessages, QStringList { "Wrote 2 files" });
}

// The layer icons the panels and dialogs show come in the theme's layer
// colours, and in the built-in theme's before one is applied.
TEST(LayerIconsFromTheTheme, TheyTakeTheAppliedThemesColoursOrTheBuiltInOnes)
{
    Core_Theme theme;
    ASSERT_TRUE(theme.loadBuiltIn(true));
    // The theme pointer is global and is about to point at a local object, so it has to be put
    // back before this test ends.
    Core_Theme* savedTheme = theApp.theme;
    const Core_Theme builtIn;
    // The cast gives both list entries the same type, which the loop needs. The null round stands
    // for the time before a theme is applied.
    for (Core_Theme* applied : { &theme, static_cast<Core_Theme*>(nullptr) }) {
        SCOPED_TRACE(applied ? "applied theme" : "no theme");
        theApp.theme = applied;
        // Empties the icon list first, so icons made in the round before can't satisfy the checks
        // of this one.
        SetLayerIcons({});
        LayerPalette::UpdateLayerIcons();
        ASSERT_EQ(LayerIcons().size(), Core_Theme::LayerCount);
        const Core_Theme& expected = applied ? *applied : builtIn;
        for (int i : { 0, 12, 30 }) {
            SCOPED_TRACE(i);
            // Samples the middle of a 32 by 32 picture, away from any border or rounded corner.
            EXPECT_EQ(
                LayerIcon(i).pixmap(QSize(32, 32)).toImage().pixelColor(16, 16), expected.layerColor(i));
        }
    }
    SetLayerIcons({});
    theApp.theme = savedTheme;
}

} // namespace
