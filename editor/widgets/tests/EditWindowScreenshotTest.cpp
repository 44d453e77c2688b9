// The design view with its grid, edge labels, shapes on several layers, a
// selected shape and the selection tool's handles. Run with
// QM_SCREENSHOT_DIR set (under a real X server) to save the picture.
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "editor/SelectionTool.h"

#include <QDir>

namespace {

using EditWindowScreenshot = EditWindowFixture;

TEST_F(EditWindowScreenshot, GridLabelsSelectionAndToolOverlay)
{
    edit->toolFactory = &CreateToolForMode;
    edit->resize(720, 440);
    theApp.workArea.viewSize = { 300, 180 };
    theApp.workArea.stockSize = { 300, 180 };
    prefs.ShowCenterCross = true;
    edit->ZoomToFit();
    SetMode(1);

    RectShape* rect = AddRect(80, 110, 70, 40, 1);
    rect->CornerRadius = 6;
    auto* ellipse = new EllipseShape;
    ellipse->Rx = 30;
    ellipse->Ry = 20;
    ellipse->Transform = Matrix2(Point2(200, 60));
    Add(ellipse, 5);
    auto* star = new PolygonShape;
    star->Rx = star->Ry = 22;
    star->Sides = 6;
    star->Transform = Matrix2(Point2(240, 135));
    Add(star, 9);
    AddPolyline({ { 30, 30 }, { 70, 55 }, { 110, 35 }, { 140, 60 } }, false, 13);
    Select({ rect });
    edit->NotifyDocumentChanged();
    edit->UpdateCursorReadout(Point2(150, 90));

    const QImage picture = edit->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The selection tool's scale handles around the rectangle: grey squares.
    auto* tool = dynamic_cast<SelectionTool*>(edit->Tool());
    ASSERT_NE(tool, nullptr);
    int grey = 0;
    for (const HandleMarker& h : tool->Handles()) {
        const QColor c = picture.pixelColor(edit->MapFromScene(h.position).toPoint());
        grey += c.red() < 200 && c.red() == c.green() && c.green() == c.blue();
    }
    EXPECT_GE(grey, 8);
    EXPECT_FALSE(host.readouts.isEmpty());

    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QStringLiteral("design-view.png"));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
}

} // namespace
