// The Arrange menu on a shown window: its shortcuts, the node fields, the
// menu as a user opens it and the shape commands that need the form; the
// commands themselves are DesignCommandsTest's and ShapeCommandsTest's.
#include "ShapeCommandFixture.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "controls/QXYControl.h"
#include "editor/NodeTransforms.h"
#include "shapes/ArrayShape.h"
#include "shapes/SelectionFacts.h"
#include "shapes/model/ModelShape.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QKeySequence>
#include <QMenu>

#include <cmath>

namespace {

::testing::AssertionResult BoundsAre(Shape* s, float x, float y, float w, float h)
{
    // The four components are compared one by one with a tolerance of 1e-3, so rounding in a float
    // transform does not fail a test. A mismatch prints both rectangles in the order x, y, width,
    // height.
    const Rect2 b = s->GetBounds();
    auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    if (near(b.x, x) && near(b.y, y) && near(b.width, w) && near(b.height, h))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "bounds (" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << "), expected (" << x
        << ", " << y << ", " << w << ", " << h << ")";
}

// Fixture for the Arrange actions. It takes over the window's two Design() hooks, so a menu is
// noted in shownMenus and the keyboard modifiers come from a field that a test can set.
class ArrangeSlots : public ShapeCommandTest
{
public:
    void SetUp() override
    {
        ShapeCommandTest::SetUp();
        // The hook notes the menu's entries in order, a separator as "-", and returns at once, so
        // nobody has to close the menu. The menu must be parented to the window, which ties its
        // life to the window's.
        window->Design().runArrangeMenu = [this](QMenu& menu) {
            QStringList names;
            for (QAction* a : menu.actions())
                names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
            shownMenus << names;
            EXPECT_EQ(menu.parent(), window.get());
        };
        window->Design().arrangeModifiers = [this] { return modifiers; };
    }
    void TearDown() override
    {
        // Both mirror flags go back to false while the base fixture still stands, whatever a test
        // left in them.
        prefs().mirrorX = prefs().mirrorY = false;
        ShapeCommandTest::TearDown();
    }
    // QAction::trigger() does nothing on a disabled action, so the action is enabled first; a test
    // through this helper therefore says nothing about the enabled state. The ASSERT leaves this
    // helper alone, so after a missing action the calling test fails but runs on.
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
    // Action name and expected shortcut. The text is parsed into a QKeySequence before comparing,
    // so the keys count and not their spelling.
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

TEST_F(ArrangeSlots, NodesTurnAboutTheirOwnCentreAndScaleFromTheFields)
{
    // Vertices 0 and 1 get selected; vertex 2 at (10, 4) is the control that must stay where it is
    // through both the turn and the scaling.
    PathShape* p = Add(Polyline({ { 0, 0 }, { 10, 0 }, { 10, 4 } }));
    Select({ p });
    window->Selection().nodeSelections.append(NodeRef { 0, NodeRef::Position, p });
    window->Selection().nodeSelections.append(NodeRef { 1, NodeRef::Position, p });
    Trigger("actionRotate_90_Clockwise");
    // The nodes (0, 0) and (10, 0) about (5, 0).
    const Point2 first = p->verts()[0].pos;
    // A quarter turn in radians. The offset (-5, 0) from the centre becomes a vertical one of
    // length 5, so the two nodes end up at x = 5 with y = -5 and y = 5. RotateAbout supplies the
    // sign.
    const Point2 expected = RotateAbout(Point2(5, 0), 1.5707964f).Map(Point2(0, 0));
    EXPECT_NEAR(first.x, expected.x, 1e-3);
    EXPECT_NEAR(first.y, expected.y, 1e-3);
    EXPECT_EQ(p->verts()[2].pos, Point2(10, 4));
    // The turn is written into the vertices; the shape's own transform must not take it, or vertex
    // 2 would turn as well.
    EXPECT_TRUE(p->Transform.IsIdentity());
    // The size fields show the nodes' bounds, now upright.
    EXPECT_NEAR(window->SizeFields()->xValue(), 0.0f, 1e-3);
    EXPECT_NEAR(window->SizeFields()->yValue(), 10.0f, 1e-3);
    Rect2 shown;
    window->GetSelectionInfoBounds(shown);
    EXPECT_NEAR(shown.height, 10.0f, 1e-3);
    // With nodes selected the bounds are those of the nodes, without them those of the whole
    // shape. The same two nodes are selected again afterwards for the scaling.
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
    // The nodes stand one above the other, so the width stays near 0 and the height, going from 10
    // to 20, is what shows the scaling.
    EXPECT_NEAR(after.width, before.width * 2, 1e-3);
    EXPECT_NEAR(after.height, before.height * 2, 1e-3);
    EXPECT_EQ(p->verts()[2].pos, Point2(10, 4));
}

TEST_F(ArrangeSlots, AlignMenuScreenshot)
{
    auto* menu = window->findChild<QMenu*>(QStringLiteral("menuAlign"));
    ASSERT_NE(menu, nullptr);
    PathShape* a = Add(Box(0, 0, 10, 10));
    PathShape* b = Add(Box(30, 20, 10, 10));
    Select({ a, b });
    // popup() returns at once, unlike exec(), so the test keeps control; the event loop then gets
    // a turn to lay out and paint the menu.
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
    // The selection order matters: b comes last and its left edge, 30, is where the others go.
    // Vertically a ends at 10 and c starts at 70; the 60 between them less b's 10 leaves two gaps
    // of 25, which puts b at 35.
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

// ---- The shape commands that need the form, the undo action or the modeless tool.

class ShapeCommandsOnTheWindow : public ShapeCommandTest
{
public:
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

TEST_F(ShapeCommandsOnTheWindow, UniteFromItsActionIsOneWeldStepThatUndoesToTheSelection)
{
    Shape* a = Add(Box(0, 0, 20, 20));
    Shape* b = Add(Box(10, 10, 20, 20));
    Select({ a, b });
    QAction* unite = Action("actionUnion");
    ASSERT_TRUE(unite->isEnabled());
    unite->trigger();
    ASSERT_EQ(PageShapes().size(), 1);
    Shape* result = PageShapes().first();
    EXPECT_EQ(result->GetType(), ShapeType::Path);
    EXPECT_EQ(Selected(), QList<Shape*> { result });
    // The boxes cover 0 to 20 and 10 to 30, so their union is 30 wide.
    EXPECT_NEAR(result->GetBounds().width, 30.0f, 0.01f);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Weld shapes"));
    EXPECT_EQ(Action("actionUndo")->text(), QStringLiteral("Undo Weld shapes"));

    history().Undo();
    // The lists hold pointers, so undo has to bring back the same two objects in their old order,
    // not copies of them. The selection is compared without regard to order.
    EXPECT_EQ(PageShapes(), (QList<Shape*> { a, b }));
    EXPECT_EQ(Selected().size(), 2);
    EXPECT_TRUE(Selected().contains(a) && Selected().contains(b));
}

TEST_F(ShapeCommandsOnTheWindow, TheWindowRegistersTheConvertToBitmapDialog)
{
    EXPECT_TRUE(DialogFactory::instance().has(QLatin1String(DialogNames::ConvertToBitmap)));
}

} // namespace
