// The troubleshooter tool: which operations it examines, what it finds and
// where it sends the view.
#include "editor/tests/PaintRecorder.h"
#include "editor/tests/ToolTestSupport.h"

#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "core/CutRegistry.h"
#include "editor/previewtools/TroubleShooterTool.h"
#include "editor/previewtools/TroubleshooterPanel.h"

#include <QDir>
#include <QTest>

namespace {

// Stands in for a real view by noting each requested zoom instead of carrying it out. FromPoints
// turns the two corners into one box, so tests can compare the last zoom or count how many were
// asked for.
class ZoomView : public OffscreenToolView
{
public:
    using OffscreenToolView::OffscreenToolView;
    void ZoomToRect(const Point2& a, const Point2& b) override { zooms.append(Rect2::FromPoints(a, b)); }
    QList<Rect2> zooms;
};

// Detaches itself when it goes first, as the dialog does.
class FakePanel : public TroubleshooterPanel
{
public:
    // Tests declare the panel after the tool, so the panel is destroyed first. Clearing the tool's
    // dialog here keeps the tool from holding on to a panel that no longer exists.
    ~FakePanel()
    {
        if (tool) tool->SetDialog(nullptr);
    }
    void SetOperations(const QList<CutSetting*>& list) override { operations = list; }
    void SetCounts(int self, int cross, int open) override { counts = { self, cross, open }; }
    void SetTool(TroubleShooterTool* t) override { tool = t; }
    QList<CutSetting*> operations;
    QList<int> counts;
    TroubleShooterTool* tool = nullptr;
};

class TroubleShooter : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        // Set only after the base fixture is up. The tool is given just a view, so it has to find
        // the operations through this application-wide pointer.
        theApp.cutRegistry = &registry;
    }
    void TearDown() override
    {
        // The history is emptied first, while the operations and shapes its steps may refer to
        // still exist. The global pointer is cleared before the base fixture is taken down, so
        // nothing later reaches this test's registry.
        UndoManager::Instance().Clear();
        registry.Clear();
        theApp.cutRegistry = nullptr;
        ToolFixture::TearDown();
    }

    // Registers the operation before assigning shapes to it. The same shape may be handed to
    // several operations, as the first test does. Callers keep only a plain pointer and never
    // delete it; TearDown clears the registry.
    template<class Op> Op* AddOperation(const QList<Shape*>& shapes)
    {
        auto* op = new Op;
        registry.AddCut(op);
        for (Shape* shape : shapes)
            registry.AssignShape(shape, op);
        return op;
    }
    // Crosses itself once, at (15, 15).
    PathShape* BowTie() { return AddPolyline({ { 10, 10 }, { 20, 20 }, { 20, 10 }, { 10, 20 } }, true); }

    CutRegistry registry;
    ZoomView zoomView { &window };
};

::testing::AssertionResult SameBox(const Rect2& a, const Rect2& b)
{
    // Boxes come from float arithmetic, so position and size are compared within 0.0001 rather
    // than exactly.
    if (std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.width - b.width) < 1e-4f
        && std::abs(a.height - b.height) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "(" << a.x << ", " << a.y << ", " << a.width << " x " << a.height << ") is not (" << b.x << ", "
        << b.y << ", " << b.width << " x " << b.height << ")";
}

} // namespace

TEST_F(TroubleShooter, WhatEachKindIsExaminedFor)
{
    PathShape* line = AddPolyline({ { 0, 0 }, { 30, 0 } });
    PathShape* bowTie = BowTie();
    // A circle drawn as a path whose last point lies on its first one.
    PathShape* ring = AddPolyline({ { 50, 0 }, { 60, 0 }, { 60, 10 }, { 50, 0 } });

    // The line and the bow tie go into four operations, so the differences in the results below
    // come from the kind of operation and its side, not from the geometry.
    auto* onLine = AddOperation<Cut_Profile>({ line, bowTie });
    onLine->whichSide = 0;
    auto* outside = AddOperation<Cut_Profile>({ line, bowTie });
    outside->whichSide = 1;
    auto* pocket = AddOperation<Cut_Pocket>({ line, bowTie, ring });
    auto* closedOnly = AddOperation<Cut_Pocket>({ ring });
    AddOperation<Cut_Drill>({ line, bowTie });

    TroubleShooterTool tool(&zoomView);
    EXPECT_STREQ(tool.ToolName(), "Troubleshooter");
    EXPECT_TRUE(tool.AllowSelectionActions());
    // The list comparison also fixes the order: outside was added before pocket and has to come
    // first.
    EXPECT_EQ(tool.ProblemOperations(), (QList<CutSetting*> { outside, pocket }))
        << "an on-the-line profile, a closed-only pocket and a drill are not listed";

    OperationProblems found;
    ASSERT_TRUE(TroubleShooterTool::AnalyseOperation(outside, found));
    EXPECT_EQ(found.selfIntersections.size(), 1);
    EXPECT_TRUE(found.openEnds.isEmpty()) << "a side profile is never checked for open ends";
    // The same result object is passed in again with the bow tie's crossing still in it from the
    // previous call. The exact lists expected below hold only if each analysis starts from empty
    // lists.
    ASSERT_TRUE(TroubleShooterTool::AnalyseOperation(pocket, found));
    EXPECT_EQ(found.selfIntersections, (QList<Point2> { Point2(15, 15) }));
    EXPECT_EQ(found.openEnds, (QList<Point2> { Point2(0, 0), Point2(30, 0) })) << "the ring is not open";
    // One self-crossing of the bow tie plus the two ends of the line make 3. The ring adds nothing
    // although it was not created as closed, because its last point meets its first.
    EXPECT_EQ(found.problemCount, 3);
    EXPECT_FALSE(TroubleShooterTool::AnalyseOperation(closedOnly, found));
    EXPECT_FALSE(TroubleShooterTool::AnalyseOperation(onLine, found));
}

TEST_F(TroubleShooter, ShapesOfOneOperationCrossingEachOther)
{
    // The right side of a, x = 20, meets the bottom of b, y = 10, at (20, 10), and the top of a, y
    // = 20, meets the left side of b, x = 10, at (10, 20). Those two points are opposite corners
    // of the expected problem box, while the shapes' box covers both squares from 0 to 30.
    PathShape* a = AddPolyline({ { 0, 0 }, { 20, 0 }, { 20, 20 }, { 0, 20 } }, true);
    PathShape* b = AddPolyline({ { 10, 10 }, { 30, 10 }, { 30, 30 }, { 10, 30 } }, true);
    auto* pocket = AddOperation<Cut_Pocket>({ a, b });
    OperationProblems found;
    ASSERT_TRUE(TroubleShooterTool::AnalyseOperation(pocket, found));
    EXPECT_TRUE(found.selfIntersections.isEmpty());
    EXPECT_EQ(found.intersections.size(), 2);
    EXPECT_TRUE(SameBox(found.problemBounds, Rect2::FromCoords(10, 20, 20, 10)));
    EXPECT_TRUE(SameBox(found.shapesBounds, Rect2::FromCoords(0, 0, 30, 30)));
}

TEST_F(TroubleShooter, SteppingAndZooming)
{
    auto* pocket = AddOperation<Cut_Pocket>({ BowTie() });
    TroubleShooterTool tool(&zoomView);
    FakePanel panel;
    // Attaching the panel is enough to hand it the tool and the list of operations; no operation
    // has to be picked first.
    tool.SetDialog(&panel);
    EXPECT_EQ(panel.tool, &tool);
    EXPECT_EQ(panel.operations, QList<CutSetting*> { pocket });

    tool.SetCurrentOperation(pocket);
    EXPECT_EQ(panel.counts, (QList<int> { 1, 0, 0 }));
    // Picking an operation only shows its counts. The index stays at -1, meaning no problem is in
    // focus until the first step.
    EXPECT_EQ(tool.CurrentIndex(), -1);
    // The single point's box has no size: the view goes to the stock's middle.
    ASSERT_EQ(zoomView.zooms.size(), 1);
    EXPECT_TRUE(SameBox(zoomView.zooms.last(), Rect2::FromCoords(0, 0, 100, 100)));

    tool.minimumFocusExtent = 2.0f;
    tool.NextProblem();
    EXPECT_EQ(tool.CurrentIndex(), 0);
    EXPECT_TRUE(SameBox(zoomView.zooms.last(), Rect2::FromCoords(14, 14, 16, 16)))
        << "a 2 x 2 mm box around the point";
    // With a single problem, stepping either way from index 0 leads back to index 0.
    tool.NextProblem();
    EXPECT_EQ(tool.CurrentIndex(), 0) << "wraps round";
    tool.PreviousProblem();
    EXPECT_EQ(tool.CurrentIndex(), 0);
    // A new extent takes effect at the next focus. FocusCurrent zooms again without stepping: 0.5
    // around 15 gives 14.75 to 15.25.
    tool.minimumFocusExtent = 0.5f;
    tool.FocusCurrent();
    EXPECT_TRUE(SameBox(zoomView.zooms.last(), Rect2::FromCoords(14.75f, 14.75f, 15.25f, 15.25f)));

    // Nothing picked: counts 0, 0, 0, the stock's middle, and stepping
    // neither moves the index nor the view.
    tool.SetCurrentOperation(nullptr);
    EXPECT_EQ(panel.counts, (QList<int> { 0, 0, 0 }));
    EXPECT_TRUE(SameBox(zoomView.zooms.last(), Rect2::FromCoords(0, 0, 100, 100)));
    // The number of zooms is kept because the last box alone would not reveal a repeated zoom to
    // the same place.
    const qsizetype zooms = zoomView.zooms.size();
    tool.NextProblem();
    tool.PreviousProblem();
    EXPECT_EQ(tool.CurrentIndex(), -1);
    EXPECT_EQ(zoomView.zooms.size(), zooms);
}

TEST_F(TroubleShooter, StepsRunOverAllThreeListsInOrder)
{
    PathShape* line = AddPolyline({ { 0, 0 }, { 30, 0 } });
    auto* pocket = AddOperation<Cut_Pocket>({ line, BowTie() });
    TroubleShooterTool tool(&zoomView);
    tool.SetCurrentOperation(pocket);
    tool.minimumFocusExtent = 2.0f;
    // The order is self-crossings, crossings between shapes, then open ends. The line at y = 0
    // stays clear of the bow tie, which starts at y = 10, so the middle list is empty and is
    // stepped over.
    const QList<Point2> expected = { Point2(15, 15), Point2(0, 0), Point2(30, 0) };
    // Four steps over three problems: the last one has 3 % 3 = 0 and must be back at (15, 15).
    // That leaves the index at 0 for the backward step after the loop.
    for (int step = 0; step < 4; ++step) {
        tool.NextProblem();
        const Point2 p = expected[step % 3];
        EXPECT_TRUE(SameBox(zoomView.zooms.last(), Rect2::FromCoords(p.x - 1, p.y - 1, p.x + 1, p.y + 1)))
            << step;
    }
    tool.PreviousProblem();
    EXPECT_EQ(tool.CurrentIndex(), 2) << "from the first back to the last";
}

TEST_F(TroubleShooter, NoProblemsAnywhere)
{
    // A closed triangle has no crossings and no open ends, so its pocket is of a kind that gets
    // examined and still must not be listed.
    AddOperation<Cut_Pocket>({ AddPolyline({ { 0, 0 }, { 20, 0 }, { 20, 20 } }, true) });
    TroubleShooterTool tool(&zoomView);
    FakePanel panel;
    tool.SetDialog(&panel);
    EXPECT_TRUE(panel.operations.isEmpty());
}

TEST_F(TroubleShooter, MarkersBlinkAndTheBannerShows)
{
    auto* pocket = AddOperation<Cut_Pocket>({ AddPolyline({ { 0, 0 }, { 30, 0 } }) });
    TroubleShooterTool tool(&view);
    tool.SetCurrentOperation(pocket);
    for (bool on : { false, true }) {
        SCOPED_TRACE(on);
        // qWaitFor keeps the event loop running, which the blink timer needs, and returns as soon
        // as the phase matches. The 10 seconds are only an upper limit for slow machines.
        EXPECT_TRUE(QTest::qWaitFor([&] { return tool.BlinkOn() == on; }, 10000));
        ASSERT_EQ(tool.BlinkOn(), on) << "the 500 ms timer flips the markers";
        PaintRecorder recorder;
        {
            // The inner scope ends the painter before the recorded items are read.
            QPainter painter(&recorder);
            tool.Paint(&painter, view.SceneToWidget());
        }
        // Only the marker at the line's far end is looked at. Its 12 x 12 size is in widget
        // pixels; it is filled with a black pen in the on phase and hollow with a green one in the
        // off phase.
        const QList<PaintItem> marks = recorder.At(view.MapFromScene(Point2(30, 0)));
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks[0].kind, PaintItem::Rect);
        EXPECT_EQ(marks[0].rect.size(), QSizeF(12, 12));
        EXPECT_EQ(marks[0].Filled(), on);
        EXPECT_EQ(marks[0].pen.color(), on ? QColor(Qt::black) : QColor(Qt::green));
    }
}

TEST_F(TroubleShooter, ScreenshotOfTheMarkers)
{
    // Runs only when the variable names a folder for the picture; otherwise the test is skipped,
    // not failed.
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    // The scene shows all three kinds of problem: two open ends on the line, crossings of the
    // squares at (150, 90) and (130, 110), and the bow tie's own crossing.
    PathShape* line = AddPolyline({ { 40, 40 }, { 90, 60 } });
    PathShape* a = AddPolyline({ { 100, 60 }, { 150, 60 }, { 150, 110 }, { 100, 110 } }, true);
    PathShape* b = AddPolyline({ { 130, 90 }, { 170, 90 }, { 170, 130 }, { 130, 130 } }, true);
    auto* pocket = AddOperation<Cut_Pocket>({ line, a, b, BowTie() });
    TroubleShooterTool tool(&view);
    tool.SetCurrentOperation(pocket);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tool.BlinkOn(); }, 10000));
    EXPECT_TRUE(
        view.Render(&tool, &project).save(QDir(dir).filePath(QStringLiteral("troubleshooter_markers.png"))));
}
