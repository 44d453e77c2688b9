// The freehand and eraser tools driven through the design view with the
// window system's kind of events, at a pixel a millimetre.
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "editor/ToolMode.h"
#include "editor/shapetools/EraserTool.h"
#include "editor/shapetools/FreehandTool.h"

#include <algorithm>
#include <cmath>

namespace {

// Fixture for strokes, clicks and wheel turns sent to the view as window system events. Object
// snapping is switched off after the base set-up, so that the coordinates a test gives are not
// pulled towards shapes already on the page.
class EditWindowFreehand : public ViewToolsFixture
{
protected:
    void SetUp() override
    {
        ViewToolsFixture::SetUp();
        prefs.ObjSnapEnabled = false;
    }
    void TearDown() override
    {
        // The eraser size is static and outlives the tool and the view. Without this reset a size
        // set by one test would carry over into the next.
        EraserTool::SetEraserSize(5.0f);
        ViewToolsFixture::TearDown();
    }
    // Collects the current page's paths. The type test is what makes the static_cast valid, and
    // the pointers returned are the project's own shapes, not copies.
    QList<PathShape*> Paths() const
    {
        QList<Shape*> shapes;
        project.ListCurrentPageShapes(shapes, false);
        QList<PathShape*> out;
        for (Shape* s : shapes)
            if (s->GetType() == ShapeType::Path) out.append(static_cast<PathShape*>(s));
        return out;
    }
    // Press, a move every 2 pixels along the corners, release.
    void Stroke(std::initializer_list<Point2> corners)
    {
        // The list needs at least one corner, since the first is read before anything else. With a
        // single corner the loop below does not run and the stroke is a plain click.
        auto it = corners.begin();
        input.Move(*it);
        input.Press(*it);
        // The post-increment hands the old corner to prev while it moves on to the next, so each
        // pass covers one segment.
        for (auto prev = it++; it != corners.end(); prev = it++) {
            // The step count is cut to a whole number: from (10, 10) to (40, 20) is about 31.6
            // long, giving 15 steps of slightly over 2 pixels. The minimum of one step makes a
            // very short segment still reach its corner, and keeps the division below away from
            // zero.
            const int steps = std::max(1, int((*it - *prev).Length() / 2.0f));
            for (int s = 1; s <= steps; ++s)
                input.Move(Point2::Lerp(*prev, *it, float(s) / float(steps)));
        }
        input.Release(*(corners.end() - 1));
    }
    // Sends the wheel event directly to the view, so its effect is there on return. The delta goes
    // in as the vertical angle, where 120 is one notch of an ordinary wheel; the pixel delta stays
    // empty.
    void ShiftWheel(int delta, Qt::KeyboardModifiers m = Qt::ShiftModifier)
    {
        QWheelEvent e(QPointF(200, 100), edit->mapToGlobal(QPointF(200, 100)), QPoint(), QPoint(0, delta),
            Qt::NoButton, m, Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit.get(), &e);
    }
};

TEST_F(EditWindowFreehand, StrokesOfTheFreehandMode)
{
    SetMode(ToolMode_Freehand);
    ASSERT_NE(edit->Tool(), nullptr);
    EXPECT_STREQ(edit->Tool()->ToolName(), "Freehand");

    input.Move(Point2(10, 10));
    input.Press(Point2(10, 10));
    input.Release(Point2(10, 10));
    EXPECT_EQ(PageShapeCount(), 0) << "a click makes nothing";

    Stroke({ { 10, 10 }, { 40, 20 }, { 60, 10 } });
    ASSERT_EQ(Paths().size(), 1);
    EXPECT_FALSE(Paths().first()->IsClosed());
    EXPECT_EQ(UndoText(), QStringLiteral("Freehand"));
    // However many moves a stroke has, it is a single undo step.
    EXPECT_EQ(UndoCount(), 1);

    // Escape mid-stroke drops the stroke and keeps the tool.
    input.Move(Point2(10, 60));
    input.Press(Point2(10, 60));
    for (int x = 12; x <= 40; x += 2)
        input.Move(Point2(float(x), 60));
    EXPECT_TRUE(edit->Tool()->IsBusy());
    input.Key(Qt::Key_Escape);
    EXPECT_FALSE(edit->Tool()->IsBusy());
    EXPECT_STREQ(edit->Tool()->ToolName(), "Freehand");
    // The button is still down after Escape, so its release arrives with no stroke running. It
    // must not bring the dropped stroke back, hence still one path.
    input.Release(Point2(40, 60));
    EXPECT_EQ(Paths().size(), 1);
}

TEST_F(EditWindowFreehand, AStrokeFromAnOpenEndJoinsOnlyOnTheCurrentLayer)
{
    for (const int layer : { 0, 2 }) {
        SCOPED_TRACE(layer);
        // An empty history here lets the count of 1 further down stand for the stroke alone.
        UndoManager::Instance().Clear();
        PathShape* existing = AddPolyline({ { 0, 50 }, { 20, 50 } }, false, layer);
        SetMode(ToolMode_Freehand);
        // Within 3 pixels of the end: the point cursor, on the current layer only.
        input.Move(Point2(22, 50));
        auto* freehand = static_cast<FreehandTool*>(edit->Tool());
        // The pointer is 2 pixels from the end at (20, 50), so distance alone would allow the join
        // in both passes; only the layer differs.
        EXPECT_EQ(freehand->EndIndicator(), layer == 0);
        Stroke({ { 22, 50 }, { 40, 60 }, { 60, 60 } });
        // On layer 0 the stroke extends the existing path and the page keeps one. On layer 2 the
        // stroke becomes a second path.
        EXPECT_EQ(Paths().size(), layer == 0 ? 1 : 2);
        EXPECT_EQ(UndoCount(), 1);
        // Undo is called on the manager directly, so the view is told separately. Either way the
        // page must hold the very same object as before, not an equal copy.
        UndoManager::Instance().Undo();
        edit->NotifyUndoApplied();
        ASSERT_EQ(Paths().size(), 1);
        EXPECT_EQ(Paths().first(), existing);
        // The existing path is taken out and deleted so that the next layer starts from an empty
        // page.
        project.RemoveShape(existing, false);
        delete existing;
        UndoManager::Instance().Clear();
    }
}

TEST_F(EditWindowFreehand, AStrokeBackOverItsStartCloses)
{
    SetMode(ToolMode_Freehand);
    // Up a stem and back across it: a loop from the crossing.
    Stroke({ { 50, 20 }, { 50, 60 }, { 90, 60 }, { 90, 40.5f }, { 40, 40.5f } });
    ASSERT_EQ(Paths().size(), 1);
    PathShape* path = Paths().first();
    EXPECT_TRUE(path->IsClosed());
    // The last leg crosses the stem at (50, 40.5) and runs on to x = 40, while the stem starts
    // down at y = 20. Both tails must go: the limits of 49 and 39.5 leave 1 mm around the crossing
    // for the fitted curve.
    for (const Vert& v : path->verts()) {
        EXPECT_GE(v.pos.x, 49.0f);
        EXPECT_GE(v.pos.y, 39.5f) << "the stem's foot is cut off";
    }
}

TEST_F(EditWindowFreehand, ShiftWheelSizesTheEraserAndThePlainWheelZooms)
{
    SetMode(ToolMode_Eraser);
    struct Case
    {
        float before;
        int delta;
        float after;
    };
    // One notch is a factor of 1.05, so 240 applies it twice, giving 5.5125. The result is held
    // between 0.05 and 50: 49 would grow to 51.45 and 0.051 would shrink to about 0.0486. A delta
    // of zero changes nothing.
    const Case cases[] = {
        { 5.0f, 120, 5.25f },
        { 5.0f, -120, 5.0f / 1.05f },
        { 5.0f, 240, 5.0f * 1.05f * 1.05f },
        { 49.0f, 120, 50.0f },
        { 0.051f, -120, 0.05f },
        { 3.0f, 0, 3.0f },
    };
    for (const Case& c : cases) {
        EraserTool::SetEraserSize(c.before);
        const float pixel = edit->ViewPixelSize();
        ShiftWheel(c.delta);
        EXPECT_NEAR(EraserTool::EraserSize(), c.after, 1e-4f) << c.before << " " << c.delta;
        EXPECT_FLOAT_EQ(edit->ViewPixelSize(), pixel) << "Shift and the wheel do not zoom";
    }
    // The last case left the size at 3, so it is set again before the plain wheel is tried.
    EraserTool::SetEraserSize(5.0f);
    const float pixel = edit->ViewPixelSize();
    ShiftWheel(120, Qt::NoModifier);
    EXPECT_FLOAT_EQ(EraserTool::EraserSize(), 5.0f);
    EXPECT_NE(edit->ViewPixelSize(), pixel) << "the plain wheel zooms";
}

TEST_F(EditWindowFreehand, AnEraserClickCutsARoundSpotOutOfALine)
{
    AddPolyline({ { 0, 50 }, { 100, 50 } });
    SetMode(ToolMode_Eraser);
    // The size acts as a radius: 5 around x = 50 removes 45 to 55, a gap of 10.
    EraserTool::SetEraserSize(5.0f);
    input.Move(Point2(50, 50));
    input.Press(Point2(50, 50));
    input.Release(Point2(50, 50));
    const QList<PathShape*> paths = Paths();
    ASSERT_EQ(paths.size(), 2);
    QList<float> innerEnds;
    for (PathShape* p : paths) {
        // The vertices are mapped through the shape's transform before they are compared with
        // scene positions.
        const Matrix2 world = p->GetWorldTransform();
        for (const Vert* v : { &p->verts().first(), &p->verts().last() }) {
            const Point2 q = world.Map(v->pos);
            // Drops the line's outer ends at 0 and 100 and leaves the two made by the cut. Both
            // ends of each piece are looked at, and the result sorted, so neither the direction
            // nor the order of the pieces matters.
            if (q.x > 1 && q.x < 99) innerEnds.append(q.x);
        }
    }
    ASSERT_EQ(innerEnds.size(), 2);
    std::sort(innerEnds.begin(), innerEnds.end());
    EXPECT_NEAR(innerEnds[0], 45.0f, 0.1f);
    EXPECT_NEAR(innerEnds[1], 55.0f, 0.1f) << "a spot of the brush's diameter";
    EXPECT_EQ(UndoText(), QStringLiteral("Erase"));
}

} // namespace
