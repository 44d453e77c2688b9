// The fillet tool's preview on a rectangle corner while the rectangle's
// tabs are shown. Run with QM_SCREENSHOT_DIR set (under a real X server) to
// save the picture.
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "editor/ToolMode.h"
#include "editor/shapetools/FilletTool.h"

#include <QDir>

namespace {

using CncToolsScreenshot = EditWindowFixture;

TEST_F(CncToolsScreenshot, FilletPreviewWithTabMarkers)
{
    edit->toolFactory = &CreateToolForMode;
    edit->resize(720, 440);
    theApp.workArea.viewSize = { 300, 180 };
    theApp.workArea.stockSize = { 300, 180 };
    edit->ZoomToFit();
    // The fillet radius, which the search for the arc below uses again as 12.
    window.toolOption = 12;
    // Centred on (150, 90) and 160 by 100 in size, so its far corner is (230, 140), where the
    // pointer goes. The last argument is the layer whose colour is looked up below.
    RectShape* rect = AddRect(150, 90, 160, 100, 3);
    // Tab positions are relative to the rectangle's centre, with edges at ±80 and ±50: one tab
    // lies on each of three sides.
    rect->SetTabs({ Point2(0, -50), Point2(-80, 0), Point2(80, 20) }, true);
    Select({ rect });
    edit->SetTabWizardOpen(true);
    SetMode(ToolMode_Fillet);
    QTest::mouseMove(edit.get(), edit->MapFromScene(Point2(10, 10)).toPoint());
    QTest::mouseMove(edit.get(), edit->MapFromScene(Point2(230, 140)).toPoint());
    auto* tool = dynamic_cast<FilletTool*>(edit->Tool());
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->VertexPreview());
    edit->NotifyDocumentChanged();

    const QImage picture = edit->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The arc's middle, 12 from the rounded corner's centre towards the corner.
    const Point2 centre = tool->PreviewCentre();
    // The corner lies along (1, 1) from the centre. With the centre at (218, 128), the arc's
    // middle is at about (226.5, 136.5).
    const Point2 mid = centre + Point2(1, 1).Normalized() * 12;
    const QColor layer = layers[3].colour;
    bool found = false;
    const QPoint at = edit->MapFromScene(mid).toPoint();
    // Rounding to pixels and smoothing shift and blend a thin line, so a 5 by 5 patch is searched
    // with a tolerance of 40 per channel.
    for (int dx = -2; dx <= 2 && !found; ++dx) {
        for (int dy = -2; dy <= 2 && !found; ++dy) {
            const QColor c = picture.pixelColor(at + QPoint(dx, dy));
            found = std::abs(c.red() - layer.red()) < 40 && std::abs(c.green() - layer.green()) < 40
                && std::abs(c.blue() - layer.blue()) < 40;
        }
    }
    EXPECT_TRUE(found) << "the preview arc in the layer's colour";

    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QStringLiteral("fillet-preview-tabs.png"));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
}

} // namespace
