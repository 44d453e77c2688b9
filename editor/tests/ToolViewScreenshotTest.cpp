// The test view with a selection's handles and with a rubber band being
// dragged. Run with QM_SCREENSHOT_DIR set (under a real X server) to save the
// picture for a look by eye.
#include "editor/tests/ToolTestSupport.h"

#include "editor/SelectionTool.h"
#include "editor/shapetools/BarCodeTool.h"
#include "editor/shapetools/NodeEditTool.h"
#include "editor/shapetools/PolygonTool.h"
#include "editor/shapetools/TextTool.h"
#include "shapes/text/TextShape.h"

#include <QAction>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include <initializer_list>
#include <memory>

namespace {

using ToolViewScreenshot = ToolFixture;

// Lays the pictures side by side, after lead when there is one, and saves the
// page as file when QM_SCREENSHOT_DIR names a folder.
void SavePage(std::initializer_list<const QImage*> images, const QString& file, QWidget* lead = nullptr)
{
    QWidget page;
    auto* layout = new QHBoxLayout(&page);
    if (lead) layout->addWidget(lead);
    for (const QImage* image : images) {
        auto* label = new QLabel(&page);
        label->setPixmap(QPixmap::fromImage(*image));
        layout->addWidget(label);
    }
    page.adjustSize();
    const QImage picture = page.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(file);
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
}

TEST_F(ToolViewScreenshot, HandlesAndBand)
{
    view.size = QSize(480, 360);
    view.scale = 3;
    view.centre = Point2(80, 60);
    RectShape* rect = AddRect(60, 70, 40, 24, 1);
    rect->CornerRadius = 4;
    auto* ellipse = new EllipseShape;
    ellipse->Rx = 14;
    ellipse->Ry = 9;
    ellipse->Transform = Matrix2(Point2(115, 40));
    Add(ellipse, 5);
    auto* polygon = new PolygonShape;
    polygon->Rx = polygon->Ry = 12;
    polygon->Sides = 6;
    polygon->Transform = Matrix2(Point2(40, 30));
    Add(polygon, 9);
    AddPolyline({ { 95, 85 }, { 125, 95 }, { 140, 70 } }, false, 13);

    SelectionTool tool(&view);
    Select({ rect, ellipse });
    tool.ViewChanged();
    const QImage handles = view.Render(&tool, &project);

    // A band dragged from right to left across the polygon and the path.
    Select({});
    tool.DocumentChanged();
    tool.MousePress(Point2(150, 100));
    tool.MouseMove(Point2(120, 80));
    tool.MouseMove(Point2(25, 20));
    const QImage band = view.Render(&tool, &project);
    tool.MouseRelease(Point2(25, 20));
    EXPECT_EQ(window.selection.Count(), 4) << "a crossing band";

    // The handle squares: grey fill inside a white frame at each scale handle.
    auto handleAt = [&](const QImage& image, const Point2& p) {
        const QPoint w = view.MapFromScene(p).toPoint();
        const QColor c = image.pixelColor(w);
        return c.red() < 200 && c.red() == c.green() && c.green() == c.blue();
    };
    Select({ rect, ellipse });
    tool.DocumentChanged();
    int greyHandles = 0;
    for (const HandleMarker& h : tool.Handles())
        greyHandles += (h.kind == HandleMarker::Scale || h.kind == HandleMarker::Move)
            && handleAt(handles, h.position);
    EXPECT_EQ(greyHandles, 9);
    // The crossing band is green.
    const QColor inside = band.pixelColor(view.MapFromScene(Point2(80, 50)).toPoint());
    EXPECT_GT(inside.green(), inside.red());

    SavePage({ &handles, &band }, QStringLiteral("tool-view-handles-band.png"));
}

// The overlays of the creating tools: a triangle being dragged, a bar code
// box and the caret in a text.
TEST_F(ToolViewScreenshot, CreationOverlays)
{
    view.size = QSize(480, 360);
    view.scale = 3;
    view.centre = Point2(80, 60);
    theApp.currentLayerIndex = 2;

    PolygonTool triangle(&view, 3);
    triangle.MousePress(Point2(20, 20));
    triangle.MouseMove(Point2(40, 40));
    triangle.MouseMove(Point2(60, 70));
    const QImage preview = view.Render(&triangle, &project);
    triangle.MouseRelease(Point2(60, 70));
    Select({});

    BarCodeTool code(&view);
    code.MousePress(Point2(90, 30));
    code.MouseMove(Point2(100, 40));
    code.MouseMove(Point2(120, 45));
    const QImage box = view.Render(&code, &project);
    code.MouseRelease(Point2(120, 45));

    const int font = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(font);
    ASSERT_FALSE(families.isEmpty());
    auto* text = new TextShape;
    text->font.name = families.first();
    text->font.font = QFont(families.first());
    text->Height = 12;
    text->SetText(QStringLiteral("Quenmark"));
    text->Transform = Matrix2(Point2(70, 80));
    Add(text, 7);
    text->SetFlag(Shape::OutlineDirty, true);
    TextTool typing(&view);
    Point2 base, top;
    text->CaretLine(3, base, top);
    typing.MousePress(Point2::Lerp(base, top, 0.5f));
    typing.MouseRelease(Point2::Lerp(base, top, 0.5f));
    ASSERT_EQ(typing.Caret(), 3);
    const QImage caret = view.Render(&typing, &project);

    SavePage({ &preview, &box, &caret }, QStringLiteral("tool-view-creation-overlays.png"));
    typing.Cancel();
}

// The node tool over a path and a rectangle: smooth and corner nodes,
// control arms, the selected nodes in red with the handles around them, and
// the tool's toolbar beside it.
TEST_F(ToolViewScreenshot, NodeOverlayWithHandles)
{
    view.size = QSize(480, 360);
    view.scale = 3;
    view.centre = Point2(80, 60);
    prefs.NodeCursorSize = 2;
    auto* path = new PathShape;
    path->AddVert(Vert(Point2(20, 30), Point2(30, 50), Point2(20, 30), 1));
    path->AddVert(Vert(Point2(60, 70), Point2(75, 70), Point2(45, 70), 1));
    path->AddVert(Point2(100, 40));
    path->AddVert(Point2(130, 80));
    path->AddPrim(Prim::Bezier, 0, 1);
    path->AddPrim(Prim::Bezier, 1, 2);
    path->AddPrim(Prim::Line, 2, 3);
    Add(path, 4);
    RectShape* rect = AddRect(110, 95, 40, 16, 9);
    Select({ path, rect });

    NodeEditTool tool(&view);
    // A band around the middle nodes selects them; their handles show.
    tool.MousePress(Point2(50, 30));
    tool.MouseMove(Point2(80, 50));
    tool.MouseMove(Point2(110, 80));
    const QImage band = view.Render(&tool, &project);
    tool.MouseRelease(Point2(110, 80));
    ASSERT_EQ(window.selection.nodeSelections.size(), 2);
    const QImage handles = view.Render(&tool, &project);
    EXPECT_FALSE(tool.Handles().isEmpty());

    // The page the picture is taken of owns the bar.
    auto* bar = new QToolBar;
    bar->setOrientation(Qt::Vertical);
    bar->setIconSize(QSize(32, 32));
    for (int i : { 0, 1, 2, 3, 4, 5, 8, 6, 7, 9 })
        bar->addAction(tool.Action(i));
    SavePage({ &band, &handles }, QStringLiteral("tool-view-node-overlay.png"), bar);
}

} // namespace
