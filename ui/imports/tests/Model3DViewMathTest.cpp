// The viewport's arithmetic without a scene: wheel steps, arcball, camera
// fit, transform columns, model colours with their shading and the
// workspace grid texture.
#include "ui/imports/Model3DViewMath.h"
#include "ui/imports/ModelArcball.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

// Small wheel movements must add up instead of being lost. TakeWheelSteps turns the collected
// delta into whole steps of 40 and leaves the rest in the remainder for the next event.
TEST(ViewportWheel, StepsOfFortyWithRemainderAndFactorPerNotch)
{
    // Each row feeds two events in turn. In the second, 30 gives no step and is kept; 30 + 30 = 60
    // then gives one step and leaves 20. In the last, -30 + 10 = -20 stays below a step, so a
    // change of direction first uses up what was carried.
    const struct
    {
        int deltas[2];
        int steps[2];
        int remainder;
    } cases[] = {
        { { 120, 0 }, { 3, 0 }, 0 },
        { { 30, 30 }, { 0, 1 }, 20 },
        { { -50, -30 }, { -1, -1 }, 0 }, // truncated toward zero: -10 carried
        { { -30, 10 }, { 0, 0 }, -20 },
    };
    for (const auto& c : cases) {
        // Starts at zero for each row; both calls then update it, so their order matters.
        int remainder = 0;
        const int first = TakeWheelSteps(c.deltas[0], remainder);
        const int second = TakeWheelSteps(c.deltas[1], remainder);
        SCOPED_TRACE(c.deltas[0]);
        EXPECT_EQ(first, c.steps[0]);
        EXPECT_EQ(second, c.steps[1]);
        EXPECT_EQ(remainder, c.remainder);
    }
    // One notch is 120, which is three steps, and zooms by 1 / 0.85. A single step is the cube
    // root of that, about 1.056. Three steps back give 0.85, so turning the wheel there and back
    // ends at the same zoom.
    EXPECT_NEAR(WheelFactor(3), 1.0 / 0.85, 1e-5);
    EXPECT_NEAR(WheelFactor(-3), 0.85, 1e-6);
    EXPECT_NEAR(WheelFactor(1), std::pow(1.1764705, 1.0 / 3.0), 1e-6);
    EXPECT_FLOAT_EQ(WheelFactor(0), 1.0f);
}

TEST(ViewportArcball, SpherePointsAndDrags)
{
    const QSizeF view(200, 100);
    const QVector3D centre = ArcballSpherePoint(QPointF(100, 50), view);
    EXPECT_NEAR(centre.x(), 0, 1e-6);
    EXPECT_NEAR(centre.y(), 0, 1e-6);
    EXPECT_NEAR(centre.z(), 1, 1e-6);
    // A corner lies on the hyperbolic sheet: still a unit vector, pointing out.
    const QVector3D corner = ArcballSpherePoint(QPointF(200, 0), view);
    EXPECT_NEAR(corner.length(), 1, 1e-5);
    EXPECT_GT(corner.x(), 0);
    // The top right corner has y = 0 in the widget but a positive y on the sphere: the vertical
    // axis is flipped, as widget coordinates grow downwards.
    EXPECT_GT(corner.y(), 0);
    EXPECT_GT(corner.z(), 0);

    ModelArcball ball;
    ball.setViewportSize(view);
    const QQuaternion before = QQuaternion::fromAxisAndAngle(0, 0, 1, 30);
    ball.setRotation(before);
    // Without startDrag a move must be ignored, so the rotation is compared exactly here. Later
    // comparisons are fuzzy because the quaternions have been multiplied.
    ball.dragTo(QPointF(150, 50));
    EXPECT_EQ(ball.rotation(), before) << "no drag, no change";
    ball.startDrag(QPointF(100, 50));
    ball.dragTo(QPointF(100, 50));
    EXPECT_TRUE(qFuzzyCompare(ball.rotation(), before)) << "a point parallel to the start changes nothing";
    ball.dragTo(QPointF(140, 50));
    const QQuaternion turned = ball.rotation();
    EXPECT_FALSE(qFuzzyCompare(turned, before));
    // A drag to the right turns about +Y: the start rotation is composed after.
    const QQuaternion step = turned * before.inverted();
    // The angle is in degrees. Multiplying by the inverse of the start rotation has removed the
    // initial 30 degrees about Z, so the axis is that of the drag alone.
    float angle = 0;
    QVector3D axis;
    step.getAxisAndAngle(&axis, &angle);
    EXPECT_NEAR(axis.y(), 1, 1e-4);
    EXPECT_GT(angle, 1);
    // The same point again: the rotation is measured from the start, not added.
    ball.dragTo(QPointF(140, 50));
    EXPECT_TRUE(qFuzzyCompare(ball.rotation(), turned));
    ball.endDrag();
    // After endDrag a move has no start point again and changes nothing.
    ball.dragTo(QPointF(10, 10));
    EXPECT_TRUE(qFuzzyCompare(ball.rotation(), turned));
}

TEST(ViewportCamera, MagnificationFitAndClipPlanes)
{
    // 400 x 200: the half-height is r / zoom, the half-width twice that.
    const OrthoMagnification wide = CameraMagnification(400, 200, 100, 2);
    // The half-height is 100 / 2 = 50 and the half-width 100, so both factors come to 2. Equal
    // factors keep the picture undistorted.
    EXPECT_FLOAT_EQ(wide.horizontal, 400.0f / (2.0f * 100.0f));
    EXPECT_FLOAT_EQ(wide.vertical, 200.0f / (2.0f * 50.0f));
    const OrthoMagnification tall = CameraMagnification(100, 300, 60, 1);
    EXPECT_FLOAT_EQ(tall.horizontal, 100.0f / 120.0f);
    // In a tall view the width is the shorter side and gets the radius of 60; the height gets
    // three times that, 180. Both factors are 100 / 120.
    EXPECT_FLOAT_EQ(tall.vertical, 300.0f / 360.0f);
    const OrthoMagnification none = CameraMagnification(0, -5, 10, 1);
    // Sizes below one pixel count as one, so a view that has no size yet still gives a usable
    // factor.
    EXPECT_FLOAT_EQ(none.horizontal, 1.0f / 20.0f);

    // The visible area exceeds the model by 30 % along its tighter side.
    EXPECT_FLOAT_EQ(FitZoom(100, 20, 200, 100, 130), 130.0f / (1.3f * 25.0f));
    // The view is twice as wide as high. A height of 100 needs a half-height of 50, so the zoom is
    // 130 / 65 = 2. In the line above, the width of 100 decides and needs a half-height of just
    // 25, which gives 4.
    EXPECT_FLOAT_EQ(FitZoom(20, 100, 200, 100, 130), 130.0f / (1.3f * 50.0f));
    EXPECT_FLOAT_EQ(FitZoom(100, 20, 100, 200, 130), 130.0f / (1.3f * 50.0f));
    EXPECT_FLOAT_EQ(FitZoom(0, 0, 200, 100, 130), 1.0f) << "no area";
    // Extreme models run into the limits: the tiny one would ask for a zoom of about 5e8, the huge
    // one for about 1.5e-6.
    EXPECT_FLOAT_EQ(FitZoom(0.003f, 0.003f, 100, 100, 1e6f), ViewportMaxZoom);
    EXPECT_FLOAT_EQ(FitZoom(1e6f, 1e6f, 100, 100, 1), ViewportMinZoom);

    // The largest of the three sizes decides: 1.3 x 300 / 2 = 195, and once the third is 500, 1.3
    // x 500 / 2 = 325.
    EXPECT_FLOAT_EQ(SceneRadius(300, 200, 50), 195.0f);
    EXPECT_FLOAT_EQ(SceneRadius(300, 200, 500), 325.0f);
    EXPECT_FLOAT_EQ(ClipFar(100, -10), 400.0f);
    EXPECT_FLOAT_EQ(ClipFar(100, -350), 550.0f);

    const QVector3D turned
        = RotatedBoxExtents(QVector3D(10, 20, 30), QQuaternion::fromAxisAndAngle(1, 0, 0, 90));
    // A quarter turn about X leaves the x extent alone and swaps the other two, so 20 and 30
    // change places.
    EXPECT_NEAR(turned.x(), 10, 1e-4);
    EXPECT_NEAR(turned.y(), 30, 1e-4);
    EXPECT_NEAR(turned.z(), 20, 1e-4);
}

TEST(ViewportTransform, RotationAndScaleFromColumns)
{
    // Each call multiplies from the right, so the columns are the rotated axes with lengths 2, 3
    // and 4. The translation does not enter them and must not affect the result.
    QMatrix4x4 m;
    m.rotate(QQuaternion::fromAxisAndAngle(0, 0, 1, 40));
    m.scale(2, 3, 4);
    m.translate(5, 6, 7);
    for (const ColumnRule rule : { ColumnRule::FromModel, ColumnRule::AllPositive }) {
        QQuaternion r;
        QVector3D s;
        RotationAndScaleFromMatrix(m, rule, r, s);
        EXPECT_NEAR(s.x(), 2, 1e-5);
        EXPECT_NEAR(s.y(), 3, 1e-5);
        EXPECT_NEAR(s.z(), 4, 1e-5);
        EXPECT_TRUE(qFuzzyCompare(r, QQuaternion::fromAxisAndAngle(0, 0, 1, 40)));
    }

    // Near-zero columns: the model's own transform counts as unscaled.
    QMatrix4x4 tiny;
    tiny.rotate(30, 1, 0, 0);
    tiny.scale(0.0001f);
    // Starts at 10 degrees on purpose: the identity found below shows that the function overwrites
    // the old value.
    QQuaternion r = QQuaternion::fromAxisAndAngle(1, 0, 0, 10);
    QVector3D s;
    RotationAndScaleFromMatrix(tiny, ColumnRule::FromModel, r, s);
    EXPECT_EQ(s, QVector3D(1, 1, 1));
    EXPECT_EQ(r, QQuaternion());

    // A zero column keeps the rotation at the identity under both rules.
    QMatrix4x4 flat;
    flat.rotate(30, 1, 0, 0);
    flat.scale(1, 1, 0);
    RotationAndScaleFromMatrix(flat, ColumnRule::AllPositive, r, s);
    EXPECT_EQ(r, QQuaternion());
    // The measured zero is reported under this rule and not replaced by 1, as happens for the
    // near-zero columns above.
    EXPECT_FLOAT_EQ(s.z(), 0);
}

TEST(ModelShading, ColoursFromOneColourAndTheShaderRamp)
{
    // Grey has no hue of its own, so any tint in the warm and cool colours must come from the
    // derivation.
    const ModelColors grey = DeriveModelColors(QColor(128, 128, 128));
    EXPECT_NE(grey.warm, grey.base);
    EXPECT_NE(grey.cool, grey.base);
    EXPECT_NEAR(grey.base.lightnessF(), 0.5, 0.01);
    EXPECT_NEAR(grey.warm.lightnessF(), 0.66, 0.01);
    EXPECT_NEAR(grey.cool.lightnessF(), 0.15, 0.01);
    EXPECT_GT(grey.warm.redF(), grey.warm.blueF()) << "warm leans to red";
    EXPECT_GT(grey.cool.blueF(), grey.cool.redF()) << "cool leans to blue";

    const ModelColors brand = DeriveModelColors(QColor(0x88, 0x11, 0xC3));
    EXPECT_NEAR(brand.base.hslHueF(), QColor(0x88, 0x11, 0xC3).hslHueF(), 0.01);

    // n = 0.4 takes the cool branch with t = 1 and e = 0: the base colour.
    const QColor atCut = ShadeModelFragment(0.4f, grey);
    EXPECT_NEAR(atCut.redF(), grey.base.redF(), 1e-3);
    EXPECT_NEAR(atCut.blueF(), grey.base.blueF(), 1e-3);
    const QColor facing = ShadeModelFragment(1.0f, grey);
    EXPECT_NEAR(facing.redF(), grey.warm.redF(), 1e-3);
    const QColor edgeOn = ShadeModelFragment(-0.5f, grey);
    EXPECT_NEAR(edgeOn.blueF(), grey.cool.blueF(), 1e-3);
    // The base-5 ramp: halfway to warm the mix is (sqrt 5 - 1) / 4, not 0.5.
    const QColor half = ShadeModelFragment(0.7f, grey);
    // The ramp is (5^t - 1) / 4 with t = (0.7 - 0.4) / (1 - 0.4) = 0.5, which gives about 0.309.
    const double e = (std::sqrt(5.0) - 1.0) / 4.0;
    EXPECT_NEAR(half.redF(), grey.base.redF() + (grey.warm.redF() - grey.base.redF()) * e, 2e-3);

    // With three equal colours every mix is that same colour, so the result can be compared
    // exactly.
    const ModelColors same { Qt::red, Qt::red, Qt::red };
    EXPECT_EQ(ShadeModelFragment(0.9f, same), QColor(Qt::red));
}

TEST(WorkspaceTexture, GridLayoutAboutTheCentreLines)
{
    const WorkspaceGrid grid = LayOutWorkspaceGrid(300, 200, 2048, 10, 5);
    // The longer side gets the 2048 pixels and the other follows in proportion: 200 x 2048 / 300 =
    // 1365.3, cut to 1365.
    EXPECT_EQ(grid.imageSize, QSize(2048, 1365));
    // Half the width holds 150 / 10 = 15 steps and one more is added, each as a pair of lines.
    // Half the height gives 10 + 1 pairs.
    EXPECT_EQ(grid.vertical.size(), 2 * 16);
    EXPECT_EQ(grid.horizontal.size(), 2 * 11);
    // Pairs about the centre (1024, 682), the step 10 mm = 68.27 px.
    EXPECT_EQ(grid.vertical[0].position, 1092);
    // Positions are cut to whole pixels: 1024 + 68.27 gives 1092 and 1024 - 68.27 gives 955. Even
    // entries lie on the positive side, odd ones on the negative, so the fifth pair is at 8 and 9.
    EXPECT_EQ(grid.vertical[1].position, 955);
    EXPECT_FALSE(grid.vertical[0].major);
    EXPECT_TRUE(grid.vertical[8].major) << "the fifth line";
    EXPECT_TRUE(grid.vertical[9].major);
    EXPECT_EQ(grid.horizontal[0].position, 750);
    EXPECT_EQ(grid.horizontal[1].position, 613);
    // The outermost lines fall beyond the image.
    EXPECT_GE(grid.vertical[30].position, 2048);
    // The sixteenth pair is 1092 pixels from the centre, so code that draws these lines has to
    // accept positions outside the image.
    EXPECT_LT(grid.vertical[31].position, 0);

    EXPECT_EQ(LayOutWorkspaceGrid(250, 250, 1024, 10, 5).imageSize, QSize(1024, 1024));
    EXPECT_EQ(LayOutWorkspaceGrid(100, 400, 2048, 10, 5).imageSize, QSize(512, 2048));
    // A workspace without width gives an empty size, not a division by zero.
    EXPECT_TRUE(LayOutWorkspaceGrid(0, 200, 2048, 10, 5).imageSize.isEmpty());
}

TEST(WorkspaceTexture, PaintsBackgroundGridAxesAndBorder)
{
    const QImage image = PaintWorkspaceTexture(300, 200, 2048, 10, 5, true, nullptr);
    ASSERT_EQ(image.size(), QSize(2048, 1365));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    // This point lies between the axis at 1024 and the first line at 1092, and between the
    // horizontal lines near 272 and 341, so it shows plain background.
    const QRgb background = image.pixel(1060, 300);
    EXPECT_NE(image.pixel(1092, 300), background) << "a minor line";
    // The fifth line is 5 x 68.27 = 341 pixels from the centre.
    EXPECT_NE(image.pixel(1024 + 341, 300), background) << "a major line";
    EXPECT_NE(image.pixel(1024, 300), image.pixel(1092, 300)) << "the Y axis has its own colour";
    EXPECT_NE(image.pixel(1060, 682), background) << "the X axis";
    EXPECT_NE(image.pixel(1, 300), background) << "the border";
    EXPECT_NE(image.pixel(2046, 300), background);

    // Switching the grid off also drops both axes, so the pixels at 1092 and 1024 must match the
    // background while the border is still painted.
    const QImage bare = PaintWorkspaceTexture(300, 200, 2048, 10, 5, false, nullptr);
    EXPECT_EQ(bare.pixel(1092, 300), bare.pixel(1060, 300)) << "no grid";
    EXPECT_EQ(bare.pixel(1024, 300), bare.pixel(1060, 300)) << "no axes either";
    EXPECT_NE(bare.pixel(1, 300), bare.pixel(1060, 300)) << "the border stays";
}
