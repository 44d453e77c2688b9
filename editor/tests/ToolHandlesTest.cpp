/*
 * Checks the handles around a selection box from layout to hit test to painting.
 * BuildHandleMarkers turns the box and a set of flags into a list of markers, whose distances from
 * the box are fixed in screen pixels and converted with the pixel size. HitTestHandles returns an
 * index into such a list, and PaintHandleMarkers draws it. The order of the list therefore
 * matters, and the tests check positions in it. Lists are cleared before they are built again.
 */
#include "editor/ToolHandles.h"
#include "core/CursorTables.h"
#include "editor/ToolCursors.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 4 pixels per millimetre: 10 pixels are 2.5 mm, 18 pixels 4.5 mm.
constexpr float Px = 0.25f;
// With y pointing up, the lower left corner is the origin and the centre is (10, 5). Negative
// coordinates lie to the left of the box or below it.
const Rect2 Box = Rect2::FromCoords(0, 0, 20, 10);

// Positions are compared with a small tolerance because they come from float arithmetic. The kind
// and corner in the message tell which handle failed.
void ExpectHandle(const HandleMarker& h, float x, float y, int kind, int corner)
{
    EXPECT_NEAR(h.position.x, x, 1e-5f) << kind << "/" << corner;
    EXPECT_NEAR(h.position.y, y, 1e-5f) << kind << "/" << corner;
    EXPECT_EQ(h.kind, kind);
    EXPECT_EQ(h.corner, corner);
}

TEST(BuildHandleMarkers, CentreAndScaleHandles)
{
    HandleList out;
    BuildHandleMarkers(Box, HandleFlagCentre | HandleFlagScale, Px, false, false, out);
    ASSERT_EQ(out.size(), 9);
    // Handles come in rows from the lowest y upwards, each from left to right, which puts the move
    // handle at index 4. They sit 10 pixels outside the box, so the right column is at 20 + 2.5 =
    // 22.5. The corner adds the sides that move: left 2 plus bottom 4 gives 6.
    ExpectHandle(out[0], -2.5f, -2.5f, HandleMarker::Scale, 6);
    ExpectHandle(out[1], 10, -2.5f, HandleMarker::Scale, 4);
    ExpectHandle(out[2], 22.5f, -2.5f, HandleMarker::Scale, 5);
    ExpectHandle(out[3], -2.5f, 5, HandleMarker::Scale, 2);
    ExpectHandle(out[4], 10, 5, HandleMarker::Move, 0);
    ExpectHandle(out[5], 22.5f, 5, HandleMarker::Scale, 1);
    ExpectHandle(out[6], -2.5f, 12.5f, HandleMarker::Scale, 10);
    ExpectHandle(out[7], 10, 12.5f, HandleMarker::Scale, 8);
    ExpectHandle(out[8], 22.5f, 12.5f, HandleMarker::Scale, 9);
}

TEST(BuildHandleMarkers, RotateHandlesCarryTheScreenCorner)
{
    HandleList out;
    BuildHandleMarkers(Box, HandleFlagRotate, Px, false, false, out);
    ASSERT_EQ(out.size(), 4);
    // Rotate handles number their corners differently from scale handles: the lower left is 9 here
    // but 6 for scaling. They stand 18 pixels out, so the right pair is at 20 + 4.5 = 24.5.
    ExpectHandle(out[0], -4.5f, -4.5f, HandleMarker::Rotate, 9); // lower left
    ExpectHandle(out[1], 24.5f, -4.5f, HandleMarker::Rotate, 10);
    ExpectHandle(out[2], -4.5f, 14.5f, HandleMarker::Rotate, 5);
    ExpectHandle(out[3], 24.5f, 14.5f, HandleMarker::Rotate, 6);

    // Mirrored on screen the scene's right is the screen's left.
    out.clear();
    BuildHandleMarkers(Box, HandleFlagRotate, Px, true, false, out);
    // The first marker is still the scene's lower left, but on a mirrored screen it appears at the
    // lower right, so its code changes from 9 to 10.
    EXPECT_EQ(out[0].corner, 10);
    EXPECT_EQ(out[3].corner, 5);
    out.clear();
    BuildHandleMarkers(Box, HandleFlagRotate, Px, true, true, out);
    // With both axes mirrored the scene's lower left appears at the screen's upper right, which is
    // 6.
    EXPECT_EQ(out[0].corner, 6);
}

TEST(BuildHandleMarkers, ShearHandlesSitWhereTheMirrorFlagsPutTheScreensRightAndTop)
{
    HandleList out;
    BuildHandleMarkers(Box, HandleFlagShear, Px, false, false, out);
    ASSERT_EQ(out.size(), 2);
    // The handle sits three quarters of the way up the side plus 5 pixels, 7.5 + 1.25 = 8.75, so
    // it stays clear of the scale handle at the middle of that side.
    ExpectHandle(out[0], 22.5f, 7.5f + 1.25f, HandleMarker::Shear, 2);
    ExpectHandle(out[1], 15.0f + 1.25f, 12.5f, HandleMarker::Shear, 4);

    out.clear();
    BuildHandleMarkers(Box, HandleFlagShear, Px, true, true, out);
    ASSERT_EQ(out.size(), 2);
    // Mirroring moves the handles to the opposite sides and ends of the box, while their corner
    // codes stay 2 and 4, because those name the side as seen on screen.
    ExpectHandle(out[0], -2.5f, 2.5f - 1.25f, HandleMarker::Shear, 2);
    ExpectHandle(out[1], 5.0f - 1.25f, -2.5f, HandleMarker::Shear, 4);
}

TEST(BuildHandleMarkers, DegenerateSidesHaveNoHandles)
{
    // A horizontal line: nothing that moves a y side, no x shear.
    HandleList out;
    BuildHandleMarkers(Rect2::FromCoords(0, 5, 20, 5), HandleFlagScale | HandleFlagShear | HandleFlagCentre,
        Px, false, false, out);
    // With no height the list keeps its usual order: left, move, right, then the one shear handle.
    // That handle is 5 pixels above the line, at 5 + 1.25 = 6.25.
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[0].corner, 2);
    EXPECT_EQ(out[1].kind, HandleMarker::Move);
    EXPECT_EQ(out[2].corner, 1);
    ExpectHandle(out[3], 22.5f, 6.25f, HandleMarker::Shear, 2);

    out.clear();
    BuildHandleMarkers(Rect2::FromCoords(3, 0, 3, 10), HandleFlagScale, Px, false, false, out);
    ASSERT_EQ(out.size(), 2);
    // A box without width keeps just the bottom and top handles, 4 and 8.
    EXPECT_EQ(out[0].corner, 4);
    EXPECT_EQ(out[1].corner, 8);

    out.clear();
    // The model flag on its own adds no markers to this list.
    BuildHandleMarkers(Box, HandleFlagModel, Px, false, false, out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(HitTestHandles, NearestWithinEightPixels)
{
    HandleList handles;
    handles.append({ Point2(0, 0), HandleMarker::Scale, 6 });
    handles.append({ Point2(3, 0), HandleMarker::Scale, 4 });
    handles.append({ Point2(1.5f, 0), HandleMarker::Move, 0 });
    // The point is about 0.54 mm from the handle at (3, 0) and about 1.02 mm from the one at (1.5,
    // 0), so index 1 wins although both are in reach.
    EXPECT_EQ(HitTestHandles(handles, Point2(2.5f, 0.2f), Px), 1);
    EXPECT_EQ(HitTestHandles(handles, Point2(1.6f, 0), Px), 2);
    EXPECT_EQ(HitTestHandles(handles, Point2(0, 1.99f), Px), 0) << "7.96 pixels";
    EXPECT_EQ(HitTestHandles(handles, Point2(0, -2.0f), Px), -1) << "8 pixels is too far";
    // Handles 0 and 2 are both 0.75 mm away. A later handle has to be strictly nearer to replace
    // an earlier one, so list order decides.
    EXPECT_EQ(HitTestHandles(handles, Point2(0.75f, 0), Px), 0) << "a tie goes to the earlier handle";
    EXPECT_EQ(HitTestHandles({}, Point2(), Px), -1);
}

TEST(PaintHandleMarkers, RotateHandlesUseThePictureOfTheirCorner)
{
    // The pictures must be built before RotationHandles is read.
    BuildRotateHandlePictures(1.0);
    ASSERT_FALSE(RotationHandles()[0].isNull());
    EXPECT_EQ(RotationHandles()[0].size(), QSize(32, 32));
    EXPECT_EQ(RotationHandles()[1], RotationHandles()[0].mirrored(true, false));

    // Each picture is placed by its corner: the lower-left one with the
    // handle 8 pixels from its left and 24 from its top, the upper-right one
    // 24 from its left and 8 from its top; both at half opacity.
    const struct
    {
        int corner, index;
        QPointF topLeft;
    } cases[] = { { 9, 0, { 92, 76 } }, { 10, 1, { 76, 76 } }, { 5, 2, { 92, 92 } }, { 6, 3, { 76, 92 } } };
    for (const auto& c : cases) {
        QImage painted(200, 200, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        QImage expected = painted;
        QPainter p(&painted);
        HandleList handles;
        handles.append({ Point2(100, 100), HandleMarker::Rotate, c.corner });
        // The identity transform makes scene coordinates equal to pixels, so the expected image
        // can be drawn at the offsets from the table.
        PaintHandleMarkers(&p, QTransform(), handles);
        p.end();
        QPainter q(&expected);
        q.setOpacity(0.5);
        q.drawImage(QRectF(c.topLeft, QSizeF(32, 32)), RotationHandles()[c.index]);
        q.end();
        EXPECT_EQ(painted, expected) << c.corner;
    }
}

} // namespace
