// The selection commands on a shown window: the layers panel's choice and
// its event, Frame Selection and a look at the design view's context menu;
// the commands themselves are DesignSelectionTest's, the menu's entries
// DesignContextMenuTest's.

#include "ShapeCommandFixture.h"

#include "editor/ViewTransform.h"
#include "ui/layers/LayersPanel.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTest>

namespace {

using SelectionCommandsTest = ShapeCommandTest;

TEST_F(SelectionCommandsTest, SelectLayerShapesTakesTheLayersShapesOutOfTheirGroups)
{
    Layer* layer = theApp.layers.value(5);
    Shape* loose = Add(Box(0, 0, 10, 10));
    loose->SetLayer(layer);
    Add(Box(20, 0, 10, 10));
    auto* group = new GroupShape;
    Shape* member = Box(40, 0, 10, 10);
    member->SetLayer(layer);
    group->AddChild(member, false);
    group->AddChild(Box(60, 0, 10, 10), false);
    group->RefreshBounds();
    Add(group);

    // Without the layers panel's choice nothing happens.
    sendLaserEvent(LE_SELECT_LAYER_SHAPES);
    EXPECT_EQ(Steps(), 0);

    LayersPanel* panel = window->layersPanel();
    panel->Refresh({ theApp.layers.value(2), layer });
    panel->SelectLayerRow(layer);
    sendLaserEvent(LE_SELECT_LAYER_SHAPES);
    EXPECT_EQ(Selected(), (QList<Shape*> { loose, member }));
    EXPECT_EQ(member->Parent, nullptr);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Select layer shapes"));
    history().Undo();
    EXPECT_EQ(member->Parent, group);
}

TEST_F(SelectionCommandsTest, SelectAllInLayerFollowsTheLayersPanelsSelectedRow)
{
    Layer* three = theApp.layers.value(3);
    Shape* first = Add(Box(0, 0, 10, 10));
    Shape* second = Add(Box(20, 0, 10, 10));
    Add(Box(40, 0, 10, 10)); // stays on layer 2
    first->SetLayer(three);
    second->SetLayer(three);
    LayersPanel* panel = window->layersPanel();
    panel->Refresh({ theApp.layers.value(2), three });
    QAction* action = window->findChild<QAction*>(QStringLiteral("actionSelect_layer_vectors"));
    ASSERT_NE(action, nullptr);

    panel->SelectLayerRow(nullptr);
    sendLaserEvent(LE_SELECTION_CHANGED);
    EXPECT_FALSE(action->isEnabled()) << "no selected layer";

    panel->SelectLayerRow(three);
    EXPECT_TRUE(action->isEnabled()) << "the panel's choice enables it at once";
    sendLaserEvent(LE_SELECTION_CHANGED);
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(Selected(), (QList<Shape*> { first, second }));

    panel->SelectLayerRow(nullptr);
    sendLaserEvent(LE_SELECTION_CHANGED);
    EXPECT_FALSE(action->isEnabled());
}

TEST_F(SelectionCommandsTest, FrameSelectionOnAnEmptyPageZoomsToTheWholeWorkspace)
{
    theApp.workArea.viewSize = { 600.0f, 400.0f };
    theApp.workArea.viewOrigin = QPointF(0, 0);
    view()->ZoomToFit();
    const ViewTransform whole = view()->Transform();
    view()->Zoom(4.0f);
    Action("actionFrame_Selection")->trigger();
    EXPECT_NEAR(view()->Transform().zoom, whole.zoom, 1e-3f);
    EXPECT_NEAR(view()->Transform().centreX, whole.centreX, 1e-2f);
    EXPECT_NEAR(view()->Transform().centreY, whole.centreY, 1e-2f);
    // A middle double-click in the view does the same.
    view()->Zoom(4.0f);
    QTest::mouseDClick(view(), Qt::MiddleButton, Qt::NoModifier, view()->rect().center());
    EXPECT_NEAR(view()->Transform().zoom, whole.zoom, 1e-3f);

    // With shapes but no selection, the page's shapes; with one, the selection.
    Shape* a = Add(Box(100, 100, 10, 10));
    Add(Box(300, 100, 10, 10));
    window->FrameSelection();
    EXPECT_NEAR(view()->Transform().centreX, 205.0f, 0.5f);
    Select({ a });
    window->FrameSelection();
    EXPECT_NEAR(view()->Transform().centreX, 105.0f, 0.5f);
    EXPECT_NEAR(view()->Transform().centreY, 105.0f, 0.5f);
}

// ---- The context menu.

TEST_F(SelectionCommandsTest, ContextMenuScreenshot)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("QM_SCREENSHOT_DIR"));
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    window->SetToolMode(1);
    Shape* a = Add(Box(100, 100, 200, 120));
    Shape* b = Add(Box(200, 160, 200, 120));
    Select({ a, b });
    Action("actionUnion")->trigger();
    window->FrameSelection();
    window->execContextMenu = [&](QMenu* menu, const QPoint& global) {
        menu->popup(global);
        QTest::qWait(400);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("design-view-context-menu.png"))));
        menu->hide();
    };
    const QPoint at = view()->rect().center();
    QCursor::setPos(view()->mapToGlobal(at));
    window->on_ewEdit_customContextMenuRequested(at);
    window->execContextMenu = nullptr;
}

} // namespace
