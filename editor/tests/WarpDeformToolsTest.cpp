// The warp and deform tools: symmetry of the dragged points, points sent
// home, undo inside the tool one move at a time, and what leaving the tool
// leaves in the history.
#include "editor/tests/ToolTestSupport.h"

#include "editor/shapetools/DeformTool.h"
#include "editor/shapetools/WarpTool.h"
#include "shapes/ArrayShape.h"
#include "undo/UndoChangeSelection.h"

namespace {

bool Near(const Point2& a, const Point2& b, float tolerance = 1e-3f)
{
    return (a - b).Length() < tolerance;
}

// Gives each test a selected 40 x 30 box with its lower left corner at (60, 60). The box is
// selected before a tool is made, and the home positions of the control points follow from its
// bounds. Object snap is off so that a dragged point lands exactly where the test puts it.
class WarpDeformTest : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        prefs.SetObjSnapEnabled(false);
        box = AddPolyline({ { 60, 60 }, { 100, 60 }, { 100, 90 }, { 60, 90 } }, true, 2);
        Select({ box });
    }
    // Holds the modifiers from press to release, since the tool reads them from the view, and then
    // clears them for the next drag. The single move goes straight to the target.
    void Drag(
        ControlPointTool& tool, const Point2& from, const Point2& to, Qt::KeyboardModifiers modifiers = {})
    {
        view.modifiers = modifiers;
        tool.MousePress(from);
        tool.MouseMove(to);
        tool.MouseRelease(to);
        view.modifiers = Qt::NoModifier;
    }
    QList<Shape*> TopShapes() const
    {
        QList<Shape*> out;
        for (MinNode* n = project.CurrentPage()->shapes.head; n; n = n->next)
            out.append(static_cast<Shape*>(n));
        return out;
    }
    // Maps the vertices to the world, because a remapped shape need not have the same transform as
    // its source. Only vertex positions are listed, not the control arms of curves.
    static QList<Point2> WorldVertices(Shape* s)
    {
        QList<Point2> out;
        const Matrix2 w = s->GetWorldTransform();
        for (const Vert& v : s->GetPath()->verts())
            out.append(w.Map(v.pos));
        return out;
    }
    PathShape* box = nullptr;
};

TEST_F(WarpDeformTest, CornersAtHomeReproduceTheOutline)
{
    for (const bool deform : { false, true }) {
        SCOPED_TRACE(deform ? "deform" : "warp");
        std::unique_ptr<ControlPointTool> tool;
        if (deform)
            tool = std::make_unique<DeformTool>(&view);
        else
            tool = std::make_unique<WarpTool>(&view);
        // The double click hits a corner that has not moved, yet still runs the mapping, here with
        // all points at home.
        ASSERT_TRUE(tool->DoubleClick(Point2(60, 60))) << "a point at home stays home";
        const QList<Shape*> shapes = TopShapes();
        ASSERT_EQ(shapes.size(), 1);
        // Even an unchanged outline comes out as a new shape in place of the box.
        ASSERT_NE(shapes.first(), box);
        const Rect2 b = shapes.first()->GetBounds();
        EXPECT_NEAR(b.x, 60.0f, 1e-3f);
        EXPECT_NEAR(b.y, 60.0f, 1e-3f);
        EXPECT_NEAR(b.width, 40.0f, 1e-3f);
        EXPECT_NEAR(b.height, 30.0f, 1e-3f);
        for (const Point2& p : WorldVertices(shapes.first())) {
            // This alone would accept a point on the extension of a side. Together with the bounds
            // checked above it puts every vertex on the outline, including vertices added by
            // splitting the sides.
            const bool onOutline = std::fabs(p.x - 60) < 1e-3f || std::fabs(p.x - 100) < 1e-3f
                || std::fabs(p.y - 60) < 1e-3f || std::fabs(p.y - 90) < 1e-3f;
            EXPECT_TRUE(onOutline) << p.x << "," << p.y;
        }
        // The middle of the box is about 8 from the nearest inner point of the deform grid and
        // farther from the corners.
        EXPECT_FALSE(tool->DoubleClick(Point2(80, 75))) << "away from every point";
        // The tool goes first, because leaving it still changes the history and the page. Then the
        // history and the selection are emptied, before the shapes they may point to are deleted.
        tool.reset();
        UndoManager::Instance().Clear();
        window.selection.shapes.clear();
        for (Shape* s : TopShapes()) {
            project.RemoveShape(s, false);
            delete s;
        }
        box = AddPolyline({ { 60, 60 }, { 100, 60 }, { 100, 90 }, { 60, 90 } }, true, 2);
        Select({ box });
    }
}

TEST_F(WarpDeformTest, SymmetryMirrorsTheDraggedPointOntoItsPartners)
{
    {
        WarpTool warp(&view);
        EXPECT_STREQ(warp.ToolName(), "Warp");
        QString text;
        bool replace = true;
        EXPECT_TRUE(warp.StatusText(text, replace));
        EXPECT_FALSE(replace);
        EXPECT_FALSE(text.contains(QLatin1String("{shift}")));
        // The corner at (x, y) with Shift: the one at (x + w, y) moves by the negated x.
        Drag(warp, Point2(60, 60), Point2(55, 58), Qt::ShiftModifier);
        // Corners are numbered column by column: 0 is (60, 60), 1 is (60, 90), 2 is (100, 60) and
        // 3 is (100, 90). Point 0 moves by (-5, -2), so its partner 2 moves by (5, -2) to (105,
        // 58).
        EXPECT_TRUE(Near(warp.CurrentPoints()[0], Point2(55, 58)));
        EXPECT_TRUE(Near(warp.CurrentPoints()[2], Point2(105, 58)));
        EXPECT_TRUE(Near(warp.CurrentPoints()[1], Point2(60, 90))) << "the others stay";
        EXPECT_TRUE(Near(warp.CurrentPoints()[3], Point2(100, 90)));
        EXPECT_EQ(UndoText(), QStringLiteral("Move Warp Points"));
    }
    // Leaving the tool replaces its own move steps with one step under another name, and a single
    // undo of that brings back the original box.
    EXPECT_EQ(UndoText(), QStringLiteral("Warp shapes"));
    UndoManager::Instance().Undo();
    EXPECT_EQ(TopShapes(), QList<Shape*> { box });

    DeformTool deform(&view);
    EXPECT_STREQ(deform.ToolName(), "Deform");
    ASSERT_EQ(deform.CurrentPoints().size(), 16);
    const QList<Point2> home = deform.HomePoints();
    // Column 1, row 2 sits at (x + w / 3, y + 2 h / 3).
    EXPECT_TRUE(Near(home[4 * 1 + 2], Point2(60 + 40.0f / 3, 80)));
    // The partner moves by the dragged point's shift times the factor. For (-4, -3), Shift moves
    // point 12 by (4, -3), Alt moves point 3 by (-4, 3), and both together move point 15 by (4,
    // 3).
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        int partner;
        Point2 factor;
    } cases[] = {
        { Qt::ShiftModifier, 12, { -1, 1 } },
        { Qt::AltModifier, 3, { 1, -1 } },
        { Qt::ShiftModifier | Qt::AltModifier, 15, { -1, -1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partner);
        const QList<Point2> before = deform.CurrentPoints();
        const Point2 from = before[0];
        const Point2 to = from + Point2(-4, -3);
        Drag(deform, from, to, c.modifiers);
        const Point2 d = deform.CurrentPoints()[0] - home[0];
        EXPECT_TRUE(Near(
            deform.CurrentPoints()[c.partner], home[c.partner] + Point2(d.x * c.factor.x, d.y * c.factor.y)));
        // Sending the point home takes its partner with it.
        view.modifiers = c.modifiers;
        // The same modifiers must be held here, since they choose the partner that goes home too.
        // This also leaves the grid at home for the next case.
        ASSERT_TRUE(deform.DoubleClick(deform.CurrentPoints()[0]));
        view.modifiers = Qt::NoModifier;
        EXPECT_TRUE(Near(deform.CurrentPoints()[0], home[0]));
        EXPECT_TRUE(Near(deform.CurrentPoints()[c.partner], home[c.partner]));
    }
}

TEST_F(WarpDeformTest, UndoInsideStepsBackOneMoveAndLeavingDecidesTheHistory)
{
    // Puts a foreign step on the history first. AllowUndo must then refuse because that step is
    // not the tool's, and not just because the history is empty.
    UndoManager::Instance().Push(new UndoChangeSelection(QList<Shape*> { box }));
    const int before = UndoCount();
    {
        WarpTool warp(&view);
        EXPECT_FALSE(warp.AllowUndo()) << "the newest step is not the tool's";
        Drag(warp, Point2(100, 90), Point2(110, 95));
        Drag(warp, Point2(60, 60), Point2(50, 55));
        EXPECT_TRUE(warp.AllowUndo());
        EXPECT_FALSE(project.HasShape(box));
        // Takes back only the newest drag: corner 0 returns home while corner 3 keeps its earlier
        // move.
        UndoManager::Instance().Undo();
        EXPECT_TRUE(Near(warp.CurrentPoints()[0], Point2(60, 60)));
        EXPECT_TRUE(Near(warp.CurrentPoints()[3], Point2(110, 95)));
        EXPECT_TRUE(warp.AllowRedo());
        ASSERT_EQ(TopShapes().size(), 1);
        EXPECT_NEAR(TopShapes().first()->GetBounds().Right(), 110.0f, 1e-3f)
            << "remapped at the earlier points";
        UndoManager::Instance().Undo();
        EXPECT_FALSE(warp.AllowUndo());
    }
    EXPECT_EQ(UndoCount(), before) << "all moves undone: no step";
    EXPECT_EQ(TopShapes(), QList<Shape*> { box }) << "and the shapes as before the tool";
    // The undone moves belong to a tool that is gone, so redo must not be able to reach them.
    EXPECT_FALSE(UndoManager::Instance().CanRedo());

    {
        DeformTool deform(&view);
        Drag(deform, Point2(100, 90), Point2(110, 95));
        Drag(deform, Point2(60, 60), Point2(50, 55));
        // A press near a point and a little tremor after it (under the drag
        // threshold) move nothing, and the click is no step.
        view.modifiers = Qt::NoModifier;
        const int steps = UndoCount();
        // The press is about 0.7 from point 12. The point must neither jump to the pointer on the
        // press nor follow a move of one pixel.
        deform.MousePress(Point2(100.5f, 60.5f));
        EXPECT_TRUE(Near(deform.CurrentPoints()[12], Point2(100, 60)));
        deform.MouseMove(view.Offset(Point2(100.5f, 60.5f), 1, 0));
        EXPECT_TRUE(Near(deform.CurrentPoints()[12], Point2(100, 60)));
        deform.MouseRelease(view.Offset(Point2(100.5f, 60.5f), 1, 0));
        EXPECT_TRUE(Near(deform.CurrentPoints()[12], Point2(100, 60)));
        EXPECT_EQ(UndoCount(), steps);
    }
    // Both drags end up in one step on top of the foreign one, and a single undo brings the box
    // back.
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Deform shapes"));
    EXPECT_FALSE(project.HasShape(box));
    UndoManager::Instance().Undo();
    EXPECT_TRUE(project.HasShape(box));
}

TEST_F(WarpDeformTest, ShapesTheMapperGivesNothingForStayInPlace)
{
    PathShape* source = AddPolyline({ { 70, 70 }, { 80, 70 } }, false, 2);
    auto* array = new ArrayShape;
    array->AddSourceShapes({ source });
    Add(array, 2);
    // One shape the mapper can handle and one it cannot, so the test shows that the second does
    // not stop the first from being replaced.
    Select({ box, array });
    {
        WarpTool warp(&view);
        Drag(warp, Point2(100, 90), Point2(110, 95));
        EXPECT_TRUE(project.HasShape(array)) << "an array warps to nothing and is kept";
        EXPECT_TRUE(window.selection.shapes.contains(array));
        EXPECT_FALSE(project.HasShape(box));
    }
    // The undo has to restore the box without removing or doubling the array, which never left the
    // page.
    UndoManager::Instance().Undo();
    EXPECT_TRUE(project.HasShape(box));
    EXPECT_TRUE(project.HasShape(array));
}

} // namespace
