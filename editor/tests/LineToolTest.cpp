// The line tool on the offscreen test view: clicks and drags that place
// points, the rubber band, constraints, closing, extending and joining.
#include "editor/tests/ToolTestSupport.h"

#include "editor/shapetools/LineTool.h"

#include <QKeyEvent>

#include <cmath>
#include <memory>

namespace {

// 4 pixels per millimetre: 12 pixels are 3 mm.
class LineToolTest : public ToolFixture
{
protected:
    void SetUp() override
    {
        // The base setup comes first, so nothing it does to the preferences can undo the change
        // made after it. The two tests that need snapping switch it on again before they build a
        // tool.
        ToolFixture::SetUp();
        // Nothing to snap to unless a test puts it there.
        prefs.ObjSnapEnabled = false;
    }
    void Click(LineTool& tool, const Point2& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The modifiers sit on the view for the whole gesture and are cleared at its end, so a
        // later bare MouseMove runs without them.
        view.modifiers = m;
        tool.MouseMove(p);
        tool.MousePress(p);
        tool.MouseRelease(p);
        view.modifiers = Qt::NoModifier;
    }
    void DragPoint(LineTool& tool, const Point2& p, const Point2& handle)
    {
        tool.MouseMove(p);
        tool.MousePress(p);
        // The fractions are 0.25, 0.5, 0.75 and 1, so the last move already lies on the handle
        // when the button goes up. The float divisor matters: i / 4 in integers would stay at 0
        // until the last step.
        for (int i = 1; i <= 4; ++i)
            tool.MouseMove(Point2::Lerp(p, handle, i / 4.0f));
        tool.MouseRelease(handle);
    }
    bool Key(LineTool& tool, int key)
    {
        // The event lives on the stack and goes straight to the tool, without an event loop. The
        // result tells whether the tool consumed the key.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        return tool.KeyPress(&event);
    }
    // The newest path of the page.
    PathShape* Drawn() const
    {
        ProjectPage* page = project.CurrentPage();
        Shape* last = nullptr;
        // Walks the page's linked list to its tail, so a shape appended last is the one returned.
        // An empty page gives null.
        for (MinNode* n = page->shapes.head; n; n = n->next)
            last = static_cast<Shape*>(n);
        return last ? last->GetPath() : nullptr;
    }
};

TEST_F(LineToolTest, ClicksMakeNewLineThenOneAddLineGroupEach)
{
    LineTool tool(&view);
    EXPECT_FALSE(window.hint.isEmpty()) << "the S-key hint";
    Click(tool, Point2(20, 20));
    Click(tool, Point2(60, 20));
    PathShape* path = tool.Path();
    ASSERT_TRUE(path);
    // The committed segment and the rubber band to the pointer.
    tool.MouseMove(Point2(60, 60));
    EXPECT_EQ(path->verts().size(), 3);
    // One segment is committed, yet the count is 2: the segment that still follows the pointer
    // already holds a step.
    EXPECT_EQ(UndoCount(), 2);
    Click(tool, Point2(60, 60));
    Click(tool, Point2(100, 60));
    tool.MouseMove(Point2(120, 100));
    EXPECT_EQ(path->verts().size(), 5);
    EXPECT_TRUE(tool.Cancel()) << "Escape";
    EXPECT_EQ(path->verts().size(), 4) << "only the rubber band goes";
    EXPECT_EQ(path->prims().size(), 3);
    // Cancelling took the rubber band's step along, which leaves one "New Line" and two "Add line"
    // steps for the three committed segments.
    EXPECT_EQ(UndoCount(), 3);
    EXPECT_EQ(UndoText(), QStringLiteral("Add line"));
    // The two undos take back the segments to (100, 60) and (60, 60), so the path is left with its
    // first two points.
    UndoManager::Instance().Undo();
    UndoManager::Instance().Undo();
    EXPECT_EQ(UndoText(), QStringLiteral("New Line"));
    EXPECT_EQ(path->verts().size(), 2);
    EXPECT_FALSE(tool.Cancel()) << "nothing left to cancel";
}

TEST_F(LineToolTest, ADragOfTwelvePixelsMakesASmoothPoint)
{
    struct Case
    {
        float pixels;
        bool smooth;
    };
    // The cases lie on either side of the 12-pixel threshold: 12.5 pixels are 3.125 mm, 11 pixels
    // are 2.75 mm.
    const Case cases[] = { { 12.5f, true }, { 11.0f, false } };
    for (const Case& c : cases) {
        UndoManager::Instance().Clear();
        LineTool tool(&view);
        Click(tool, Point2(20, 20));
        const Point2 p(60, 20);
        DragPoint(tool, p, view.Offset(p, 0, -c.pixels));
        PathShape* path = tool.Path();
        ASSERT_TRUE(path) << c.pixels;
        const Vert& v = path->verts()[1];
        EXPECT_EQ(v.flags != 0, c.smooth) << c.pixels;
        if (c.smooth) {
            // At 4 pixels per millimetre the 12.5-pixel drag gives c0 an offset of 3.125 mm in y,
            // and c1 the same length the other way.
            EXPECT_NEAR(v.c0.y - v.pos.y, c.pixels / 4, 1e-3f);
            EXPECT_NEAR(v.c1.y - v.pos.y, -c.pixels / 4, 1e-3f) << "handles mirror each other";
            EXPECT_EQ(path->prims()[0].type, Prim::Bezier);
        } else {
            // The pointer was released 2.75 mm away, but a drag below the threshold counts as a
            // click, so the point stays where the button went down.
            EXPECT_NEAR(v.pos.x, 60.0f, 1e-4f);
            EXPECT_NEAR(v.pos.y, 20.0f, 1e-4f);
        }
        tool.Cancel();
    }
}

// The constrained offset is not a rotation that keeps the length. On a diagonal both components
// take the size of the larger one: 30 degrees gives (8.66, 8.66) from (8.66, 5). On an axis the
// smaller component becomes 0. The 24-degree case still goes to the axis although the diagonal is
// nearer, so the switch is not at 22.5 degrees. The -150 case checks that signs are kept.
TEST_F(LineToolTest, ShiftConstrainsToAxesAndDiagonals)
{
    struct Case
    {
        float degrees;
        Point2 expected; // for a 10 mm offset at that angle
    };
    const float c30 = 10 * std::cos(30 * 0.017453292f);
    const Case cases[] = {
        { 30, { c30, c30 } },
        { 20, { 10 * std::cos(20 * 0.017453292f), 0 } },
        { 24, { 10 * std::cos(24 * 0.017453292f), 0 } },
        { 70, { 0, 10 * std::sin(70 * 0.017453292f) } },
        { -150, { -c30, -c30 } },
    };
    for (const Case& c : cases) {
        const float a = c.degrees * 0.017453292f;
        // A reference away from the origin shows that the angle is taken from r and not from (0,
        // 0).
        const Point2 r(5, 5);
        const Point2 q = LineTool::ConstrainAngle(r + Point2(std::cos(a), std::sin(a)) * 10.0f, r);
        EXPECT_NEAR(q.x - r.x, c.expected.x, 1e-4f) << c.degrees;
        EXPECT_NEAR(q.y - r.y, c.expected.y, 1e-4f) << c.degrees;
    }

    LineTool tool(&view);
    Click(tool, Point2(20, 20));
    view.modifiers = Qt::ShiftModifier;
    // The offset (8.66, 5) is the 30-degree case again, now through the view's modifiers. No click
    // follows, so the vertex checked below is the rubber band's end.
    tool.MouseMove(Point2(20 + 8.66f, 25));
    view.modifiers = Qt::NoModifier;
    const Vert& end = tool.Path()->verts()[1];
    EXPECT_NEAR(end.pos.x - 20, end.pos.y - 20, 1e-4f) << "a 30-degree segment becomes the diagonal";
}

TEST_F(LineToolTest, ClickingTheFirstPointClosesThePath)
{
    LineTool tool(&view);
    Click(tool, Point2(20, 20));
    Click(tool, Point2(60, 20));
    Click(tool, Point2(60, 60));
    // The pointer is kept here because the closing click makes tool.Path() null.
    PathShape* path = tool.Path();
    Click(tool, Point2(20, 20));
    EXPECT_TRUE(path->IsClosed());
    EXPECT_EQ(tool.CurrentState(), LineTool::Idle);
    EXPECT_EQ(tool.Path(), nullptr);
    // Two clicked segments and the closing one. Object snapping is off in this test, so closing
    // does not depend on it.
    EXPECT_EQ(path->prims().size(), 3);
    for (const Prim& pr : path->prims())
        EXPECT_EQ(pr.type, Prim::Line);
}

TEST_F(LineToolTest, TheCKeyClosesAndSmoothModeMakesAutomaticHandles)
{
    LineTool tool(&view);
    EXPECT_TRUE(Key(tool, Qt::Key_S));
    EXPECT_TRUE(tool.SmoothMode());
    Click(tool, Point2(20, 20));
    Click(tool, Point2(60, 20));
    Click(tool, Point2(60, 60));
    PathShape* path = tool.Path();
    // The middle point sits between its neighbours' directions.
    const Vert& mid = path->verts()[1];
    EXPECT_EQ(mid.flags, 1);
    // The neighbours are (20, 20) and (60, 60), so the tangent runs along (1, 1), or 0.7071 in
    // each component when normalized. The control's length is 0.35 of the 40 mm to the next point,
    // which is 14 mm.
    const Point2 dir = (mid.c0 - mid.pos).Normalized();
    EXPECT_NEAR(dir.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(dir.y, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR((mid.c0 - mid.pos).Length(), 40 * 0.35f, 1e-3f);
    EXPECT_TRUE(Key(tool, Qt::Key_C));
    EXPECT_TRUE(path->IsClosed());
    EXPECT_TRUE(Key(tool, Qt::Key_C)) << "consumed with nothing to close";
}

TEST_F(LineToolTest, AStartNodeOnTheCurrentLayerIsExtendedOneOnAnotherIsNot)
{
    prefs.ObjSnapEnabled = true;
    // The two paths differ in their last argument, the layer: 3 for this one and 0 for the one
    // that may be extended.
    PathShape* other = AddPolyline({ { 20, 100 }, { 60, 100 } }, false, 3);
    PathShape* mine = AddPolyline({ { 20, 20 }, { 60, 20 } }, false, 0);
    {
        LineTool tool(&view);
        Click(tool, Point2(20, 100));
        EXPECT_NE(tool.Path(), other) << "another layer's path starts a new line";
        tool.Cancel();
    }
    UndoManager::Instance().Clear();
    {
        LineTool tool(&view);
        // This click lands on the first vertex of the path. New points are added at the end of the
        // vertex list, so the path has to be turned round, and the checks below find (60, 20)
        // first and (20, 60) last.
        Click(tool, Point2(20, 20));
        EXPECT_EQ(tool.Path(), mine);
        Click(tool, Point2(20, 60));
        tool.Cancel();
    }
    EXPECT_EQ(mine->verts().size(), 3);
    EXPECT_EQ(mine->prims().size(), 2);
    const QList<Vert>& V = mine->verts();
    EXPECT_NEAR(V.last().pos.y, 60.0f, 1e-4f) << "extended at its start, which is now its end";
    EXPECT_NEAR(V.first().pos.x, 60.0f, 1e-4f);
}

TEST_F(LineToolTest, EndingOnAnotherPathsEndJoinsThem)
{
    prefs.ObjSnapEnabled = true;
    PathShape* target = AddPolyline({ { 100, 20 }, { 100, 60 } });
    LineTool tool(&view);
    Click(tool, Point2(20, 20));
    Click(tool, Point2(60, 20));
    PathShape* drawn = tool.Path();
    tool.MouseMove(Point2(100, 20));
    Click(tool, Point2(100, 20));
    EXPECT_EQ(tool.CurrentState(), LineTool::Idle);
    // Joining makes a new shape in place of both paths, so neither old pointer is on the page any
    // more and the result is looked up as the newest shape.
    EXPECT_FALSE(project.HasShape(target));
    EXPECT_FALSE(project.HasShape(drawn));
    PathShape* joined = Drawn();
    ASSERT_TRUE(joined);
    // One drawn segment, the one from (60, 20) to (100, 20), and the target's own.
    EXPECT_EQ(joined->prims().size(), 3);
}

TEST_F(LineToolTest, StatusShowsTheTurnAngle)
{
    struct Case
    {
        Point2 third;
        // The angle lies between the two arms at the middle point, so going straight on reads 180
        // and not 0. Either sign is accepted.
        QStringList angles;
    };
    const Case cases[] = {
        { { 100, 20 }, { QStringLiteral("180.000"), QStringLiteral("-180.000") } },
        { { 60, 60 }, { QStringLiteral("-90.000"), QStringLiteral("90.000") } },
    };
    for (const Case& c : cases) {
        LineTool tool(&view);
        Click(tool, Point2(20, 20));
        Click(tool, Point2(60, 20));
        tool.MouseMove(c.third);
        QString text;
        // Starts as false, so the true expected below must come from the call.
        bool replace = false;
        ASSERT_TRUE(tool.StatusText(text, replace));
        EXPECT_TRUE(replace);
        // A start of -1 picks the last field of the text, which is where the angle stands.
        const QString angle = text.section(QStringLiteral(",  "), -1);
        EXPECT_TRUE(c.angles.contains(angle)) << text.toStdString();
        tool.Cancel();
        UndoManager::Instance().Clear();
    }
}

TEST_F(LineToolTest, LeavingTheToolDropsTheRubberBandAndFinishesTheLine)
{
    PathShape* path = nullptr;
    {
        LineTool tool(&view);
        Click(tool, Point2(20, 20));
        Click(tool, Point2(60, 20));
        Click(tool, Point2(60, 60));
        tool.MouseMove(Point2(150, 140));
        // The page holds the path, so this pointer can still be used after the tool's scope ends.
        // Four vertices are the three clicked points and the rubber band's end.
        path = tool.Path();
        EXPECT_EQ(path->verts().size(), 4);
    }
    EXPECT_EQ(path->verts().size(), 3) << "no segment to where the pointer was";
    EXPECT_EQ(path->prims().size(), 2);
    // One "New Line" and one "Add line": the dropped rubber band leaves no step behind.
    EXPECT_EQ(UndoCount(), 2);
    for (const Vert& v : path->verts()) {
        EXPECT_EQ(v.flags, 0);
    }
    // Finished lines carry the plain handles of straight segments.
    EXPECT_EQ(path->verts()[0].c0, Point2(1.0f, 0.0f));
    EXPECT_EQ(window.hint, QString()) << "the hint goes with the tool";
}

} // namespace
