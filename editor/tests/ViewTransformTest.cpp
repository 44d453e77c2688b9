/*
 * Checks the mapping between scene millimetres, with y up, and widget pixels, with y down, using
 * plain numbers and no widget. Each test starts from the same fitted view, changes it through one
 * or more calls and reads back the zoom, the centre or mapped points. Refused calls and limits are
 * checked for what they leave alone as well as for what they return. Writing the zoom field
 * directly needs an Update before anything is mapped.
 */
#include "editor/ViewTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 200 x 100 mm work area in a 400 x 200 pixel widget: zoom 1 is 2 px/mm.
ViewTransform Fitted(float zoom = 1.0f)
{
    ViewTransform v;
    v.SetExtent(0, 0, 200, 100);
    v.SetWidgetSize(400, 200);
    v.CentreOnSize();
    v.zoom = zoom;
    // The zoom was written straight into the field, so the matrix and the two scale factors must
    // be worked out again.
    v.Update();
    return v;
}

TEST(ViewTransform, MapsMillimetresUpToPixelsDown)
{
    const ViewTransform v = Fitted();
    EXPECT_FLOAT_EQ(v.pixelsPerMillimetre, 2.0f);
    EXPECT_FLOAT_EQ(v.millimetresPerPixel, 0.5f);
    const QPointF origin = v.MapFromScene(Point2(0, 0));
    EXPECT_DOUBLE_EQ(origin.x(), 0);
    // The scene origin is the bottom left corner, which is pixel row 200; the top right pixel
    // (400, 0) maps back to (200, 100).
    EXPECT_DOUBLE_EQ(origin.y(), 200);
    const Point2 back = v.MapToScene(400, 0);
    EXPECT_FLOAT_EQ(back.x, 200);
    EXPECT_FLOAT_EQ(back.y, 100);
}

TEST(ViewTransform, ZoomStaysWithinItsLimits)
{
    // 4000 by 1.5 would be 6000 and 0.002 by 0.1 would be 0.0002; both stop at a limit.
    struct Case
    {
        const char* label;
        float start;
        float factor;
        float zoom;
    } cases[] = {
        { "4000 by 1.5", 4000, 1.5f, 5000 },
        { "0.002 by 0.1", 0.002f, 0.1f, 0.001f },
        { "1 by 1.25", 1, 1.25f, 1.25f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ViewTransform v = Fitted(c.start);
        v.Zoom(c.factor);
        EXPECT_FLOAT_EQ(v.zoom, c.zoom);
    }
}

TEST(ViewTransform, ZoomAtPointKeepsThePointUnlessAtTheLimit)
{
    ViewTransform v = Fitted();
    const QPointF pointer(300, 50);
    // The pointer is 100 pixels right of and 50 above the middle, so at 2 px/mm it lies over (150,
    // 75).
    const Point2 before = v.MapToScene(300, 50);
    ASSERT_TRUE(v.ZoomAtPoint(pointer, 1.1764705f));
    const Point2 after = v.MapToScene(300, 50);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);

    // Out at the smallest zoom: nothing changes, not even the centre.
    ViewTransform least = Fitted(0.001f);
    EXPECT_FALSE(least.ZoomAtPoint(pointer, 0.85f));
    EXPECT_FLOAT_EQ(least.zoom, 0.001f);
    EXPECT_FLOAT_EQ(least.centreX, 100);
    EXPECT_FLOAT_EQ(least.centreY, 50);

    // 4000 by 1.5 clamps to 5000; the centre moves as for 1.5.
    ViewTransform most = Fitted(4000);
    most.ZoomAtPoint(pointer, 1.5f);
    EXPECT_FLOAT_EQ(most.zoom, 5000);
    // The expected centre uses the full factor. In x the pointer is 0.0125 from the centre, which
    // moves by a third of that, about 0.0042. The 1.25 really applied would give 0.0025, well
    // outside the tolerance.
    const float k = 1.0f / 1.5f;
    const Point2 p(100 + 100 / (2 * 4000.0f), 50 + 50 / (2 * 4000.0f));
    EXPECT_NEAR(most.centreX, 100 - (p.x - 100) * k + (p.x - 100), 1e-4);
    EXPECT_NEAR(most.centreY, 50 - (p.y - 50) * k + (p.y - 50), 1e-4);
}

TEST(ViewTransform, ZoomToRectAndFit)
{
    ViewTransform v = Fitted();
    // An empty rectangle has no size to fit, so the zoom goes to its maximum, centred on the
    // point.
    v.ZoomToRect(Point2(30, 40), Point2(30, 40));
    EXPECT_FLOAT_EQ(v.zoom, 5000);
    EXPECT_FLOAT_EQ(v.centreX, 30);
    EXPECT_FLOAT_EQ(v.centreY, 40);

    v.ZoomToRect(Point2(0, 0), Point2(100, 25));
    // The width allows a zoom of 200 / 100 = 2 and the height 100 / 25 = 4. The smaller one wins,
    // less a margin of 4 percent.
    EXPECT_FLOAT_EQ(v.zoom, 2 * 0.96f);
    EXPECT_FLOAT_EQ(v.centreX, 50);

    v.SetExtent(-20, -10, 200, 100); // the area spans -20 .. 180
    v.ZoomToFit();
    EXPECT_FLOAT_EQ(v.zoom, 0.96f);
    EXPECT_FLOAT_EQ(v.centreX, 120);
    EXPECT_FLOAT_EQ(v.centreY, 60);
}

TEST(ViewTransform, ViewRectanglesRoundTripAndRefuseBadInput)
{
    ViewTransform v = Fitted();
    // The rectangle is 2:1 like the widget, so it can come back with both its width and its height
    // unchanged.
    ASSERT_TRUE(v.SetViewRect(10, 20, 50, 25));
    const Rect2 r = v.GetViewRect();
    EXPECT_NEAR(r.x, 10, 1e-3);
    EXPECT_NEAR(r.y, 20, 1e-3);
    EXPECT_NEAR(r.width, 50, 1e-3);
    EXPECT_NEAR(r.height, 25, 1e-3);

    const float zoom = v.zoom;
    EXPECT_FALSE(v.SetViewRect(NAN, 0, 10, 10));
    EXPECT_FALSE(v.SetViewRect(0, 0, INFINITY, 10));
    EXPECT_FALSE(v.SetViewRect(0, 0, 0, 10));
    EXPECT_FLOAT_EQ(v.zoom, zoom);

    // Without a width there is no scale, so setting is refused and reading gives a rectangle of
    // zeros.
    v.SetWidgetSize(0, 200);
    EXPECT_FALSE(v.SetViewRect(0, 0, 10, 10));
    const Rect2 empty = v.GetViewRect();
    EXPECT_EQ(empty.x, 0);
    EXPECT_EQ(empty.y, 0);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
}

TEST(ViewTransform, PanningMovesTheContentByThePixels)
{
    ViewTransform v = Fitted();
    const QPointF before = v.MapFromScene(Point2(50, 50));
    // 30 pixels right are 15 mm, so the centre goes from 100 to 85; 10 pixels up take it from 50
    // to 45.
    v.PanByPixels(30, -10);
    const QPointF after = v.MapFromScene(Point2(50, 50));
    EXPECT_NEAR(after.x() - before.x(), 30, 1e-6);
    EXPECT_NEAR(after.y() - before.y(), -10, 1e-6);
    EXPECT_FLOAT_EQ(v.centreX, 85);
    EXPECT_FLOAT_EQ(v.centreY, 45);
    // The moved transform is the one the centre gives.
    const QTransform moved = v.sceneToWidget;
    v.Update();
    EXPECT_NEAR(v.sceneToWidget.dx(), moved.dx(), 1e-4);
    EXPECT_NEAR(v.sceneToWidget.dy(), moved.dy(), 1e-4);
}

} // namespace
