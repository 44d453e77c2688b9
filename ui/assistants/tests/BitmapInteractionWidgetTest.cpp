/*
 * Drives a bitmap view with hand-made wheel and mouse events and checks its zoom, centre, signals
 * and painted pixels; the geometry functions beneath it are checked with plain numbers. Tests
 * write the view's fields directly, which leaves the stored transforms behind, so UpdateTransform
 * has to follow a change of zoom, centre or extent before points are mapped. Events go through
 * sendEvent, which returns after they are handled, so results can be checked on the next line.
 * World coordinates have y up and screen coordinates have y down.
 */
#include "ui/assistants/BitmapInteractionWidget.h"

#include "AssistantTestSupport.h"
#include "ui/assistants/BitmapViewGeometry.h"

#include <QPainter>

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace BitmapView;

namespace {

// A 400 x 300 view of the unit square, bounds 0..10 in each direction.
class BitmapInteractionWidgetTest : public ::testing::Test
{
protected:
    // Zoom keeps its start value of 0.92 here. With a fit of 30 pixels per unit that makes 27.6,
    // so a test that needs a round scale sets the zoom itself.
    void SetUp() override
    {
        view.boundsExtent = QSizeF(10, 10);
        view.viewExtent = QSizeF(10, 10);
        view.centre = QPointF(5, 5);
        view.UpdateTransform();
    }
    // The default point lies away from the widget's middle (200, 150), so a zoom about the pointer
    // has to move the centre as well. At the middle the centre would stay put and a wrong fixed
    // point would go unseen.
    void Wheel(int angle, const QPointF& at = QPointF(100, 100))
    {
        QWheelEvent e(at, view.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &e);
    }
    void Mouse(QEvent::Type type, Qt::MouseButton button, const QPointF& at)
    {
        // Follows Qt's rules for mouse events: a release no longer lists its button among the held
        // ones, and a move has no button of its own but does list the held one.
        const Qt::MouseButtons held
            = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
            Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &e);
    }

    BitmapInteractionWidget view;
};

} // namespace

TEST(BitmapViewGeometry, TheTransformFitsTheExtentAndFlipsY)
{
    BitmapViewFrame frame;
    frame.widget = QSizeF(400, 300);
    frame.viewExtent = QSizeF(10, 10);
    frame.centre = QPointF(5, 5);
    frame.zoom = 1.0f;
    const BitmapViewTransform t = ComputeTransform(frame);
    EXPECT_FLOAT_EQ(t.pixelsPerUnit, 30.0f) << "the smaller of 400/10 and 300/10";
    // The centre lands in the middle of the widget. One unit is 30 pixels, so (6, 6) gives 200 +
    // 30 and 150 - 30.
    EXPECT_EQ(t.view.map(QPointF(5, 5)), QPointF(200, 150));
    EXPECT_EQ(t.view.map(QPointF(6, 6)), QPointF(230, 120)) << "world y up is screen y down";
    EXPECT_NEAR(t.unitsPerPixel, 1.0 / 30, 1e-6);
    EXPECT_EQ(t.inverse.map(QPointF(200, 150)), QPointF(5, 5));

    // Pixel snap: a 100-pixel picture shown at 0.95 pixel per pixel is
    // shown at exactly one; at 0.9 it is left alone.
    frame.viewExtent = QSizeF(100, 100);
    frame.widget = QSizeF(95, 95);
    frame.pixelSnap = true;
    frame.pixmapWidth = 100;
    const BitmapViewTransform snapped = ComputeTransform(frame);
    EXPECT_FLOAT_EQ(snapped.pixelsPerUnit, 1.0f);
    // The zoom returned is the one that yields the snapped scale, about 1.053, and no longer the
    // 1.0 that was put in.
    EXPECT_NEAR(snapped.zoom, 1.0 / 0.95, 1e-5);
    frame.widget = QSizeF(90, 90);
    EXPECT_FLOAT_EQ(ComputeTransform(frame).pixelsPerUnit, 0.9f);
}

TEST(BitmapViewGeometry, WheelStepsZoomFactorsAndBounds)
{
    const struct
    {
        QList<int> angles;
        QList<int> steps;
        // What is left after the row's last angle. A step is 40 angle units: 60 gives one step and
        // keeps 20, then 20 + 60 = 80 gives two. Rounding is toward zero, so -60 gives -1 and
        // keeps -20, not -2 with +20.
        int remainder;
    } rows[] = {
        { { 60, 60 }, { 1, 2 }, 0 },
        { { 120 }, { 3 }, 0 },
        { { -30, -30 }, { 0, -1 }, -20 },
        { { 39 }, { 0 }, 39 },
    };
    for (const auto& row : rows) {
        // TakeWheelSteps adds to this and leaves the rest in it, so it must live across the angles
        // of one row and start again at zero for the next.
        int remainder = 0;
        QList<int> steps;
        for (int angle : row.angles)
            steps << TakeWheelSteps(remainder, angle);
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(remainder, row.remainder);
    }
    EXPECT_NEAR(WheelZoomFactor(3), 1 / 0.85, 1e-9);
    // One step is the cube root of a notch, about 1.056, so three single steps multiply to the
    // same zoom as one notch of 120.
    EXPECT_NEAR(WheelZoomFactor(1), std::pow(1 / 0.85, 1.0 / 3), 1e-9);
    EXPECT_NEAR(WheelZoomFactor(-3), 0.85, 1e-9);
    // The distance from the fixed point to the centre is divided by the factor: 10 - (10 - 0) / 2
    // = 5.
    EXPECT_EQ(ZoomAboutPoint(QPointF(0, 0), QPointF(10, 10), 2.0), QPointF(5, 5));
    EXPECT_EQ(ClampToBounds(QPointF(-3, 12), QPointF(0, 0), QSizeF(10, 10)), QPointF(0, 10));
    // x is (3 - 1) / 4 = 0.5. The zero height is not divided by, so y keeps the plain difference 4
    // - 2 = 2.
    EXPECT_EQ(NormalisedCentre(QPointF(3, 4), QPointF(1, 2), QSizeF(4, 0)), QPointF(0.5, 2));
}

TEST_F(BitmapInteractionWidgetTest, StartsAtItsSizeWithNoTitle)
{
    EXPECT_EQ(view.objectName(), QStringLiteral("BitmapInteractionWidget"));
    EXPECT_EQ(view.size(), QSize(400, 300));
    EXPECT_TRUE(view.windowTitle().isEmpty());
    // The start zoom lies below minimumZoom, so the minimum does not apply to the value a new view
    // begins with.
    EXPECT_FLOAT_EQ(view.zoom, 0.92f);
    EXPECT_FLOAT_EQ(view.minimumZoom, 1.0f);
    EXPECT_FLOAT_EQ(view.maximumZoom, 20.0f);
}

TEST_F(BitmapInteractionWidgetTest, TheWheelZoomsAboutThePointerInWholeSteps)
{
    QSignalSpy changed(&view, &BitmapInteractionWidget::viewCenterAndScaleChanged);
    view.zoom = 2.0f;
    view.UpdateTransform();
    // Steps of 40: half a notch zooms one step and keeps 20 for the next.
    Wheel(60);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_NEAR(view.zoom, 2.0 * std::pow(1 / 0.85, 1.0 / 3), 1e-5);
    Wheel(60);
    EXPECT_NEAR(view.zoom, 2.0 / 0.85, 1e-5) << "two halves make a notch";
    // The 30 is carried over: with the next event it makes 30 + 120 = 150, which is again three
    // steps with 30 left.
    Wheel(30);
    EXPECT_EQ(changed.size(), 2) << "less than a step waits";
    const QPointF under = view.inverseViewTransform.map(QPointF(100, 100));
    Wheel(120);
    EXPECT_NEAR(view.zoom, 2.0 / 0.85 / 0.85, 1e-5);
    const QPointF after = view.inverseViewTransform.map(QPointF(100, 100));
    EXPECT_NEAR(after.x(), under.x(), 1e-4) << "the point under the pointer stays";
    EXPECT_NEAR(after.y(), under.y(), 1e-4);

    // At the maximum a wheel-up changes nothing; from 19 it moves the
    // centre by the full factor and the zoom stops at 20.
    view.zoom = 20.0f;
    view.UpdateTransform();
    const QPointF centre = view.centre;
    changed.clear();
    Wheel(120);
    EXPECT_EQ(view.centre, centre);
    EXPECT_EQ(changed.size(), 0);
    view.zoom = 19.0f;
    view.UpdateTransform();
    const QPointF fixed = view.inverseViewTransform.map(QPointF(100, 100));
    // 19 / 0.85 is about 22.4, so the zoom is capped, yet the centre moves as for the uncapped
    // factor. This must be worked out before the wheel event changes the centre.
    const QPointF expected = ZoomAboutPoint(view.centre, fixed, 1 / 0.85);
    Wheel(120);
    EXPECT_FLOAT_EQ(view.zoom, 20.0f);
    EXPECT_NEAR(view.centre.x(), expected.x(), 1e-4);
    EXPECT_NEAR(view.centre.y(), expected.y(), 1e-4);
}

TEST_F(BitmapInteractionWidgetTest, ClicksReportWorldPointsUnlessThePointerTravelled)
{
    QList<QPointF> clicked;
    // The signal passes a non-const reference, so the point is copied into the list to be read
    // after the emit has ended.
    QObject::connect(&view, &BitmapInteractionWidget::imageClicked, [&clicked](QPointF& p) { clicked << p; });
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(200, 150));
    // Two pixels of travel still count as a click, and the point reported is where the button came
    // up, not where it went down.
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(202, 150));
    ASSERT_EQ(clicked.size(), 1);
    const QPointF world = clicked.first();
    EXPECT_NEAR(world.x(), view.inverseViewTransform.map(QPointF(202, 150)).x(), 1e-5);

    // Without panning the press stays the last position: 4 pixels is a drag.
    view.zoomAndPanEnabled = false;
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(200, 150));
    Mouse(QEvent::MouseMove, Qt::LeftButton, QPointF(204, 150));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(204, 150));
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(BitmapInteractionWidgetTest, PanningStopsAtTheBoundsAndLeavesThePictureInPlace)
{
    view.pictureTransform = QTransform::fromTranslate(2, 3);
    QSignalSpy moved(&view, &BitmapInteractionWidget::viewCenterChanged);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(200, 150));
    // 100 pixels at 27.6 pixels per unit is about 3.6 units, which keeps the centre inside the
    // bounds, so this move is not clamped.
    Mouse(QEvent::MouseMove, Qt::LeftButton, QPointF(100, 150));
    EXPECT_GT(view.centre.x(), 5.0) << "dragging left shows what lies to the right";
    // Dragging down moves the centre up, as world y points up. This overshoots both maxima at
    // once, and both coordinates are held at 10.
    Mouse(QEvent::MouseMove, Qt::LeftButton, QPointF(-5000, 5000));
    EXPECT_EQ(view.centre, QPointF(10, 10)) << "held on the bounds' corner";
    ASSERT_EQ(moved.size(), 2);
    // The signal carries the centre as a fraction of the bounds, so (10, 10) arrives as (1, 1).
    const Point2 normalised = moved.last().first().value<Point2>();
    EXPECT_FLOAT_EQ(normalised.x, 1.0f);
    EXPECT_FLOAT_EQ(normalised.y, 1.0f);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(-5000, 5000));
    // Panning changes the view's transforms, not the picture's own, and the stored inverse has to
    // keep up with the view transform because clicks are mapped through it.
    EXPECT_EQ(view.pictureTransform, QTransform::fromTranslate(2, 3));
    EXPECT_EQ(view.inverseViewTransform, view.viewTransform.inverted());
}

TEST_F(BitmapInteractionWidgetTest, ASelectionGrowsAboutThePressAndASmallOneIsEmpty)
{
    view.pixmap = QPixmap(100, 100);
    view.viewExtent = QSizeF(100, 100);
    view.centre = QPointF(50, 50);
    view.UpdateTransform();
    view.selectionMode = true;
    QSignalSpy selected(&view, &BitmapInteractionWidget::selectionChanged);
    // Reads viewTransform at each call, so the tests can speak in world units whatever the current
    // zoom.
    const auto screen = [this](double x, double y) { return view.viewTransform.map(QPointF(x, y)); };

    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, screen(50, 50));
    Mouse(QEvent::MouseMove, Qt::LeftButton, screen(53, 50));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, screen(53, 50));
    // The signal is sent even when the selection comes out too small; a null rectangle then stands
    // for no selection.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_TRUE(selected.first().first().toRectF().isNull()) << "3 units across";

    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, screen(50, 50));
    Mouse(QEvent::MouseMove, Qt::LeftButton, screen(60, 30));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, screen(60, 30));
    ASSERT_EQ(selected.size(), 2);
    // The press is the middle, not a corner. (60, 30) is 10 across and 20 down from it, which
    // gives x 40 to 60 and y 30 to 70. These are world values, so top() is the smaller y and lies
    // lower on the screen.
    const QRectF r = selected.last().first().toRectF();
    EXPECT_NEAR(r.left(), 40, 1e-3);
    EXPECT_NEAR(r.right(), 60, 1e-3);
    EXPECT_NEAR(r.top(), 30, 1e-3);
    EXPECT_NEAR(r.bottom(), 70, 1e-3);
}

TEST_F(BitmapInteractionWidgetTest, ARenderFunctionPaintsEverythingAndTurnsTheMouseOff)
{
    int calls = 0;
    view.renderFunction = [&calls](const QSize& size) {
        ++calls;
        QPixmap p(size);
        p.fill(Qt::green);
        return p;
    };
    const QImage shot = view.grab().toImage();
    // How often grab() paints is not fixed, so just a lower bound is checked.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::green));
    int clicked = 0;
    QObject::connect(&view, &BitmapInteractionWidget::imageClicked, [&clicked](QPointF&) { ++clicked; });
    // Without a render function this press and release at one point would be a click.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(200, 150));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(200, 150));
    EXPECT_EQ(clicked, 0);
    const float zoom = view.zoom;
    Wheel(120);
    EXPECT_EQ(view.zoom, zoom);
}

TEST_F(BitmapInteractionWidgetTest, ThePictureMarkersAndSelectionAreDrawnInTheViewsTransform)
{
    QPixmap picture(100, 100);
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the pixmap is copied into the view and drawn.
        QPainter p(&picture);
        p.fillRect(0, 0, 50, 50, Qt::darkGreen);
    }
    view.pixmap = picture;
    view.viewExtent = QSizeF(100, 100);
    view.centre = QPointF(50, 50);
    view.zoom = 1.0f;
    view.UpdateTransform();
    view.selection = QRectF(60, 60, 30, 30);
    view.markerPoints = { QPointF(25, 75), QPointF(75, 25) };
    view.drawPolyline = true;
    // The scale is now 300 / 100 = 3 pixels per unit about (200, 150), so the world point (10, 10)
    // is read at pixel (80, 270).
    const QImage shot = view.grab().toImage();
    SavePicture(shot, "BitmapInteractionWidget.png");
    // Picture row 0 is at world y 0, shown at the bottom (Y up).
    const QPointF green = view.viewTransform.map(QPointF(10, 10));
    EXPECT_EQ(shot.pixelColor(green.toPoint()), QColor(Qt::darkGreen));
    const QPointF white = view.viewTransform.map(QPointF(90, 10));
    EXPECT_EQ(shot.pixelColor(white.toPoint()), QColor(Qt::white));
    // Inside the selection: white tinted blue.
    const QColor tinted = shot.pixelColor(view.viewTransform.map(QPointF(75, 70)).toPoint());
    EXPECT_GT(tinted.blue(), tinted.red());
    EXPECT_LT(tinted.red(), 255);
    // A marker's cross arm, 5 pixels to the right of its centre.
    const QPointF marker = view.viewTransform.map(QPointF(25, 75)) + QPointF(5, 0);
    // The marker is at pixel (125, 75) and the probe at (130, 75). The polyline runs down to (275,
    // 225) and has reached y 80 at that x, so it misses the probe. The picture is white there,
    // where red minus green would be 0.
    const QColor arm = shot.pixelColor(marker.toPoint());
    EXPECT_GT(arm.red() - arm.green(), 80) << "red, softened by antialiasing";
}
