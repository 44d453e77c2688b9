// The 3-D model viewport's state without drawing: the wheel, mouse
// gestures, presets, fitting, the workspace plane and texture, and the
// transform written into and restored on the model.
#include "ui/imports/Model3DViewport.h"
#include "core/ViewOrientations.h"
#include "shapes/model/ModelShape.h"
#include "ui/imports/Model3DViewMath.h"
#include "ui/imports/tests/ModelFixtures.h"

#include <QMouseEvent>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every test gets a fresh instance of this fixture, so zoom, pan and rotation left by one test
// don't reach the next.
class ViewportTest : public ::testing::Test
{
protected:
    // The size of 400 x 300 puts (200, 150), the point used by the event helpers and gestures, in
    // the middle of the view. The view receives a plain pointer while the fixture keeps ownership
    // of the box, so a test that lets the view delete the model has to release it here too.
    void SetUp() override
    {
        view.resize(400, 300);
        view.show();
        model.reset(MakeBoxModel(40, 20, 10));
        view.setModel(model.get());
    }
    // Delta is the vertical angle in eighths of a degree, so 120 is one notch of a common mouse
    // wheel. sendEvent delivers before it returns and takes no ownership, which is why the event
    // can live on the stack and a test can read the result on its next line.
    void wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent e(QPointF(200, 150), QPointF(200, 150), QPoint(), QPoint(0, delta), Qt::NoButton,
            modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.quickWidget(), &e);
    }
    // Button is the one that caused the event and held is the state after it. A move therefore
    // passes NoButton, and a release leaves its own button out of held.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, at, at, at, button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view.quickWidget(), &e);
    }

    Model3DViewport view;
    std::unique_ptr<ModelShape> model;
};

} // namespace

TEST_F(ViewportTest, WheelZoomsAndCtrlWheelScales)
{
    const float zoom = view.zoom();
    wheel(120);
    EXPECT_NEAR(view.zoom(), zoom / 0.85f, 1e-4f * zoom);

    // The spy is created after the plain wheel turn, so its count covers the Ctrl turn alone.
    QSignalSpy scaled(&view, &Model3DViewport::scaleChanged);
    wheel(120, Qt::ControlModifier);
    // One plain notch divides the zoom by 0.85, about 1.176 times. The same notch with Ctrl scales
    // the model by the square of that, about 1.384.
    const float f = 1.0f / 0.85f;
    EXPECT_NEAR(view.modelScale().x(), f * f, 1e-4);
    // This has to be an ASSERT, because first() on an empty spy is not allowed.
    ASSERT_EQ(scaled.count(), 1);
    EXPECT_EQ(scaled.first().first().value<QVector3D>(), view.modelScale());
    EXPECT_NEAR(view.zoom(), zoom / 0.85f, 1e-4f * zoom) << "scaling leaves the zoom";

    // Part notches carry over.
    const float before = view.zoom();
    // A delta of 30 changes nothing yet. The second one brings the sum to 60, which counts as one
    // step of WheelFactor.
    wheel(30);
    EXPECT_FLOAT_EQ(view.zoom(), before);
    wheel(30);
    EXPECT_NEAR(view.zoom(), before * WheelFactor(1), 1e-4f * before);

    // Far more turns than the range needs, so the zoom must stop exactly at its limit. The way
    // back starts from the maximum and has to cross the whole range.
    for (int i = 0; i < 80; ++i)
        wheel(1200);
    EXPECT_FLOAT_EQ(view.zoom(), ViewportMaxZoom);
    for (int i = 0; i < 200; ++i)
        wheel(-1200);
    EXPECT_FLOAT_EQ(view.zoom(), ViewportMinZoom);

    // Limits apply per axis: 0 is raised to 0.01, 5000 is cut to 1000, and 2 passes unchanged.
    view.setModelScale(QVector3D(0, 5000, 2));
    EXPECT_EQ(view.modelScale(), QVector3D(0.01f, 1000, 2));
}

TEST_F(ViewportTest, MouseRotatesPansAndRefits)
{
    const QQuaternion start = view.modelRotation();
    mouse(QEvent::MouseButtonPress, QPointF(200, 150), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPointF(200, 150), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.modelRotation(), start) << "a click without motion";

    // Both buttons held: the move rotates only.
    mouse(QEvent::MouseButtonPress, QPointF(200, 150), Qt::LeftButton, Qt::LeftButton);
    // The second press lists both buttons as held, as a real mouse would report while the left one
    // is still down.
    mouse(QEvent::MouseButtonPress, QPointF(200, 150), Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton);
    mouse(QEvent::MouseMove, QPointF(260, 150), Qt::NoButton, Qt::LeftButton | Qt::MiddleButton);
    EXPECT_FALSE(qFuzzyCompare(view.modelRotation(), start));
    EXPECT_EQ(view.pan(), QPointF());
    // Both buttons are released one after the other, so that the next press starts a new gesture
    // with nothing held.
    mouse(QEvent::MouseButtonRelease, QPointF(260, 150), Qt::LeftButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, QPointF(260, 150), Qt::MiddleButton, Qt::NoButton);

    // The middle button alone pans, against the motion in X, with it in Y.
    const QQuaternion turned = view.modelRotation();
    mouse(QEvent::MouseButtonPress, QPointF(200, 150), Qt::MiddleButton, Qt::MiddleButton);
    // The pointer moves by +10 in both directions; the pan must come out negative in X and
    // positive in Y.
    mouse(QEvent::MouseMove, QPointF(210, 160), Qt::NoButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, QPointF(210, 160), Qt::MiddleButton, Qt::NoButton);
    EXPECT_LT(view.pan().x(), 0);
    EXPECT_GT(view.pan().y(), 0);
    EXPECT_EQ(view.modelRotation(), turned);

    // Three notches move the zoom away from the fitted value. Otherwise the refit by the double
    // click at the end could not be told from no change.
    wheel(360);
    const float zoomed = view.zoom();
    mouse(QEvent::MouseButtonDblClick, QPointF(200, 150), Qt::RightButton, Qt::RightButton);
    EXPECT_FLOAT_EQ(view.zoom(), zoomed) << "another button does nothing";
    EXPECT_NE(view.pan(), QPointF());
    mouse(QEvent::MouseButtonDblClick, QPointF(200, 150), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(view.pan(), QPointF());
    EXPECT_NE(view.zoom(), zoomed);
}

TEST_F(ViewportTest, PresetsFitAndResizes)
{
    view.applyOrientationPreset(19);
    EXPECT_TRUE(qFuzzyCompare(view.modelRotation(), ViewOrientations[19].normalized()));
    const QQuaternion at19 = view.modelRotation();
    // Neither ViewUnchanged nor an index below the table may touch the rotation set by preset 19.
    view.applyOrientationPreset(ViewUnchanged);
    view.applyOrientationPreset(-1);
    EXPECT_EQ(view.modelRotation(), at19);

    view.fitView();
    // The wheel turn after the fit must not cancel the pending refit: the resize to 500 x 300
    // still replaces this zoom.
    wheel(240);
    view.resize(500, 300);
    QCoreApplication::processEvents();
    // The expected zoom uses the width and height of the 40 x 20 x 10 box after the preset's
    // rotation, not its plain sides.
    EXPECT_NEAR(view.zoom(),
        FitZoom(RotatedBoxExtents(QVector3D(40, 20, 10), at19).x(),
            RotatedBoxExtents(QVector3D(40, 20, 10), at19).y(), 500, 300, view.sceneRadius()),
        1e-3f)
        << "the first resize after a fit refits";
    // The refit was used up by the first resize, so this zoom has to survive the next one.
    wheel(240);
    const float kept = view.zoom();
    view.resize(450, 320);
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(view.zoom(), kept) << "the second keeps the zoom";

    // Fitting to the workspace: 90 % of its tighter side, no rotation applied.
    view.setModelRotation(QQuaternion());
    view.fitToWorkspace();
    // The sides allow 300 / 40 = 7.5 and 200 / 20 = 10. The smaller one counts, times 0.9, giving
    // 6.75 on all axes.
    EXPECT_NEAR(view.modelScale().x(), std::min(300.0f / 40.0f, 200.0f / 20.0f) * 0.9f, 1e-4);
    EXPECT_EQ(view.modelScale().x(), view.modelScale().z());
}

TEST_F(ViewportTest, TheModelTransformComesFromTheModelAndGoesBack)
{
    // QMatrix4x4 multiplies on the right, so the scale acts before the rotation and each column
    // has length 2. The view has to split this matrix back into scale 2 and a 90 degree turn about
    // X.
    Matrix3 placed = Matrix3::FromQMatrix4x4([] {
        QMatrix4x4 m;
        m.rotate(90, 1, 0, 0);
        m.scale(2);
        return m;
    }());
    model->SetTransform3D(placed);
    // Setting the same model again makes the view read the transform that was placed on it after
    // SetUp.
    view.setModel(model.get());
    EXPECT_NEAR(view.modelScale().x(), 2, 1e-4);
    EXPECT_TRUE(qFuzzyCompare(view.modelRotation(), QQuaternion::fromAxisAndAngle(1, 0, 0, 90)));

    view.setModelRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 45));
    view.setModelScale(QVector3D(3, 3, 3));
    view.commitModelTransform();
    const QMatrix4x4 written = model->Transform3D.ToQMatrix4x4();
    // Built in the same order, rotation then scale, since the reverse order would differ for
    // unequal scales.
    QMatrix4x4 expected;
    expected.rotate(45, 0, 0, 1);
    expected.scale(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(written(i, j), expected(i, j), 1e-4) << i << j;
    EXPECT_FLOAT_EQ(written(0, 3), 0.0f);

    view.restoreModelTransform();
    // One entry is enough to tell the two transforms apart: it is -2 for the quarter turn about X
    // at scale 2, and 0 for the committed turn about Z.
    EXPECT_NEAR(model->Transform3D.ToQMatrix4x4()(1, 2), placed.ToQMatrix4x4()(1, 2), 1e-5);

    // The view itself goes back to scale 2 and 90 degrees about X, not to the 3 and 45 degrees
    // entered above.
    view.resetModelTransform();
    EXPECT_NEAR(view.modelScale().y(), 2, 1e-4);
    EXPECT_TRUE(qFuzzyCompare(view.modelRotation(), QQuaternion::fromAxisAndAngle(1, 0, 0, 90)));

    // Near-zero columns: unscaled and unturned.
    QMatrix4x4 tiny;
    // The columns are only 0.0002 long. The 30 degree turn is still in the matrix, but the view
    // must ignore it along with the scale.
    tiny.rotate(30, 0, 1, 0);
    tiny.scale(0.0002f);
    model->Transform3D = Matrix3::FromQMatrix4x4(tiny);
    view.setModel(model.get());
    EXPECT_EQ(view.modelScale(), QVector3D(1, 1, 1));
    EXPECT_EQ(view.modelRotation(), QQuaternion());
}

TEST_F(ViewportTest, RefreshKeepsTheViewAndClearDeletesTheModel)
{
    view.setModelRotation(QQuaternion::fromAxisAndAngle(0, 1, 0, 30));
    view.setModelScale(QVector3D(2, 2, 2));
    const float radius = view.sceneRadius();
    const QQuaternion rotation = view.modelRotation();
    view.refreshModel();
    EXPECT_EQ(view.modelRotation(), rotation);
    EXPECT_EQ(view.modelScale(), QVector3D(2, 2, 2));
    EXPECT_FLOAT_EQ(view.sceneRadius(), radius);
    EXPECT_TRUE(view.hasModel());
    // The model size is that of the mesh itself; the scale of 2 is not included.
    EXPECT_EQ(view.modelSize(), QVector3D(40, 20, 10));

    // The view deletes the box in this call. The fixture must give up its pointer straight
    // afterwards, or its destructor would delete the box a second time.
    view.clearModel();
    (void)model.release(); // deleted by the viewport
    EXPECT_FALSE(view.hasModel());
    EXPECT_EQ(view.modelSize(), QVector3D());
    view.fitView(); // no model: nothing happens
    view.commitModelTransform();
}

TEST_F(ViewportTest, WorkspacePlaneAndTexture)
{
    // A model with height: the plane sits below it by its extent and 10 %.
    EXPECT_NEAR(view.planeOffset(), -(view.modelExtent() * 1.1f), 1e-3);
    // A model without height gives no distance to derive, so the plane takes a fixed offset of
    // -10.
    std::unique_ptr<ModelShape> flat(MakeBoxModel(30, 30, 0));
    view.setModel(flat.get());
    EXPECT_FLOAT_EQ(view.planeOffset(), -10.0f);
    // The view must let go of the flat box before the end of the test destroys it.
    view.setModel(model.get());

    // The skip leaves the test here, so the plane checks above still count on platforms without a
    // scene.
    if (!view.sceneReady()) GTEST_SKIP() << "the scene did not load on this platform";
    const int painted = view.texturePaintCount();
    // The longer side takes the full 2048 pixels and the other follows the 300 x 200 workspace:
    // 2048 * 200 / 300 = 1365.
    EXPECT_EQ(view.workspaceTextureImage().size(), QSize(2048, 1365));
    view.setWorkspaceSize(300, 200);
    view.updateWorkspaceTexture();
    EXPECT_EQ(view.texturePaintCount(), painted) << "no change, no painting";
    // A new size repaints once by itself, without a call to updateWorkspaceTexture, and a square
    // workspace gives a square image.
    view.setWorkspaceSize(250, 250);
    EXPECT_EQ(view.texturePaintCount(), painted + 1);
    EXPECT_EQ(view.workspaceTextureImage().size(), QSize(2048, 2048));
    // 100 is below the smallest texture size and is raised to 256.
    view.setWorkspaceTextureSize(100);
    EXPECT_EQ(view.workspaceTextureSize(), 256);
    EXPECT_EQ(view.workspaceTextureImage().size(), QSize(256, 256));
    // The plane's scale is the workspace size divided by 100, so 250 gives 2.5.
    EXPECT_EQ(view.sceneObject(Model3DViewport::WorkspaceModel)->property("scale").value<QVector3D>(),
        QVector3D(2.5f, 2.5f, 1));
}
