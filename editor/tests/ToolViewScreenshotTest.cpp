// The test view with a selection's handles and with a rubber band being
// dragged. Run with QM_SCREENSHOT_DIR set (under a real X server) to save the
// picture for a look by eye.
#include "editor/tests/ToolTestSupport.h"

#include "editor/SelectionTool.h"
#include "editor/shapetools/BarCodeTool.h"
#include "editor/shapetools/PolygonTool.h"
#include "editor/shapetools/TextTool.h"
#include "shapes/text/TextShape.h"

#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include <memory>

namespace {

using ToolViewScreenshot = ToolFixture;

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

    QWidget page;
    auto* layout = new QHBoxLayout(&page);
    for (const QImage* image : { &handles, &band }) {
        auto* label = new QLabel(&page);
        label->setPixmap(QPixmap::fromImage(*image));
        layout->addWidget(label);
    }
    page.adjustSize();
    const QImage picture = page.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QStringLiteral("tool-view-handles-band.png"));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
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

    QWidget page;
    auto* layout = new QHBoxLayout(&page);
    for (const QImage* image : { &preview, &box, &caret }) {
        auto* label = new QLabel(&page);
        label->setPixmap(QPixmap::fromImage(*image));
        layout->addWidget(label);
    }
    page.adjustSize();
    const QImage picture = page.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QStringLiteral("tool-view-creation-overlays.png"));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
    typing.Cancel();
}

} // namespace
