// The Arrange menu's actions on a shown window: align, distribute, the
// pop-ups, the quarter turns, the node fields and docking.
#include "ShapeCommandFixture.h"

#include "controls/QXYControl.h"
#include "editor/NodeTransforms.h"
#include "geometry/ProgressSource.h"
#include "mainwindow/JobHelpers.h"
#include "shapes/SelectionFacts.h"

#include <QDir>
#include <QKeySequence>
#include <QMenu>

#include <cmath>

namespace {

// A rectangle of a table: corner and size.
struct Area
{
    float x, y, width, height;
};

::testing::AssertionResult BoundsAre(Shape* s, float x, float y, float w, float h)
{
    const Rect2 b = s->GetBounds();
    auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    if (near(b.x, x) && near(b.y, y) && near(b.width, w) && near(b.height, h))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "bounds (" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << "), expected (" << x
        << ", " << y << ", " << w << ", " << h << ")";
}

class ArrangeSlots : public ShapeCommandTest
{
public:
    void SetUp() override
    {
        ShapeCommandTest::SetUp();
        window->runArrangeMenu = [this](QMenu& menu) {
            QStringList names;
            for (QAction* a : menu.actions())
                names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
            shownMenus << names;
            EXPECT_EQ(menu.parent(), window.get());
        };
        window->arrangeModifiers = [this] { return modifiers; };
    }
    void TearDown() override
    {
        prefs().mirrorX = prefs().mirrorY = false;
        ShapeCommandTest::TearDown();
    }
    void Trigger(const char* name)
    {
        QAction* a = Action(name);
        ASSERT_NE(a, nullptr) << name;
        a->setEnabled(true);
        a->trigger();
    }
    QList<QStringList> shownMenus;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

TEST_F(ArrangeSlots, ArrangeShortcuts)
{
    const std::pair<const char*, const char*> keys[] = {
        { "actionAlign_Centers", "Alt+Home" },
        { "actionAlign_Left", "Alt+Left" },
        { "actionAlign_Right", "Alt+Right" },
        { "actionAlign_Top", "Alt+Up" },
        { "actionAlign_Bottom", "Alt+Down" },
        { "actionAlign_Horizontal_Centers", "Alt+PgDown" },
        { "actionAlign_Vertical_Centers", "Alt+PgUp" },
        { "actionMove_H_Together", "Alt+Shift+H" },
        { "actionMove_V_Together", "Alt+Shift+V" },
        { "actionGroup", "Ctrl+G" },
        { "actionUngroup", "Ctrl+U" },
        { "actionBreak_apart", "Alt+B" },
        { "actionMirror_Across_Line", "Ctrl+Shift+M" },
        { "actionRotate_90_Clockwise", "." },
        { "actionRotate_90_Counter_Clockwise", "," },
        { "actionPush_forward_in_draw_order", "PgUp" },
        { "actionPush_backward_in_draw_order", "PgDown" },
        { "actionPush_to_front", "Ctrl+PgUp" },
        { "actionPush_to_back", "Ctrl+PgDown" },
    };
    for (const auto& [name, key] : keys) {
        QAction* a = Action(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(key))) << name;
    }
}

TEST_F(ArrangeSlots, AlignActionsLineUpTheShapes)
{
    struct Case
    {
        const char* action;
        bool mirrorX, mirrorY;
        Area moved; // a (50, 10, 10, 10) against the key (20, 40, 30, 6)
        const char* step;
    };
    const Case cases[] = {
        { "actionAlign_Left", false, false, { 20, 10, 10, 10 }, "Align lefts" },
        { "actionAlign_Left", true, false, { 40, 10, 10, 10 }, "Align lefts" },
        { "actionAlign_Right", false, false, { 40, 10, 10, 10 }, "Align rights" },
        { "actionAlign_Right", true, false, { 20, 10, 10, 10 }, "Align rights" },
        { "actionAlign_Vertical_Centers", false, false, { 30, 10, 10, 10 }, "Align vertical centers" },
        { "actionAlign_Top", false, false, { 50, 36, 10, 10 }, "Move selection" },
        { "actionAlign_Top", false, true, { 50, 40, 10, 10 }, "Move selection" },
        { "actionAlign_Bottom", false, false, { 50, 40, 10, 10 }, "Move selection" },
        { "actionAlign_Horizontal_Centers", false, false, { 50, 38, 10, 10 }, "Move selection" },
        { "actionAlign_Centers", false, false, { 30, 38, 10, 10 }, "Align centers" },
    };
    for (const Case& c : cases) {
        prefs().mirrorX = c.mirrorX;
        prefs().mirrorY = c.mirrorY;
        PathShape* a = Add(Box(50, 10, 10, 10));
        PathShape* key = Add(Box(20, 40, 30, 6));
        Select({ a, key });
        Trigger(c.action);
        EXPECT_TRUE(BoundsAre(a, c.moved.x, c.moved.y, c.moved.width, c.moved.height))
            << c.action << c.mirrorX;
        EXPECT_TRUE(BoundsAre(key, 20, 40, 30, 6));
        EXPECT_EQ(NewestStep(), c.step) << c.action;
    }
}

TEST_F(ArrangeSlots, DistributeActions)
{
    struct Case
    {
        const char* action;
        Area middle;
    };
    const Case cases[] = {
        { "actionDistribute_Horizontal_Centered", { 50, 50, 10, 10 } },
        { "actionDistribute_Horizontal_Spaced", { 50, 50, 10, 10 } },
        { "actionDistribute_Vertical_Centered", { 70, 45, 10, 10 } },
        { "actionDistribute_Vertical_Spaced", { 70, 45, 10, 10 } },
    };
    for (const Case& c : cases) {
        PathShape* a = Add(Box(0, 0, 10, 10));
        PathShape* b = Add(Box(70, 50, 10, 10));
        PathShape* last = Add(Box(100, 90, 10, 10));
        Select({ a, b, last });
        Trigger(c.action);
        const Area& m = c.middle;
        const bool alongX = QByteArray(c.action).contains("Horizontal");
        EXPECT_TRUE(BoundsAre(b, alongX ? m.x : 70, alongX ? 50 : m.y, 10, 10)) << c.action;
    }
}

TEST_F(ArrangeSlots, PopUpsOfferTheirActionsInOrder)
{
    Trigger("actionAlign_Vertically");
    Trigger("actionAlign_Horizontally");
    Trigger("actionDistribute_Horizontally");
    Trigger("actionDistribute_Vertically");
    Trigger("actionMove_Selection");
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
    ASSERT_EQ(move.size(), 20);
    EXPECT_EQ(move.first(), "actionMove_to_Page_Center");
    EXPECT_EQ(move[5], "actionMove_to_Laser_Position");
    EXPECT_EQ(move[10], "-");
    EXPECT_EQ(move[11], "actionMove_Laser_to_Selection_Center");
    EXPECT_EQ(move.last(), "actionMove_Laser_to_Right_of_Selection");
    // The menus' actions still belong to the window.
    EXPECT_NE(Action("actionAlign_Left"), nullptr);
}

TEST_F(ArrangeSlots, MoveAndSizeActions)
{
    theApp.workArea.stockSize = { 200, 100 };
    PathShape* a = Add(Box(50, 20, 10, 10));
    Select({ a });
    Trigger("actionMove_to_Upper_Right");
    EXPECT_TRUE(BoundsAre(a, 190, 90, 10, 10));
    Trigger("actionMove_to_Page_Center");
    EXPECT_TRUE(BoundsAre(a, 95, 45, 10, 10));
    Trigger("actionMove_to_Left");
    EXPECT_TRUE(BoundsAre(a, 0, 45, 10, 10));
    Trigger("actionMove_to_Bottom");
    EXPECT_TRUE(BoundsAre(a, 0, 0, 10, 10));
    // No device: the head's place is the page centre.
    Trigger("actionMove_to_Laser_Position");
    const Rect2 b = a->GetBounds();
    EXPECT_LE(b.x, 100.0f);
    EXPECT_GE(b.Right(), 100.0f);

    PathShape* key = Add(Box(0, 60, 30, 5));
    PathShape* c = Add(Box(150, 60, 10, 20));
    Select({ c, key });
    modifiers = Qt::ShiftModifier;
    Trigger("actionMake_same_width");
    EXPECT_TRUE(BoundsAre(c, 140, 40, 30, 60));
    modifiers = Qt::NoModifier;
    Trigger("actionMake_same_height");
    EXPECT_TRUE(BoundsAre(c, 140, 67.5f, 30, 5));
    Trigger("actionMove_H_Together");
    EXPECT_TRUE(BoundsAre(c, 30, 67.5f, 30, 5));
}

TEST_F(ArrangeSlots, ArrangementActions)
{
    PathShape* a = Add(Box(0, 0, 10, 10));
    PathShape* b = Add(Box(20, 0, 10, 10));
    Select({ a, b });
    Trigger("actionGroup");
    ASSERT_NE(a->Parent, nullptr);
    Select({ static_cast<Shape*>(a->Parent) });
    Trigger("actionUngroup");
    EXPECT_EQ(a->Parent, nullptr);
    Select({ a });
    Trigger("actionPush_to_back");
    EXPECT_EQ(PageShapes().first(), a);
    Trigger("actionPush_to_front");
    EXPECT_EQ(PageShapes().last(), a);
    const Point2 second = a->verts()[1].pos;
    Trigger("actionReverse_Shape_Direction");
    EXPECT_NE(a->verts()[1].pos, second);

    PathShape* line = Add(Polyline({ { 50, 0 }, { 50, 100 } }));
    Select({ a, line });
    const int before = PageShapes().size();
    Trigger("actionMirror_Across_Line");
    ASSERT_EQ(PageShapes().size(), before + 1);
    EXPECT_TRUE(BoundsAre(PageShapes().last(), 90, 0, 10, 10));

    PathShape* pair = Add(Polyline({ { 0, 50 }, { 10, 50 }, { 20, 50 } }));
    Select({ pair });
    Trigger("actionBreak_apart");
    EXPECT_EQ(PageShapes().size(), before + 3);
}

TEST_F(ArrangeSlots, QuarterTurnsFollowTheMirroredView)
{
    struct Case
    {
        const char* action;
        bool mirrorX, mirrorY;
        float radians;
    };
    const Case cases[] = {
        { "actionRotate_90_Clockwise", false, false, 1.5707964f },
        { "actionRotate_90_Clockwise", true, false, -1.5707964f },
        { "actionRotate_90_Clockwise", true, true, 1.5707964f },
        { "actionRotate_90_Counter_Clockwise", false, true, 1.5707964f },
    };
    for (const Case& c : cases) {
        prefs().mirrorX = c.mirrorX;
        prefs().mirrorY = c.mirrorY;
        PathShape* a = Add(Box(0, 0, 20, 10));
        Select({ a });
        Trigger(c.action);
        const Point2 expected = RotateAbout(Point2(10, 5), c.radians).Map(Point2(0, 0));
        const Point2 got = a->GetWorldTransform().Map(Point2(0, 0));
        EXPECT_NEAR(got.x, expected.x, 1e-3) << c.action << c.mirrorX << c.mirrorY;
        EXPECT_NEAR(got.y, expected.y, 1e-3) << c.action << c.mirrorX << c.mirrorY;
    }
}

TEST_F(ArrangeSlots, NodesTurnAboutTheirOwnCentreAndScaleFromTheFields)
{
    PathShape* p = Add(Polyline({ { 0, 0 }, { 10, 0 }, { 10, 4 } }));
    Select({ p });
    window->Selection().nodeSelections.append(NodeRef { 0, NodeRef::Position, p });
    window->Selection().nodeSelections.append(NodeRef { 1, NodeRef::Position, p });
    Trigger("actionRotate_90_Clockwise");
    // The nodes (0, 0) and (10, 0) about (5, 0).
    const Point2 first = p->verts()[0].pos;
    const Point2 expected = RotateAbout(Point2(5, 0), 1.5707964f).Map(Point2(0, 0));
    EXPECT_NEAR(first.x, expected.x, 1e-3);
    EXPECT_NEAR(first.y, expected.y, 1e-3);
    EXPECT_EQ(p->verts()[2].pos, Point2(10, 4));
    EXPECT_TRUE(p->Transform.IsIdentity());
    // The size fields show the nodes' bounds, now upright.
    EXPECT_NEAR(window->SizeFields()->xValue(), 0.0f, 1e-3);
    EXPECT_NEAR(window->SizeFields()->yValue(), 10.0f, 1e-3);
    Rect2 shown;
    window->GetSelectionInfoBounds(shown);
    EXPECT_NEAR(shown.height, 10.0f, 1e-3);
    window->Selection().nodeSelections.clear();
    window->GetSelectionInfoBounds(shown);
    EXPECT_TRUE(BoundsAre(p, shown.x, shown.y, shown.width, shown.height));
    window->Selection().nodeSelections.append(NodeRef { 0, NodeRef::Position, p });
    window->Selection().nodeSelections.append(NodeRef { 1, NodeRef::Position, p });

    // 200 % with the aspect locked doubles the nodes' bounds about the
    // reference point.
    window->SetToolMode(19);
    Action("actionLock_Aspect")->setChecked(true);
    Rect2 before = SelectedNodesBounds(ValidNodeReferences(window->Selection()));
    window->xyChanged(window->ScaleFields(), true, 200);
    const Rect2 after = SelectedNodesBounds(ValidNodeReferences(window->Selection()));
    EXPECT_NEAR(after.width, before.width * 2, 1e-3);
    EXPECT_NEAR(after.height, before.height * 2, 1e-3);
    EXPECT_EQ(p->verts()[2].pos, Point2(10, 4));
}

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
        bool cancel;
    };
    std::unique_ptr<ProgressTask> Begin(const QString& label, int, int, bool) override
    {
        labels << label;
        return std::make_unique<Task>(cancel && label == QLatin1String("Docking objects..."));
    }
    QStringList labels;
    bool cancel = false;
};

TEST_F(ArrangeSlots, DockActionsFollowTheMirroredViewAndPostTheirResult)
{
    theApp.workArea.stockSize = { 200, 100 };
    prefs().DockEdgeBuffer = 0;
    prefs().DockPadding = 0;
    CancelAtDocking dialogs;
    window->dockProgress = &dialogs;
    auto* queue = static_cast<ProtocolMessageQueue*>(window->MessageCallback());
    queue->TakeAll();

    PathShape* a = Add(Box(50, 20, 10, 10));
    Select({ a });
    Trigger("actionDock_Left");
    EXPECT_TRUE(BoundsAre(a, 0, 20, 10, 10));
    prefs().mirrorX = true;
    Trigger("actionDock_Left");
    EXPECT_TRUE(BoundsAre(a, 190, 20, 10, 10));
    prefs().mirrorY = true;
    Trigger("actionDock_Up");
    EXPECT_TRUE(BoundsAre(a, 190, 0, 10, 10));
    QStringList texts;
    for (const ProtocolMessageQueue::Entry& e : queue->TakeAll()) {
        EXPECT_EQ(e.code, 0);
        texts << e.text;
    }
    EXPECT_EQ(texts.last(), "1 shapes docked");
    EXPECT_EQ(texts.size(), 6);
    // Each run is a step of its own, a single move included.
    EXPECT_EQ(Steps(), 3);
    EXPECT_EQ(NewestStep(), "Dock Shapes");

    dialogs.cancel = true;
    const int steps = Steps();
    Trigger("actionDock_Right");
    EXPECT_TRUE(BoundsAre(a, 190, 0, 10, 10));
    EXPECT_EQ(queue->TakeAll().last().text, "Docking operation cancelled");
    EXPECT_EQ(Steps(), steps);
    window->dockProgress = nullptr;
}

TEST_F(ArrangeSlots, AlignMenuScreenshot)
{
    auto* menu = window->findChild<QMenu*>(QStringLiteral("menuAlign"));
    ASSERT_NE(menu, nullptr);
    PathShape* a = Add(Box(0, 0, 10, 10));
    PathShape* b = Add(Box(30, 20, 10, 10));
    Select({ a, b });
    menu->popup(window->mapToGlobal(QPoint(100, 100)));
    QCoreApplication::processEvents();
    for (QAction* action : menu->actions()) {
        EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    }
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(menu->grab().save(QDir(folder).filePath("ArrangeAlignMenu.png")));
    }
    menu->hide();

    // As a user would: three shapes lined up on their lefts and spaced evenly.
    PathShape* c = Add(Box(60, 70, 20, 10));
    Select({ a, c, b });
    Trigger("actionAlign_Left");
    Trigger("actionDistribute_Vertical_Spaced");
    EXPECT_TRUE(BoundsAre(a, 30, 0, 10, 10));
    EXPECT_TRUE(BoundsAre(b, 30, 35, 10, 10));
    EXPECT_TRUE(BoundsAre(c, 30, 70, 20, 10));
    if (!folder.isEmpty()) {
        window->FrameSelection();
        view()->update();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath("ArrangeAligned.png")));
    }
}

} // namespace
