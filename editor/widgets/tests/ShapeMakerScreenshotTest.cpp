// The shape maker over two overlapping squares in the design view: the face
// under the pointer is tinted, the others are not. Run with QM_SCREENSHOT_DIR
// set (under a real X server) to save the picture.
#include "editor/widgets/tests/EditWindowTestSupport.h"
#include "editor/widgets/tests/ViewInput.h"

#include "editor/ToolMode.h"

#include <QDir>

namespace {

using ShapeMakerScreenshot = EditWindowFixture;

TEST_F(ShapeMakerScreenshot, TheHoveredFaceOfTwoOverlappingSquares)
{
    edit->toolFactory = &CreateToolForMode;
    edit->resize(720, 440);
    theApp.workArea.viewSize = { 300, 180 };
    theApp.workArea.stockSize = { 300, 180 };
    edit->ZoomToFit();
    PathShape* left = AddPolyline({ { 60, 40 }, { 160, 40 }, { 160, 140 }, { 60, 140 } }, true, 1);
    PathShape* right = AddPolyline({ { 120, 20 }, { 240, 20 }, { 240, 120 }, { 120, 120 } }, true, 5);
    Select({ left, right });
    SetMode(ToolMode_ShapeMaker);
    ASSERT_NE(edit->Tool(), nullptr);
    // Rest on the overlap, with events sent straight to the view (a real
    // window system would move its own pointer asynchronously).
    ViewInput input(edit.get());
    input.Move(Point2(100, 100));
    input.Move(Point2(140, 80));
    edit->NotifyDocumentChanged();

    const QImage picture = edit->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const auto bluish = [&](const Point2& p) {
        const QColor c = picture.pixelColor(edit->MapFromScene(p).toPoint());
        return c.blue() > c.red() + 20;
    };
    EXPECT_TRUE(bluish(Point2(140, 80))) << "the overlap is tinted";
    EXPECT_FALSE(bluish(Point2(80, 60))) << "the left square's own part is not";
    EXPECT_FALSE(bluish(Point2(200, 60))) << "nor the right square's";

    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QStringLiteral("shape-maker-overlap.png"));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
}

} // namespace
