/*
 * Drives the 3D map with synthetic mouse and wheel events, or by writing its public camera fields,
 * and then compares those fields with values worked out by hand. The fixture places the map and a
 * simulation view in one parent; loading a job into the simulation also links the two, which the
 * synchronisation and piece removal tests depend on. The remaining tests work on the map alone.
 * Camera fields written directly reach the matrices only after UpdateView or a paint.
 */
#include "PreviewTestJob.h"

#include "ui/preview/widgets/Map3dWidget.h"
#include "ui/preview/widgets/PreviewSupport.h"
#include "ui/preview/widgets/SimulationWidget.h"

#include "cnc/sim/DepthBuffer.h"

#include <QTest>

#include <cmath>

namespace {

// A map and a simulation view side by side, as the preview dialog holds them.
class MapViewTest : public PreviewEnvironment
{
protected:
    // The base class prepares the environment before any widget is created. The map's size of 400
    // x 400 enters the expected numbers: its centre is pixel (200, 200), and the pan scale divides
    // by 400.
    void SetUp() override
    {
        PreviewEnvironment::SetUp();
        parent.resize(800, 400);
        map = new Map3dWidget(&parent);
        map->setObjectName(QStringLiteral("map3dwidget"));
        map->setGeometry(0, 0, 400, 400);
        sim = new SimulationWidget(&parent);
        sim->setGeometry(400, 0, 400, 400);
    }

    void LoadJob()
    {
        // The path plunges at (50, 50) and cuts to (150, 50), which puts the job centre at (100,
        // 50), the value the synchronisation test counts on.
        job.AddOperation({ ChainPath({ { 50, 50, 0, 0 }, { 50, 50, -2 }, { 150, 50, -2 } }) });
        sim->SetJob(&job.builder, Point3(0, 0, 1), true);
    }

    QWidget parent;
    Map3dWidget* map = nullptr;
    SimulationWidget* sim = nullptr;
    PreviewTestJob job;
};

} // namespace

TEST_F(MapViewTest, WheelDeltasBelowOneStepAddUpAndReversalCancelsTheRest)
{
    struct Case
    {
        QList<int> deltas;
        float expected;
    };
    // One step is 40 wheel units, so a full notch of 120 makes three, and each step multiplies the
    // zoom by the cube root of the notch factor. With deltas 30, 30, 20 the sum reaches 60 (one
    // step, 20 kept) and then 40 (a second step).
    const float third = float(std::pow(1.1764705, 1.0 / 3.0));
    const Case cases[] = {
        { { 30 }, 0.92f },
        { { 30, 30 }, 0.92f * third }, // 60: one step, 20 kept
        { { 30, 30, 20 }, 0.92f * third * third },
        { { 30, -30 }, 0.92f },
        { { 120 }, 0.92f * 1.1764705f },
        { { -120 }, 0.92f * 0.85f },
    };
    for (const Case& c : cases) {
        map->zoom = 0.92f;
        // The unused remainder lives in the widget between events, so it is cleared or one case
        // would leak into the next.
        map->wheelRest = 0;
        for (int d : c.deltas)
            Wheel(map, d);
        EXPECT_NEAR(map->zoom, c.expected, 1e-5f) << c.deltas.size();
    }
    // The preference turns the wheel around.
    prefs.InvertMouseZoom = true;
    map->zoom = 0.92f;
    map->wheelRest = 0;
    Wheel(map, 120);
    EXPECT_NEAR(map->zoom, 0.92f * 0.85f, 1e-5f);
}

TEST_F(MapViewTest, ZoomStaysWithinItsLimitsAndMiddleDoubleClickRestoresOnlyTheZoom)
{
    for (int i = 0; i < 200; ++i)
        Wheel(map, 1200);
    // A delta of 1200 is ten notches, a factor of about 5, so the limit is reached within a few
    // events and the rest press against it.
    EXPECT_FLOAT_EQ(map->zoom, 5000.0f);
    for (int i = 0; i < 400; ++i)
        Wheel(map, -1200);
    EXPECT_FLOAT_EQ(map->zoom, 0.001f);

    // None of these are the default values, so a double click that reset more than the zoom would
    // show up below.
    map->tilt = -12.0f;
    map->spin = 33.0f;
    map->panX = 7.0f;
    map->panY = -4.0f;
    QTest::mouseDClick(map, Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_FLOAT_EQ(map->zoom, 0.92f);
    EXPECT_FLOAT_EQ(map->tilt, -12.0f);
    EXPECT_FLOAT_EQ(map->spin, 33.0f);
    EXPECT_FLOAT_EQ(map->panX, 7.0f);
    EXPECT_FLOAT_EQ(map->panY, -4.0f);
}

TEST_F(MapViewTest, PanningStopsAtTheStockLimits)
{
    // With this stock the limits in X and Y are 1.25 times half its size: 187.5 and 125. Z is not
    // symmetric: it runs from -12.5, which is 1.25 times half the depth, up to the full depth of
    // 20.
    map->Renderer().SetGridGeometry(300.0f, 200.0f, 20.0f);
    struct Case
    {
        float tilt, spin;
        QPoint to;
        float x, y, z;
    };
    // Looking straight down, a drag moves pan X and Y; from the side it moves Z.
    const Case cases[] = {
        { 0, 0, QPoint(390, 390), 187.5f, 125.0f, 0.0f },
        { 0, 0, QPoint(-5000, -5000), -187.5f, -125.0f, 0.0f },
        { -90, 0, QPoint(200, -20000), 0.0f, 0.0f, 20.0f },
        { -90, 0, QPoint(200, 20000), 0.0f, 0.0f, -12.5f },
    };
    for (const Case& c : cases) {
        map->tilt = c.tilt;
        map->spin = c.spin;
        map->panX = map->panY = map->panZ = 0.0f;
        // At this zoom one pixel pans 200 / (400 * 0.01) = 50 mm, so even the 190 pixel drag of
        // the first case asks for 9500 mm and has to be clamped.
        map->zoom = 0.01f;
        QTest::mousePress(map, Qt::MiddleButton, Qt::NoModifier, QPoint(200, 200));
        // A move event names no changed button; the held one goes into the buttons argument, which
        // tells a drag from a plain hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(c.to), map->mapToGlobal(QPointF(c.to)), Qt::NoButton,
            Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(map, &move);
        QTest::mouseRelease(map, Qt::MiddleButton, Qt::NoModifier, c.to);
        EXPECT_NEAR(map->panX, c.x, 1e-3f) << c.tilt;
        EXPECT_NEAR(map->panY, c.y, 0.1f) << c.tilt; // cos 90 degrees is not quite 0 in floats
        EXPECT_NEAR(map->panZ, c.z, 1e-3f) << c.tilt;
    }
}

TEST_F(MapViewTest, LeftDragRotatesAndAltDragPans)
{
    map->Renderer().SetGridGeometry(300.0f, 200.0f, 20.0f);
    QTest::mousePress(map, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(140, 120), map->mapToGlobal(QPointF(140, 120)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(map, &move);
    // The drag is 40 pixels right and 20 down at a quarter of a degree per pixel: 10 degrees of
    // spin and 5 of tilt, added to the starting -30.
    EXPECT_FLOAT_EQ(map->spin, -30.0f + 10.0f);
    EXPECT_FLOAT_EQ(map->tilt, -30.0f + 5.0f);
    EXPECT_TRUE(map->dragging);
    QTest::mouseRelease(map, Qt::LeftButton, Qt::NoModifier, QPoint(140, 120));
    EXPECT_FALSE(map->dragging);

    map->tilt = map->spin = 0.0f;
    const float zoom = map->zoom;
    QTest::mousePress(map, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // Alt is set on the move and not on the press. At zoom 0.92 the 10 pixels become about 5.43 mm
    // of pan, and the spin must stay at 0.
    QMouseEvent pan(QEvent::MouseMove, QPointF(110, 100), map->mapToGlobal(QPointF(110, 100)), Qt::NoButton,
        Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(map, &pan);
    EXPECT_NEAR(map->panX, 10.0f * 200.0f / (400.0f * zoom), 1e-4f);
    EXPECT_FLOAT_EQ(map->spin, 0.0f);
}

TEST_F(MapViewTest, CameraTransformsAreInversesOfEachOther)
{
    struct Case
    {
        float tilt, spin, x, y, z, zoom;
    };
    const Case cases[]
        = { { -30, -30, 0, 0, 0, 0.92f }, { 0, 0, 10, -5, 2, 2.0f }, { -75, 140, -40, 22, -8, 0.3f } };
    for (const Case& c : cases) {
        map->tilt = c.tilt;
        map->spin = c.spin;
        map->panX = c.x;
        map->panY = c.y;
        map->panZ = c.z;
        map->zoom = c.zoom;
        map->UpdateView();
        // The distance follows from the zoom alone: zoom 2.0 puts the camera 100 mm away, 0.3
        // about 667 mm.
        EXPECT_FLOAT_EQ(map->distance, 200.0f / c.zoom);
        for (const Point3& p : { Point3(0, 0, 0), Point3(100, -50, 10), Point3(-3, 7, -20) }) {
            const Point3 back = map->cameraToWorld.Map(map->worldToCamera.Map(p));
            EXPECT_NEAR(back.x, p.x, 1e-3f);
            EXPECT_NEAR(back.y, p.y, 1e-3f);
            EXPECT_NEAR(back.z, p.z, 1e-3f);
        }
        // The panned centre lies straight ahead at the camera's distance.
        const Point3 ahead = map->worldToCamera.Map(Point3(-c.x, c.y, c.z));
        // Pan X enters with its sign turned, Y and Z do not. In the second case the point (-10,
        // -5, 2) must map to (0, 0, 100).
        EXPECT_NEAR(ahead.x, 0.0f, 1e-3f);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-3f);
        EXPECT_NEAR(ahead.z, map->distance, 1e-2f);
    }
}

TEST_F(MapViewTest, TwoRightClicksReturnToPerspectiveAndSyncedSimulationFollowsEach)
{
    LoadJob();
    map->syncViews = true;
    // Without this link the simulation could not follow, and the comparisons below would say
    // nothing about the syncing.
    ASSERT_EQ(map->simulation, sim);
    QTest::mouseClick(map, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(map->projection, 1);
    EXPECT_EQ(sim->projection, 1);
    QTest::mouseClick(map, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(map->projection, 0);
    EXPECT_EQ(sim->projection, 0);
    EXPECT_TRUE(map->touched);
    EXPECT_FALSE(sim->handledLast);

    // Without Sync Views the simulation keeps its own projection.
    map->syncViews = false;
    QTest::mouseClick(map, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(map->projection, 1);
    EXPECT_EQ(sim->projection, 0);
}

TEST_F(MapViewTest, SyncCopiesTheCameraBothWaysThroughTheMapFrame)
{
    LoadJob();
    map->tilt = -50.0f;
    map->spin = 20.0f;
    map->zoom = 1.7f;
    map->panX = 12.0f;
    map->panY = -8.0f;
    map->panZ = 3.0f;
    map->SyncToSimulation();
    EXPECT_FLOAT_EQ(sim->tilt, -50.0f);
    EXPECT_FLOAT_EQ(sim->rotation, 20.0f);
    EXPECT_FLOAT_EQ(sim->roll, 0.0f);
    EXPECT_FLOAT_EQ(sim->zoom, 1.7f);
    // Job centre (100, 50), stock 300 x 200 x 20, stock top at Z 0.
    EXPECT_FLOAT_EQ(sim->panX, 12.0f - 150.0f + 100.0f);
    EXPECT_FLOAT_EQ(sim->panY, 50.0f - 100.0f + 8.0f);
    EXPECT_FLOAT_EQ(sim->panZ, 3.0f - (0.0f - 10.0f));

    // Cleared first, so that the values checked below can only have come back from the simulation.
    map->panX = map->panY = map->panZ = 0.0f;
    sim->SyncMapView();
    EXPECT_FLOAT_EQ(map->panX, 12.0f);
    EXPECT_FLOAT_EQ(map->panY, -8.0f);
    EXPECT_FLOAT_EQ(map->panZ, 3.0f);
}

TEST_F(MapViewTest, LeftDoubleClickRemovesThePieceUnderTheCursor)
{
    LoadJob();
    map->projection = 1;
    map->tilt = 0.0f;
    map->spin = 0.0f;
    // By the pan scale one pixel is 1 mm here, so the view spans about 400 mm. The 300 x 200 mm
    // stock lies inside it with its centre at pixel (200, 200), and the corner pixel misses it.
    map->zoom = 0.5f;
    (void)map->grab();
    // A reference, so the reads after each double click see the simulation's current heights. A
    // height of 0 means no material is left in that cell.
    const DepthBuffer& stock = sim->Stock();
    ASSERT_GT(stock.Columns(), 10);
    const int c = stock.Columns() / 2, r = stock.Rows() / 2;
    ASSERT_GT(stock.HeightAt(c, r), 0);

    // The corner of the view lies outside the stock: nothing changes.
    QTest::mouseDClick(map, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_GT(stock.HeightAt(c, r), 0);
    QTest::mouseDClick(map, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    EXPECT_EQ(stock.HeightAt(c, r), 0);
}

TEST_F(MapViewTest, DraggingLowersTheQualityOfSlowFrames)
{
    struct Case
    {
        bool dragging;
        int estimate;
        int quality;
    };
    // Quality 0 is the full one. The pairs 75/76 and 150/151 pin the last estimate of each level,
    // and the first case shows that a resting view ignores the estimate.
    const Case cases[]
        = { { false, 500, 0 }, { true, 75, 0 }, { true, 76, 1 }, { true, 150, 1 }, { true, 151, 2 } };
    for (const Case& c : cases) {
        map->dragging = c.dragging;
        map->frameEstimateMs = c.estimate;
        EXPECT_EQ(map->PaintQuality(), c.quality) << c.estimate;
    }
}

TEST_F(MapViewTest, WithoutALinkedSimulationTheMapShowsOnlyItsBackground)
{
    QWidget alone;
    alone.resize(200, 200);
    // Declared after its parent, so it is destroyed first; in the other order the parent would
    // delete an object that lives on the stack.
    Map3dWidget own(&alone);
    own.resize(120, 80);
    own.Renderer().SetBackground(QColor(10, 20, 30));
    own.SyncToSimulation(); // ignored
    // RGB32 pixels read back as opaque, which is the form qRgb produces, so the two can be
    // compared directly.
    const QImage picture = own.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            ASSERT_EQ(picture.pixel(x, y), qRgb(10, 20, 30));
}
