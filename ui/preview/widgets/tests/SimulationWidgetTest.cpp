/*
 * Replays hand-made toolpaths in a simulation view and checks its totals, clock, cut stock,
 * projection and mouse input. A test first fills the job, then passes its builder to SetJob, which
 * works out the moves and leaves the clock at the end. Repaints then carry the drawing and the cut
 * stock up to the current tick, stopping early when their time budget runs out, so a check on the
 * stock comes after PaintAll. Tests read and set the view's state directly, and a moved clock
 * needs new paints before that state is valid again.
 */
#include "PreviewTestJob.h"

#include "ui/preview/widgets/Map3dWidget.h"
#include "ui/preview/widgets/PreviewSupport.h"
#include "ui/preview/widgets/SimulationWidget.h"

#include <QTest>

#include <cmath>

namespace {

class SimulationViewTest : public PreviewEnvironment
{
protected:
    // The base part runs first because it puts the theme and the preferences in place before the
    // views are made and painted. A failed assertion in here keeps the test body from running.
    void SetUp() override
    {
        PreviewEnvironment::SetUp();
        parent.resize(800, 400);
        map = new Map3dWidget(&parent);
        map->setObjectName(QStringLiteral("map3dwidget"));
        map->setGeometry(0, 0, 400, 400);
        sim = new SimulationWidget(&parent);
        sim->setGeometry(400, 0, 400, 400);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }

    // Paints until the drawing has caught up with the current tick.
    void PaintAll()
    {
        // repaint() paints before it returns, so each round advances the drawing by one budget's
        // worth. The bound of 1000 turns a drawing that never finishes into a failure instead of a
        // hang.
        for (int i = 0; i < 1000 && !sim->finished; ++i)
            sim->repaint();
        ASSERT_TRUE(sim->finished);
    }

    // The stock cell under a job point (X, Y in job coordinates).
    int Height(float x, float y) const
    {
        const DepthBuffer& stock = sim->Stock();
        // Rows count down from the far edge of the 200 mm stock while job Y counts up. At n cells
        // per mm the point (70, 20) is column 70n, row 180n. A cell that was not cut reads 0xFFFF.
        const int c = int(x * stock.Resolution()), r = int((200.0f - y) * stock.Resolution());
        return stock.HeightAt(c, r);
    }

    QWidget parent;
    Map3dWidget* map = nullptr;
    SimulationWidget* sim = nullptr;
    PreviewTestJob job;
};

} // namespace

TEST_F(SimulationViewTest, AJobWithoutToolpathsShowsOnlyTheWorkArea)
{
    job.AddOperation({});
    sim->SetJob(&job.builder, Point3(0, 0, 1), true);
    EXPECT_FLOAT_EQ(sim->cutDistance, 0.0f);
    EXPECT_FLOAT_EQ(sim->rapidDistance, 0.0f);
    EXPECT_FLOAT_EQ(sim->totalTime, 0.0f);
    // Zero seconds still give one tick: int(0 * 200 + 0.5) + 1 = 1.
    EXPECT_EQ(sim->maxTicks, 1);
    // With no toolpath points to enclose, the bounds are a fixed 100 mm square, not the 300 x 200
    // stock.
    EXPECT_EQ(sim->jobBounds, QRectF(0, 0, 100, 100));
    sim->repaint();
    EXPECT_TRUE(sim->finished);
    EXPECT_TRUE(sim->Moves().isEmpty());

    // Only the background and the work-area outline are on the picture: no
    // move colour anywhere.
    const QImage picture = sim->Picture().convertToFormat(QImage::Format_RGB32);
    // QColor::rgb() is opaque and so is each pixel of the RGB32 copy, so the two compare exactly.
    const QRgb background = PreviewColor(PreviewBackground).rgb();
    QList<QRgb> moveColours;
    for (ThemeColorRole role : { PreviewMove, PreviewCut, PreviewPlungeRapid, PreviewPlungeFeed,
             PreviewRetractRapid, PreviewRetractFeed })
        moveColours << PreviewColor(role).rgb();
    int outline = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (p == background) continue;
            ++outline;
            ASSERT_FALSE(moveColours.contains(p)) << x << "," << y;
        }
    // Without this an empty picture would pass the colour check above.
    EXPECT_GT(outline, 100);
}

TEST_F(SimulationViewTest, TotalsTicksAndTheMapFrameOfAJob)
{
    job.AddOperation({ ChainPath({ { 20, 20, 5, 0 }, { 20, 20, -2 }, { 120, 20, -2 }, { 120, 20, 5, 0 } }) });
    sim->SetJob(&job.builder, Point3(0, 0, 1), true);
    // The level cut is exactly 100 mm, so the total must also hold feed travel between Z 5 and Z
    // -2.
    EXPECT_GT(sim->cutDistance, 100.0f);
    EXPECT_GT(sim->rapidDistance, 0.0f);
    EXPECT_NEAR(sim->totalTime, sim->cutTime + sim->rapidTime, 1e-3f);
    // The clock has 200 ticks a second, rounded, plus one for time zero: 2.5 s gives 501.
    EXPECT_EQ(sim->maxTicks, int(sim->totalTime * 200.0f + 0.5f) + 1);
    EXPECT_EQ(sim->currentTick, sim->maxTicks);
    // The middle of X 20 to 120 at Y 20. The start point (0, 0) is not counted, or the centre
    // would be (60, 10).
    EXPECT_EQ(sim->JobCentre(), QPointF(70, 20));
    PaintAll();
    ASSERT_FALSE(sim->Moves().isEmpty());
    EXPECT_EQ(sim->nextMove, sim->Moves().size());

    // The map's path starts at the first move's start, one point per move after it.
    const MapFrame frame { 300, 200, 20, 0 };
    // Map coordinates have their origin in the middle of the stock and Z turned round: the last
    // point (120, 20, 5) becomes (-30, -80, -15).
    const Point3 end = frame.ToMap(sim->Moves().last().end);
    EXPECT_FLOAT_EQ(end.x, 120.0f - 150.0f);
    EXPECT_FLOAT_EQ(end.y, 20.0f - 100.0f);
    EXPECT_FLOAT_EQ(end.z, -10.0f - 5.0f);
    // The line was cut into the stock, away from it nothing was.
    EXPECT_LT(Height(70, 20), 0xFFFF);
    EXPECT_EQ(Height(70, 100), 0xFFFF);

    // Running the clock to the end gives the same moves and keeps the totals.
    QList<SimulationMove> again;
    EXPECT_EQ(RunSimulationToEnd(sim->estimator, false, [&](const SimulationMove& m) { again << m; }),
        sim->Moves().size());
    ASSERT_EQ(again.size(), sim->Moves().size());
    EXPECT_EQ(again.last().end, sim->Moves().last().end);
    EXPECT_FLOAT_EQ(again.last().endTime, sim->Moves().last().endTime);
    EXPECT_FLOAT_EQ(sim->estimator.time, sim->totalTime);
}

// The two cuts lie far apart, so each checked stock cell belongs to one operation. Cut material
// cannot be put back, which is why a step back has to start from whole stock.
TEST_F(SimulationViewTest, SliderBackRecutsFromTheStartAndForwardCutsOnlyNewMoves)
{
    job.AddOperation({ ChainPath({ { 20, 50, 5, 0 }, { 20, 50, -2 }, { 60, 50, -2 }, { 60, 50, 5, 0 } }) });
    job.AddOperation(
        { ChainPath({ { 200, 150, 5, 0 }, { 200, 150, -2 }, { 260, 150, -2 }, { 260, 150, 5, 0 } }) });
    sim->SetJob(&job.builder, Point3(0, 0, 1), true);
    PaintAll();
    ASSERT_LT(Height(40, 50), 0xFFFF);
    ASSERT_LT(Height(230, 150), 0xFFFF);

    // Back to the end of the first operation: the second one's cut is gone.
    const float firstEnd = sim->estimator.operationTimes.first().endTime;
    // The tick is rounded down so that the clock does not pass into the second operation: an end
    // at 3.217 s gives tick 643, or 3.215 s.
    sim->SetCurrentTick(int(firstEnd * 200.0f));
    PaintAll();
    EXPECT_LT(Height(40, 50), 0xFFFF);
    EXPECT_EQ(Height(230, 150), 0xFFFF);
    const int drawnThere = sim->nextMove;

    // Forward again: the paint starts where the last one stopped.
    sim->SetCurrentTick(sim->maxTicks);
    PaintAll();
    // The counter covers a single paint, so the rest of the moves must fit into one. The move at
    // drawnThere is counted again because it may have been drawn in part.
    EXPECT_EQ(sim->movesDrawnLastPaint, sim->Moves().size() - drawnThere);
    EXPECT_LT(Height(230, 150), 0xFFFF);
}

TEST_F(SimulationViewTest, AMoveAcrossTheCurrentTimeIsDrawnToItsFraction)
{
    // The path starts at cutting depth on the job's start point, so the long cut along X is the
    // one move that ends at X 200.
    job.AddOperation({ ChainPath({ { 0, 100, -2, 0 }, { 0, 100, -2 }, { 200, 100, -2, 10 } }) });
    sim->SetJob(&job.builder, Point3(0, 100, -2), true);
    PaintAll();
    // The long cut: find it and stop the clock in its middle.
    int cut = -1;
    for (int i = 0; i < sim->Moves().size(); ++i)
        if (sim->Moves()[i].end.x == 200.0f) cut = i;
    ASSERT_GE(cut, 0);
    const SimulationMove move = sim->Moves()[cut];
    const float middle = (move.startTime + move.endTime) / 2;
    sim->SetCurrentTick(int(middle * 200.0f));
    PaintAll();
    // The expected fraction comes from the whole tick, not from the exact middle. For a move from
    // 0 to 10.009 s the tick is 1000, or 5 s, and f is 0.49955, too far from 0.5 for the tolerance
    // below.
    const float f = (float(int(middle * 200.0f)) / 200.0f - move.startTime) / (move.endTime - move.startTime);
    EXPECT_EQ(sim->nextMove, cut);
    EXPECT_NEAR(sim->moveFraction, f, 1e-4f);
    EXPECT_NEAR(sim->toolPosition.x, 200.0f * f, 1e-2f);
    EXPECT_TRUE(sim->mapMarkerShown);
    EXPECT_NEAR(sim->mapMarker.x, 200.0f * f - 150.0f, 1e-2f);
    // The stock is cut up to the tool and not beyond.
    EXPECT_LT(Height(200.0f * f - 10.0f, 100), 0xFFFF);
    // The 6 mm tool reaches 3 mm past its centre, so 10 mm ahead is clear of it.
    EXPECT_EQ(Height(200.0f * f + 10.0f, 100), 0xFFFF);
}

TEST_F(SimulationViewTest, PaintsKeepToTheirBudgetUnlessReduceMotionIsOn)
{
    job.AddManyMoves(200);
    sim->SetJob(&job.builder, Point3(0, 0, 1), true);
    sim->paintBudgetMs = -1; // every 32 moves is over budget
    sim->repaint();
    EXPECT_TRUE(sim->lastPaintBudgetStop);
    // The budget is looked at after 32 moves, so a paint makes progress however small the budget
    // is.
    EXPECT_EQ(sim->movesDrawnLastPaint, 32);
    EXPECT_FALSE(sim->finished);

    prefs.ReduceMotion = true;
    // Playback starts over so that one paint can cover all the moves. The budget is still -1, so
    // the preference alone lifts the stop.
    sim->RestartPlayback();
    sim->repaint();
    EXPECT_FALSE(sim->lastPaintBudgetStop);
    EXPECT_EQ(sim->movesDrawnLastPaint, sim->Moves().size());
    EXPECT_TRUE(sim->finished);
}

TEST_F(SimulationViewTest, AMoveWithoutOperationIsDrawnButDoesNotCut)
{
    job.AddOperation({ ChainPath({ { 20, 50, -2, 0 }, { 20, 50, -2 }, { 200, 50, -2 } }) });
    // The tool belongs to the operation, so without one there is no diameter to cut with, though
    // the path runs 2 mm deep through the checked point.
    job.builder.results.first()->operation = nullptr;
    sim->SetJob(&job.builder, Point3(20, 50, -2), true);
    PaintAll();
    EXPECT_FALSE(sim->Moves().isEmpty());
    EXPECT_EQ(Height(100, 50), 0xFFFF);
}

TEST_F(SimulationViewTest, ZoomAndPanStayWithinTheirLimits)
{
    job.AddOperation({ ChainPath({ { 0, 0, 0 }, { 100, 40, 0 } }) });
    sim->SetJob(&job.builder, Point3(0, 0, 1), true);
    struct Case
    {
        float factor;
        int times;
        float zoom;
    };
    // Ten steps of 10 would multiply the zoom by 1e10 and twenty of 0.1 would take 5000 down to
    // 5e-17, so both runs end on a limit.
    for (const Case& c : { Case { 10.0f, 10, 5000.0f }, Case { 0.1f, 20, 0.001f } }) {
        for (int i = 0; i < c.times; ++i)
            sim->ZoomBy(c.factor);
        EXPECT_FLOAT_EQ(sim->zoom, c.zoom);
    }

    // At the smallest zoom a drag of 190 pixels is far longer than the job, which drives the pan
    // into its limits.
    sim->zoom = 0.001f;
    sim->tilt = 0.0f;
    sim->rotation = 0.0f;
    QTest::mousePress(sim, Qt::MiddleButton, Qt::NoModifier, QPoint(200, 200));
    QMouseEvent move(QEvent::MouseMove, QPointF(390, 10), sim->mapToGlobal(QPointF(390, 10)), Qt::NoButton,
        Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(sim, &move);
    // The limits here are 1.25 times the 100 x 40 mm job: 125 and 50. The sign depends on the
    // drag's direction and is left out.
    EXPECT_FLOAT_EQ(std::fabs(sim->panX), 125.0f);
    EXPECT_FLOAT_EQ(std::fabs(sim->panY), 50.0f);
    // Seen from the side, a vertical drag moves the view along Z instead of Y.
    sim->tilt = -90.0f;
    QMouseEvent down(QEvent::MouseMove, QPointF(390, 4000), sim->mapToGlobal(QPointF(390, 4000)),
        Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(sim, &down);
    EXPECT_FLOAT_EQ(std::fabs(sim->panZ), 100.0f);
    EXPECT_TRUE(sim->handledLast);
}

TEST_F(SimulationViewTest, WheelStepsZoomByAThirdOfANotch)
{
    job.AddOperation({ ChainPath({ { 0, 0, 0 }, { 100, 40, 0 } }) });
    sim->SetJob(&job.builder, Point3(0, 0, 1), true);
    struct Case
    {
        int delta;
        double factor;
    };
    // A notch is a delta of 120 and zooms by 1.1764705, about 1 / 0.85. A step of 40 takes the
    // cube root, about 1.0557, so three steps make one notch. 39 is short of a step and changes
    // nothing.
    const Case cases[] = { { 40, std::pow(1.1764705, 1.0 / 3.0) }, { 120, 1.1764705 },
        { -40, std::pow(0.85, 1.0 / 3.0) }, { 39, 1.0 } };
    for (const Case& c : cases) {
        sim->zoom = 1.0f;
        // Delta left over from the case before would otherwise add to this one.
        sim->wheelRest = 0;
        Wheel(sim, c.delta);
        EXPECT_NEAR(sim->zoom, c.factor, 1e-5) << c.delta;
    }
}

TEST_F(SimulationViewTest, ProjectionFollowsTheViewAndPointsBehindTheCameraStayFinite)
{
    job.AddOperation({ ChainPath({ { 0, 0, 0 }, { 100, 40, 0 } }) });
    sim->SetJob(&job.builder, Point3(0, 0, 1), true);
    sim->tilt = 0.0f;
    sim->rotation = 0.0f;
    sim->zoom = 1.0f;
    sim->UpdateViewTransform();
    // Orthographic, looking down: the job centre is the widget's centre.
    const QPointF centre = sim->ProjectToScreen(Point3(50, 20, 0));
    EXPECT_NEAR(centre.x(), 200.0, 1e-3);
    EXPECT_NEAR(centre.y(), 200.0, 1e-3);
    const Point3 back = sim->UnprojectToWorkPlane(QPointF(250, 150));
    const QPointF again = sim->ProjectToScreen(back);
    EXPECT_NEAR(again.x(), 250.0, 1e-2);
    EXPECT_NEAR(again.y(), 150.0, 1e-2);

    // A right click switches the projection; 0 is the perspective one, where the distance from the
    // camera divides X and Y.
    QTest::mouseClick(sim, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_EQ(sim->projection, 0);
    const QPointF ahead = sim->ProjectToScreen(Point3(50, 20, 0));
    EXPECT_NEAR(ahead.x(), 200.0, 1e-2);
    // Far above the camera the depth is negative: drawn at depth 0.001.
    const QPointF behind = sim->ProjectToScreen(Point3(51, 20, 10000));
    EXPECT_TRUE(std::isfinite(behind.x()) && std::isfinite(behind.y()));
    const Point3 q = sim->viewMatrix.Map(Point3(51, 20, 10000));
    ASSERT_LT(q.z, 0.001f);
    // 400 is the widget's size and 200 its centre: a q.x of 1 would land at 400200. The point is 1
    // mm off the axis because on it q.x is zero and the depth would not show.
    EXPECT_NEAR(behind.x(), q.x / 0.001 * 400.0 + 200.0, 1.0);
}
