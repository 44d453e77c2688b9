/*
 * Checks the pictures, sizes and hot spots of the tool cursors and which cursor each kind of
 * handle gets. Picture cursors are shared between tools: a test changes a preference, makes a new
 * tool and reads the cursor that tool gave the view. Cursors for handles are asked for directly,
 * without a tool. Since the cursors outlive a single tool, a test that changes the pixel ratio
 * resets them before and after.
 */
#include "editor/tests/ToolTestSupport.h"

#include "core/CursorTables.h"
#include "editor/SelectionTool.h"
#include "editor/ToolCursors.h"

#include <QPixmap>

namespace {

// The smallest concrete tool: it ignores all input, so the cursor in the view comes from the
// test's own SetCursor call.
class CursorTool : public UITool
{
public:
    using UITool::UITool;
    void MousePress(const Point2&) override { }
    void ModifiersChanged() override { }
    void MouseMove(const Point2&) override { }
    void MouseRelease(const Point2&) override { }
    void Paint(QPainter*, const QTransform&) override { }
    const char* ToolName() const override { return "Cursor"; }
};

class ToolCursors : public ToolFixture
{
protected:
    // The point cursor (a 32-pixel picture, hot spot 16, 16) as the next
    // tool shows it.
    QCursor PointCursorOfNewTool()
    {
        // Preferences must be set before this call, as the tool is made here. The cursor returned
        // is a copy of the one the view recorded, so it stays valid after the tool is gone.
        CursorTool tool(&view);
        tool.SetCursor(0);
        return view.cursor;
    }
};

TEST_F(ToolCursors, CursorSizeChangeRebuildsThePictureCursors)
{
    prefs.NodeCursorSize = 2;
    const QCursor normal = PointCursorOfNewTool();
    EXPECT_EQ(normal.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(normal.hotSpot(), QPoint(16, 16));

    prefs.NodeCursorSize = 3;
    const QCursor large = PointCursorOfNewTool();
    EXPECT_EQ(large.pixmap().size(), QSize(40, 40)) << "1.25 times the picture";
    // The hot spot is scaled with the picture, 16 x 1.25 = 20, so it stays on the same detail of
    // the drawing.
    EXPECT_EQ(large.hotSpot(), QPoint(20, 20));

    prefs.NodeCursorSize = 0;
    const QCursor small = PointCursorOfNewTool();
    EXPECT_EQ(small.pixmap().size(), QSize(21, 21)) << "0.66 times, truncated";
    // 16 x 0.66 = 10.56 is truncated to 10, just as 32 x 0.66 = 21.12 gives 21.
    EXPECT_EQ(small.hotSpot(), QPoint(10, 10));

    // A tool made with the same size keeps the cursors.
    const qint64 key = small.pixmap().cacheKey();
    // A rebuilt pixmap would get a new cache key even if its pixels were the same, so equal keys
    // show that the picture was reused.
    EXPECT_EQ(PointCursorOfNewTool().pixmap().cacheKey(), key);
}

TEST_F(ToolCursors, PixelRatioTwoDoublesTheDevicePixels)
{
    prefs.NodeCursorSize = 2;
    window.pixelRatio = 2.0;
    // The cursor size stays the same in this test, so the reset is what makes sure the next tool
    // gets cursors built for the new ratio.
    ResetToolCursors();
    const QCursor cursor = PointCursorOfNewTool();
    EXPECT_EQ(cursor.pixmap().size(), QSize(64, 64)) << "device pixels";
    EXPECT_DOUBLE_EQ(cursor.pixmap().devicePixelRatio(), 2.0);
    EXPECT_EQ(cursor.hotSpot(), QPoint(16, 16)) << "logical pixels";
    // Keeps the double-sized pictures from reaching the tests that run afterwards in the same
    // process.
    ResetToolCursors();
}

TEST_F(ToolCursors, DarkBackgroundShowsTheInvertedPictures)
{
    prefs.NodeCursorSize = 2;
    CursorTool tool(&view);
    tool.SetCursor(0);
    const QImage normal = view.cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    prefs.DarkBackground = true;
    // The same tool sets the same id again: the background preference takes effect at SetCursor
    // and needs no new tool.
    tool.SetCursor(0);
    const QImage dark = view.cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(normal.size(), dark.size());
    bool sawInk = false;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x) {
            const QColor a = normal.pixelColor(x, y), b = dark.pixelColor(x, y);
            EXPECT_EQ(a.alpha(), b.alpha());
            // Colours are compared just where the pixel is opaque, because stored colours of
            // partly transparent pixels can be rounded by alpha premultiplication. The alpha
            // itself must match everywhere.
            if (a.alpha() < 255) continue;
            sawInk = true;
            // Inversion means that the two values add up to 255: black 0 becomes 255 and a grey
            // 100 becomes 155.
            EXPECT_EQ(a.red() + b.red(), 255);
        }
    // Without this check a fully transparent picture would pass, as the loop would have compared
    // no colours.
    EXPECT_TRUE(sawInk);
}

TEST_F(ToolCursors, HandleCursors)
{
    prefs.NodeCursorSize = 2;
    // Returns whether HandleCursor chose a cursor and passes its shape out through the reference.
    // The cursor starts as Qt's default arrow.
    auto cursorFor = [](int kind, int corner, Qt::CursorShape& shape) {
        QCursor c;
        const bool set = HandleCursor({ Point2(), kind, corner }, 1.0, c);
        shape = c.shape();
        return set;
    };
    // For scale handles the corner is a sum of side bits: 1 right, 2 left, 4 bottom, 8 top. So 5
    // is the lower right and 10 the upper left, which share one diagonal, while 6 and 9 share the
    // other. The sum 7 names no side or corner and gives an arrow. A shear handle's cursor points
    // along its side: 2 slides vertically, 4 horizontally.
    const struct
    {
        int kind, corner;
        bool set;
        Qt::CursorShape shape;
    } cases[] = {
        { HandleMarker::Move, 0, true, Qt::SizeAllCursor },
        { HandleMarker::Scale, 1, true, Qt::SizeHorCursor },
        { HandleMarker::Scale, 2, true, Qt::SizeHorCursor },
        { HandleMarker::Scale, 4, true, Qt::SizeVerCursor },
        { HandleMarker::Scale, 8, true, Qt::SizeVerCursor },
        { HandleMarker::Scale, 5, true, Qt::SizeFDiagCursor },
        { HandleMarker::Scale, 10, true, Qt::SizeFDiagCursor },
        { HandleMarker::Scale, 6, true, Qt::SizeBDiagCursor },
        { HandleMarker::Scale, 9, true, Qt::SizeBDiagCursor },
        { HandleMarker::Scale, 7, true, Qt::ArrowCursor },
        { HandleMarker::Rotate, 5, true, Qt::BitmapCursor },
        { HandleMarker::Rotate, 3, false, Qt::ArrowCursor },
        { HandleMarker::Shear, 2, true, Qt::SizeVerCursor },
        { HandleMarker::Shear, 4, true, Qt::SizeHorCursor },
        { HandleMarker::Shear, 1, false, Qt::ArrowCursor },
        { HandleMarker::TextBend, 0, true, Qt::BitmapCursor },
        { HandleMarker::CornerRadius, 0, true, Qt::BitmapCursor },
        { HandleMarker::PolygonSides, 0, true, Qt::BitmapCursor },
        { HandleMarker::Marker, 0, false, Qt::ArrowCursor },
    };
    for (const auto& c : cases) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        EXPECT_EQ(cursorFor(c.kind, c.corner, shape), c.set) << c.kind << " " << c.corner;
        // The shape matters just when a cursor was chosen; for the other rows the false result is
        // the whole expectation.
        if (c.set) {
            EXPECT_EQ(shape, c.shape) << c.kind << " " << c.corner;
        }
    }

    // One mirrored axis swaps the diagonals; two mirror flags cancel.
    Qt::CursorShape shape;
    prefs.mirrorX = true;
    cursorFor(HandleMarker::Scale, 5, shape);
    EXPECT_EQ(shape, Qt::SizeBDiagCursor);
    cursorFor(HandleMarker::Scale, 9, shape);
    EXPECT_EQ(shape, Qt::SizeFDiagCursor);
    // mirrorX is still set, so both flags hold from here on and corner 5 gets its unmirrored
    // diagonal back.
    prefs.mirrorY = true;
    cursorFor(HandleMarker::Scale, 5, shape);
    EXPECT_EQ(shape, Qt::SizeFDiagCursor);
}

TEST_F(ToolCursors, RotateCursorsMirrorThePictureForTheirCorner)
{
    prefs.NodeCursorSize = 2;
    const QImage lowerLeft = RotateCursorFor(9, 1.0).pixmap().toImage();
    ASSERT_EQ(lowerLeft.size(), QSize(48, 48));
    EXPECT_EQ(RotateCursorFor(9, 1.0).hotSpot(), QPoint(24, 24));
    // The picture of the lower left corner, 9, is the base. The other corners are mirrored copies:
    // 10 left to right, 5 top to bottom and 6 both ways.
    EXPECT_EQ(RotateCursorFor(10, 1.0).pixmap().toImage(), lowerLeft.mirrored(true, false));
    EXPECT_EQ(RotateCursorFor(5, 1.0).pixmap().toImage(), lowerLeft.mirrored(false, true));
    EXPECT_EQ(RotateCursorFor(6, 1.0).pixmap().toImage(), lowerLeft.mirrored(true, true));
    // A code that is not one of the four corners gets the same picture as 6.
    EXPECT_EQ(RotateCursorFor(3, 1.0).pixmap().toImage(), lowerLeft.mirrored(true, true)) << "upper right";

    // A new cursor size is noticed by the rotate cursors themselves.
    prefs.NodeCursorSize = 3;
    // 48 x 1.25 = 60. No tool is made between the preference change and this call, so the function
    // itself has to compare the sizes.
    EXPECT_EQ(RotateCursorFor(9, 1.0).pixmap().size(), QSize(60, 60));
}

} // namespace
