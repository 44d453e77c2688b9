// The selection commands on a shown window: the layers panel's choice and
// its event, Frame Selection and the design view's context menu; the
// commands themselves are DesignSelectionTest's.

#include "ShapeCommandFixture.h"

#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "core/CutRegistry.h"
#include "editor/ViewTransform.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/TextShape.h"
#include "ui/layers/LayersPanel.h"
#include "undo/UndoChangeSelection.h"

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTest>

namespace {

class SelectionCommandsTest : public ShapeCommandTest
{
public:
    RectShape* Rectangle(float cx, float cy, float rx, float ry)
    {
        auto* r = new RectShape;
        r->Rx = rx;
        r->Ry = ry;
        r->Transform = Matrix2(Point2(cx, cy));
        r->SetLayer(theApp.layers.value(2));
        r->InvalidateAll();
        return Add(r);
    }
    BitmapShape* Bitmap()
    {
        auto* b = new BitmapShape;
        QImage image(20, 20, QImage::Format_Grayscale8);
        image.fill(100);
        EXPECT_TRUE(b->SetImage(image, false, true));
        b->SetTransform(Matrix2(Point2(50, 50)));
        return Add(b);
    }
    // The entries of the context menu opened over the view's centre: action
    // object names, "-" for separators, submenus by title.
    QStringList MenuAt(const std::function<void(QMenu*)>& whileOpen = nullptr)
    {
        QStringList entries;
        bool shown = false;
        window->execContextMenu = [&](QMenu* menu, const QPoint&) {
            shown = true;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    entries << QStringLiteral("-");
                else if (a->menu())
                    entries << a->menu()->title();
                else
                    entries << a->objectName();
            }
            if (whileOpen) whileOpen(menu);
        };
        const QPoint at = view()->rect().center();
        QCursor::setPos(view()->mapToGlobal(at));
        window->on_ewEdit_customContextMenuRequested(at);
        window->execContextMenu = nullptr;
        if (!shown) return { QStringLiteral("<no menu>") };
        return entries;
    }
};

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

TEST_F(SelectionCommandsTest, TheContextMenuOpensOnlyInTheSelectionTool)
{
    window->SetToolMode(2);
    EXPECT_EQ(MenuAt(), QStringList { QStringLiteral("<no menu>") });
    window->SetToolMode(1);
    EXPECT_NE(MenuAt(), QStringList { QStringLiteral("<no menu>") });
}

TEST_F(SelectionCommandsTest, TheContextMenuFollowsTheSelection)
{
    const QStringList textEntries
        = { "actionEdit_Text", "actionApply_Path_to_Text", "actionRemove_Backup_Path", "actionEdit_BarCode" };
    window->SetToolMode(1);

    BitmapShape* bitmap = Bitmap();
    Select({ bitmap });
    QStringList menu = MenuAt();
    EXPECT_TRUE(menu.contains("actionTrace_Image"));
    EXPECT_TRUE(menu.contains("actionConvert_to_Bitmap"));
    EXPECT_TRUE(menu.contains("actionConvert_to_Path"));
    EXPECT_TRUE(menu.contains("actionLock_Selected_Shapes"));
    EXPECT_FALSE(menu.contains("actionUnlock_Selected_Shapes"));
    for (const QString& entry : textEntries)
        EXPECT_FALSE(menu.contains(entry)) << entry.toStdString();
    EXPECT_EQ(menu.first(), QStringLiteral("actionCut"));
    EXPECT_EQ(menu.last(), QStringLiteral("actionShow_Properties"));

    auto* text = new TextShape;
    text->SetText(QStringLiteral("A"));
    Add(text);
    Select({ text });
    menu = MenuAt();
    EXPECT_TRUE(menu.contains("actionEdit_Text"));
    EXPECT_FALSE(menu.contains("actionTrace_Image"));

    // A locked shape and an unlocked one offer both lock entries.
    Shape* box = Add(Box(0, 0, 10, 10));
    box->SetFlag(Shape::Locked, true);
    Select({ box, bitmap });
    menu = MenuAt();
    EXPECT_TRUE(menu.contains("actionLock_Selected_Shapes"));
    EXPECT_TRUE(menu.contains("actionUnlock_Selected_Shapes"));
    EXPECT_FALSE(menu.contains("Move to Page")) << "one page only";
}

TEST_F(SelectionCommandsTest, MoveToPageListsTheOtherPagesWithAmpersandsDoubled)
{
    window->SetToolMode(1);
    const int second = project().AppendPage();
    project().SetPageName(second, QStringLiteral("Lid & Base"));
    window->RebuildPageTabs();
    Shape* box = Add(Box(0, 0, 10, 10));
    Select({ box });
    QStringList pages;
    const QStringList menu = MenuAt([&](QMenu* m) {
        for (QAction* a : m->actions())
            if (a->menu())
                for (QAction* p : a->menu()->actions())
                    pages << p->text();
    });
    EXPECT_TRUE(menu.contains("Move to Page"));
    EXPECT_EQ(pages, QStringList { QStringLiteral("Lid && Base") });
}

TEST_F(SelectionCommandsTest, PasteFromTheContextMenuPlacesAtTheClickedPoint)
{
    window->SetToolMode(1);
    Shape* box = Add(Box(0, 0, 10, 10));
    Select({ box });
    window->on_actionCopy_triggered();
    const QPoint at = view()->rect().center();
    Point2 target;
    MenuAt([&](QMenu*) {
        EXPECT_TRUE(window->ContextMenuRunning());
        target = view()->MapToScene(QPointF(view()->mapFromGlobal(window->ContextMenuPoint())));
        // The pointer has moved on by the time the entry is chosen.
        QCursor::setPos(view()->mapToGlobal(QPoint(5, 5)));
        Action("actionPaste")->trigger();
    });
    EXPECT_FALSE(window->ContextMenuRunning());
    ASSERT_EQ(Selected().size(), 1);
    ASSERT_NE(Selected().first(), box);
    const Rect2 b = Selected().first()->GetBounds();
    EXPECT_NEAR(b.x + b.width / 2, target.x, 0.05f);
    EXPECT_NEAR(b.y + b.height / 2, target.y, 0.05f);
    EXPECT_NEAR(target.x, view()->MapToScene(QPointF(at)).x, 0.05f);
    QApplication::clipboard()->clear();
}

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
