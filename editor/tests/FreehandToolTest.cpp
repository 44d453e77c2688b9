// The freehand tool on the offscreen test view (4 pixels per millimetre):
// sampling, joining open path ends, closing loops and the one undo step.
#include "editor/tests/ToolTestSupport.h"

#include "editor/shapetools/FreehandTool.h"

#include <cmath>

namespace {

// Plays pointer strokes into a freehand drawing tool and checks the paths and undo steps that
// result. The helpers turn a few corner points into dense samples, replay them as one hover,
// press, drag and release, and collect the paths on the current page. Tests that look at a stroke
// in progress, such as its fitted pieces or the end it would join, send the moves themselves and
// check before the release. The undo history is one shared instance, so the loops that draw on the
// page undo, tidy up and clear it between cases.
class FreehandToolTest : public ToolFixture
{
protected:
    // The polyline through the corners, sampled every half millimetre (2 pixels).
    static QList<Point2> Sampled(std::initializer_list<Point2> corners)
    {
        QList<Point2> out;
        auto it = corners.begin();
        out.append(*it);
        // Needs at least one corner; a single one comes back as the only point, since the iterator
        // is then already at the end.
        for (auto prev = it++; it != corners.end(); prev = it++) {
            const float length = (*it - *prev).Length();
            // Rounding up keeps neighbouring samples no more than half a millimetre apart: from
            // (90, 70) to (100, 72) is 10.2 mm, which gives 21 steps. The minimum of one keeps the
            // division below valid when a corner is repeated.
            const int steps = std::max(1, int(std::ceil(length / 0.5f)));
            for (int s = 1; s <= steps; ++s)
                out.append(Point2::Lerp(*prev, *it, float(s) / float(steps)));
        }
        return out;
    }
    // The list must not be empty. The move before the press is the hover in which the tool can
    // already find a path end to start from.
    void Stroke(FreehandTool& tool, const QList<Point2>& points)
    {
        tool.MouseMove(points.first());
        tool.MousePress(points.first());
        for (int i = 1; i < points.size(); ++i)
            tool.MouseMove(points[i]);
        tool.MouseRelease(points.last());
    }
    QList<PathShape*> Paths() const
    {
        QList<Shape*> shapes;
        project.ListCurrentPageShapes(shapes, false);
        QList<PathShape*> out;
        for (Shape* s : shapes)
            if (s->GetType() == ShapeType::Path) out.append(static_cast<PathShape*>(s));
        return out;
    }
};

TEST_F(FreehandToolTest, AClickOrAStillPointerMakesNothing)
{
    FreehandTool tool(&view);
    const Point2 p(100, 75);
    tool.MousePress(p);
    EXPECT_TRUE(tool.IsBusy());
    EXPECT_FALSE(tool.AllowSelectionActions());
    tool.MouseMove(view.Offset(p, 0.4f, 0));
    EXPECT_EQ(tool.StrokePoints().size(), 1) << "less than half a pixel adds nothing";
    // The distance is measured straight: 0.3 both ways is 0.42 pixels, under the limit, although
    // the two offsets add up to 0.6.
    tool.MouseMove(view.Offset(p, 0.3f, 0.3f));
    EXPECT_EQ(tool.StrokePoints().size(), 1);
    tool.MouseMove(view.Offset(p, 0.6f, 0));
    EXPECT_EQ(tool.StrokePoints().size(), 2) << "half a pixel and more is a sample";
    // The distance counts from the last sample taken, not from the press: the same place again is
    // 0.6 pixels from the press but zero from the last sample.
    tool.MouseMove(view.Offset(p, 0.6f, 0));
    EXPECT_EQ(tool.StrokePoints().size(), 2);
    tool.Cancel();

    tool.MousePress(p);
    tool.MouseRelease(p);
    EXPECT_FALSE(tool.IsBusy());
    EXPECT_EQ(PageShapeCount(), 0);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(FreehandToolTest, AStrokeBecomesOneOpenPathInOneUndoStep)
{
    FreehandTool tool(&view);
    theApp.currentLayerIndex = 3;
    Stroke(tool, Sampled({ { 90, 70 }, { 100, 72 }, { 105, 80 } }));
    const QList<PathShape*> paths = Paths();
    ASSERT_EQ(paths.size(), 1);
    PathShape* path = paths.first();
    EXPECT_FALSE(path->IsClosed());
    EXPECT_EQ(path->GetLayer(), &layers[3]);
    // The fit replaces the 41 samples with fewer vertices, so only the two ends can be compared
    // with the stroke.
    const QList<Vert>& v = path->verts();
    ASSERT_GE(v.size(), 2);
    EXPECT_NEAR(v.first().pos.x, 90, 0.01f);
    EXPECT_NEAR(v.first().pos.y, 70, 0.01f);
    EXPECT_NEAR(v.last().pos.x, 105, 0.01f);
    EXPECT_NEAR(v.last().pos.y, 80, 0.01f);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Freehand"));
    UndoManager::Instance().Undo();
    EXPECT_EQ(PageShapeCount(), 0);
    EXPECT_FALSE(tool.IsBusy());
}

TEST_F(FreehandToolTest, EscapeDiscardsTheStroke)
{
    FreehandTool tool(&view);
    EXPECT_FALSE(tool.Cancel()) << "nothing to cancel";
    const QList<Point2> points = Sampled({ { 90, 70 }, { 100, 72 } });
    tool.MousePress(points.first());
    for (const Point2& p : points)
        tool.MouseMove(p);
    EXPECT_FALSE(tool.Pieces().isEmpty());
    EXPECT_TRUE(tool.Cancel());
    EXPECT_FALSE(tool.IsBusy());
    EXPECT_TRUE(tool.StrokePoints().isEmpty());
    // The button is still down after the cancel, so its release arrives later and must not create
    // a path.
    tool.MouseRelease(points.last());
    EXPECT_EQ(PageShapeCount(), 0);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(FreehandToolTest, AStrokeFromAnOpenPathEndContinuesItOnTheCurrentLayerOnly)
{
    struct Case
    {
        const char* name;
        int pathLayer;
        float gapPixels; // from the path's end to the press
        int expectedPaths;
    };
    const Case cases[] = {
        { "on the end", 0, 0.0f, 1 },
        { "within 3 pixels", 0, 2.5f, 1 },
        { "beyond 3 pixels", 0, 4.0f, 2 },
        { "another layer", 1, 0.0f, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first so that the count of one below covers this stroke alone.
        UndoManager::Instance().Clear();
        PathShape* existing = AddPolyline({ { 80, 75 }, { 90, 75 } }, false, c.pathLayer);
        FreehandTool tool(&view);
        // The gap is given in pixels and lies along the path's direction: 2.5 pixels put the press
        // at (90.625, 75).
        const Point2 start = view.Offset(Point2(90, 75), c.gapPixels, 0);
        QList<Point2> stroke = Sampled({ start, { 95, 80 }, { 100, 80 } });
        tool.MouseMove(stroke.first());
        EXPECT_EQ(tool.EndIndicator(), c.gapPixels <= 3.0f && c.pathLayer == 0);
        tool.MousePress(stroke.first());
        EXPECT_EQ(tool.LeadInCount(), c.expectedPaths == 1 ? 1 : 0);
        for (int i = 1; i < stroke.size(); ++i)
            tool.MouseMove(stroke[i]);
        if (c.expectedPaths == 1) {
            // The first piece leaves the path's end along its direction.
            ASSERT_FALSE(tool.Pieces().isEmpty());
            // The stroke itself sets off at 45 degrees, which would give an x of about 0.71; a
            // value near 1 shows that the direction comes from the old path.
            const Point2 d = SegmentStartDirection(tool.Pieces().first());
            EXPECT_GT(d.x, 0.99f);
        }
        tool.MouseRelease(stroke.last());
        const QList<PathShape*> paths = Paths();
        EXPECT_EQ(paths.size(), c.expectedPaths);
        EXPECT_EQ(UndoCount(), 1);
        EXPECT_EQ(UndoText(), QStringLiteral("Freehand"));
        if (c.expectedPaths == 1) {
            const QList<Vert>& v = paths.first()->verts();
            // The joined path may run either way, so the old start at x = 80 is accepted at either
            // end.
            const bool runsFromTheOldStart
                = std::abs(v.first().pos.x - 80) < 0.01f || std::abs(v.last().pos.x - 80) < 0.01f;
            EXPECT_TRUE(runsFromTheOldStart);
            EXPECT_FALSE(paths.first()->IsClosed());
        }
        UndoManager::Instance().Undo();
        ASSERT_EQ(Paths().size(), 1) << "one undo gives the old path back";
        // Undo must bring back the same object, not an equal copy, with its two original vertices.
        EXPECT_EQ(Paths().first(), existing);
        EXPECT_EQ(existing->verts().size(), 2);
        // Once off the page, the shape is deleted here. If it stayed, the next case would start
        // with two paths ending in the same place.
        project.RemoveShape(existing, false);
        delete existing;
        UndoManager::Instance().Clear();
    }
}

TEST_F(FreehandToolTest, AStrokeEndingNearAnotherPathsEndJoinsIt)
{
    AddPolyline({ { 110, 80 }, { 120, 80 } });
    FreehandTool tool(&view);
    // Ends 8 pixels from the path's start.
    QList<Point2> stroke = Sampled({ { 90, 70 }, { 100, 70 }, { 108, 80 } });
    tool.MouseMove(stroke.first());
    tool.MousePress(stroke.first());
    for (int i = 1; i < stroke.size(); ++i)
        tool.MouseMove(stroke[i]);
    // During the drag the indicator refers to the end of the stroke. Its reach is wider than the
    // one at the press: 8 pixels join here, while 4 were too many there.
    EXPECT_TRUE(tool.EndIndicator());
    EXPECT_NEAR(tool.EndTarget().position.x, 110, 1e-4f);
    tool.MouseRelease(stroke.last());
    const QList<PathShape*> paths = Paths();
    ASSERT_EQ(paths.size(), 1);
    const QList<Vert>& v = paths.first()->verts();
    const float ends[] = { v.first().pos.x, v.last().pos.x };
    EXPECT_TRUE((std::abs(ends[0] - 90) < 0.01f && std::abs(ends[1] - 120) < 0.01f)
        || (std::abs(ends[0] - 120) < 0.01f && std::abs(ends[1] - 90) < 0.01f));
    EXPECT_EQ(UndoCount(), 1);
}

TEST_F(FreehandToolTest, LoopsCloseAndScribblesStayOpen)
{
    struct Case
    {
        const char* name;
        QList<Point2> stroke;
        bool closed;
        Rect2 within; // where the closed path's points may lie
    };
    // In the first case the stroke's two ends are about 24 pixels apart, so only the crossing can
    // close it. The short scribble ends well within reach of its start but gets no further than
    // about 28 pixels away, which shows that nearness alone is not enough.
    const Case cases[] = {
        // Up a stem, round and back across the stem 5 mm above its foot: the
        // stem's foot and the end beyond the crossing are cut off.
        { "crossing its beginning",
            Sampled({ { 90, 65 }, { 90, 75 }, { 98, 75 }, { 98, 70.25f }, { 87, 70.25f } }), true,
            Rect2::FromPoints(Point2(89.9f, 70.1f), Point2(98.2f, 75.2f)) },
        // 40 pixels out and back to 8 pixels from the start.
        { "ending near its start", Sampled({ { 90, 70 }, { 100, 70 }, { 100, 80 }, { 90, 80 }, { 90, 72 } }),
            true, Rect2::FromPoints(Point2(89.8f, 69.8f), Point2(100.2f, 80.2f)) },
        // Never more than 30 pixels from the start, ending 4 pixels from it.
        { "a short scribble", Sampled({ { 90, 70 }, { 95, 70 }, { 95, 75 }, { 90, 71 } }), false, Rect2() },
        // Far out, but ending 20 pixels from the start.
        { "ending beyond 15 pixels",
            Sampled({ { 90, 70 }, { 100, 70 }, { 100, 80 }, { 90, 80 }, { 90, 75 } }), false, Rect2() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoManager::Instance().Clear();
        FreehandTool tool(&view);
        Stroke(tool, c.stroke);
        const QList<PathShape*> paths = Paths();
        ASSERT_EQ(paths.size(), 1);
        PathShape* path = paths.first();
        EXPECT_EQ(path->IsClosed(), c.closed);
        if (c.closed) {
            // This checks the vertices only, not the curves between them. A foot left at y = 65 or
            // an end left at x = 87 would fall outside the first case's box.
            for (const Vert& v : path->verts())
                EXPECT_TRUE(c.within.Contains(v.pos)) << v.pos.x << ", " << v.pos.y;
        } else {
            EXPECT_NEAR(path->verts().last().pos.x, c.stroke.last().x, 0.01f);
            EXPECT_NEAR(path->verts().last().pos.y, c.stroke.last().y, 0.01f);
        }
        EXPECT_EQ(UndoCount(), 1);
        // The page must be empty before the next case: the scribble leaves an open path starting
        // at (90, 70), exactly where the last stroke begins, and that stroke would continue it.
        UndoManager::Instance().Undo();
        EXPECT_EQ(PageShapeCount(), 0);
        UndoManager::Instance().Clear();
    }
}

TEST_F(FreehandToolTest, ThinningKeepsBothEndsAndDropsClosePoints)
{
    struct Case
    {
        QList<Point2> in;
        QList<Point2> out;
    };
    // In the second case 0.2 is too near 0 and goes, 0.6 stays, 0.7 is only 0.1 from the last kept
    // point and goes, and 2 stays as the end.
    const Case cases[] = {
        { { { 0, 0 }, { 0.1f, 0 } }, { { 0, 0 }, { 0.1f, 0 } } },
        { { { 0, 0 }, { 0.2f, 0 }, { 0.6f, 0 }, { 0.7f, 0 }, { 2, 0 } },
            { { 0, 0 }, { 0.6f, 0 }, { 2, 0 } } },
        // The last kept point too near the final one goes.
        { { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2.2f, 0 } }, { { 0, 0 }, { 1, 0 }, { 2.2f, 0 } } },
        // All too near: the first point stays.
        { { { 0, 0 }, { 0.1f, 0 }, { 0.2f, 0 } }, { { 0, 0 }, { 0.2f, 0 } } },
    };
    for (const Case& c : cases) {
        const QList<Point2> out = FreehandTool::SimplifyPolyline(c.in, 0.5f);
        // Stops here on a mismatch, because the loop below indexes both lists by the same count.
        // The input sizes all differ, so the printed one identifies the case.
        ASSERT_EQ(out.size(), c.out.size()) << c.in.size();
        for (int i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i].x, c.out[i].x, 1e-6f) << c.in.size() << " at " << i;
    }
}

TEST_F(FreehandToolTest, TheFitFollowsTheZoom)
{
    // The same circle of 10 mm radius, drawn at 4 and at 16 pixels per mm.
    QList<Point2> circle;
    // The arc covers 342 degrees, so it stays open. The sideways jitter of 0.08 mm is 0.32 pixels
    // at the first scale and 1.28 at the second, below the 2 pixel tolerance at both.
    for (int i = 0; i <= 300; ++i) {
        const float a = 1.9f * 3.14159265f * float(i) / 300.0f;
        circle.append(
            Point2(100 + 10 * std::cos(a), 75 + 10 * std::sin(a)) + Point2(0.08f * ((i % 3) - 1), 0));
    }
    int counts[2] = {};
    const float scales[] = { 4.0f, 16.0f };
    for (int k = 0; k < 2; ++k) {
        view.scale = scales[k];
        FreehandTool tool(&view);
        tool.MousePress(circle.first());
        for (const Point2& p : circle)
            tool.MouseMove(p);
        counts[k] = int(tool.Pieces().size());
        // Every sample lies within the tolerance (2 pixels) of the fit: check the piece ends.
        for (const FreehandPiece& piece : tool.Pieces()) {
            const float r = (piece.end - Point2(100, 75)).Length();
            // Allows 0.6 mm at 4 pixels per millimetre and 0.225 mm at 16; the extra 0.1 leaves
            // room for the jitter.
            EXPECT_NEAR(r, 10.0f, 2.0f / scales[k] + 0.1f);
        }
        // Dropping the stroke leaves no path on the page that the second round, starting at the
        // same point, could join.
        tool.Cancel();
    }
    // The finer scale shrinks the tolerance from 0.5 mm to 0.125 mm, which may need more pieces
    // but not fewer; equal counts pass.
    EXPECT_GE(counts[1], counts[0]);
}

} // namespace
