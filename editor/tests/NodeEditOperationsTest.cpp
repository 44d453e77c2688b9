// The node tool's path edits: deleting segments, smoothing, lines and
// curves, breaking and aligning.
#include "editor/tests/ToolTestSupport.h"

#include "editor/shapetools/NodeEditTool.h"

#include <cmath>

namespace {

// Runs the node tool's editing operations directly on small paths, without mouse or keys, and
// checks geometry, selection and undo steps after each. A test adds polylines to the page, names a
// segment by index, parameter and shape or a node through NodeOf, and calls the operation. Undo
// texts tell which branch an operation took, and an unchanged step count shows that a call had
// nothing to do. Several tests reuse one tool and one undo history, so later counts build on
// earlier calls.
class NodeEditOperationsTest : public ToolFixture
{
protected:
    NodeRef NodeOf(PathShape* path, int vertex)
    {
        // The reference is a snapshot: position and controls are copied from the vertex as it is
        // now. It has to be made anew after an edit that moves them, which is why the tests call
        // this right at each operation.
        NodeRef n;
        n.vertex = vertex;
        n.parts = NodeRef::WholeVertex;
        n.shape = path;
        n.pos = path->verts()[vertex].pos;
        n.c0 = path->verts()[vertex].c0;
        n.c1 = path->verts()[vertex].c1;
        return n;
    }
    static void ExpectPoint(const Point2& p, float x, float y, const char* what)
    {
        EXPECT_NEAR(p.x, x, 1e-4f) << what;
        EXPECT_NEAR(p.y, y, 1e-4f) << what;
    }
};

TEST_F(NodeEditOperationsTest, DeletingASegmentDeletesShortensSplitsOrOpens)
{
    NodeEditTool tool(&view);
    // The only segment: the shape goes.
    PathShape* single = AddPolyline({ { 10, 10 }, { 40, 10 } });
    Select({ single });
    tool.DeleteLine({ 0, 0.5f, single });
    EXPECT_FALSE(project.HasShape(single));
    EXPECT_EQ(UndoText(), QStringLiteral("Delete selection"));

    // An interior segment of an open path: two paths take its place.
    PathShape* chain = AddPolyline({ { 10, 50 }, { 40, 50 }, { 70, 50 }, { 100, 50 } });
    PathShape* other = AddPolyline({ { 10, 90 }, { 40, 90 } });
    // The unaffected shape is selected first, so the checks can show that the two pieces take the
    // place of the chain and leave the order of the rest alone.
    Select({ other, chain });
    tool.DeleteLine({ 1, 0.5f, chain });
    EXPECT_FALSE(project.HasShape(chain));
    EXPECT_EQ(UndoText(), QStringLiteral("Delete line"));
    ASSERT_EQ(window.selection.Count(), 3);
    EXPECT_EQ(window.selection.shapes[0], other);
    PathShape* first = window.selection.shapes[1]->GetPath();
    PathShape* second = window.selection.shapes[2]->GetPath();
    ASSERT_EQ(first->prims().size(), 1);
    ASSERT_EQ(second->prims().size(), 1);
    EXPECT_EQ(first->verts().size(), 2);
    // The end is reached through the segment's p1, since segments refer to vertices by index and
    // the order of the vertex list is not assumed.
    ExpectPoint(first->verts()[first->prims()[0].p1].pos, 40, 50, "the first piece ends before the gap");
    ExpectPoint(second->verts()[second->prims()[0].p0].pos, 70, 50, "the second starts after it");
    UndoManager::Instance().Undo();
    EXPECT_TRUE(project.HasShape(chain));
    // Undo brings back the selection as well as the shape, in the old order.
    EXPECT_EQ(window.selection.shapes, (QList<Shape*> { other, chain }));

    // A segment at an end shortens the path; one of a closed path opens it.
    PathShape* end = AddPolyline({ { 10, 120 }, { 40, 120 }, { 70, 120 } });
    tool.DeleteLine({ 1, 0.5f, end });
    EXPECT_EQ(end->prims().size(), 1);
    // The capital L matters: "Delete Line" belongs to the edit that keeps the shape, "Delete line"
    // to the split above that replaces it.
    EXPECT_EQ(UndoText(), QStringLiteral("Delete Line"));
    PathShape* square = AddPolyline({ { 120, 10 }, { 150, 10 }, { 150, 40 }, { 120, 40 } }, true);
    // A closed path of four segments keeps the other three in the same shape, now open, so no
    // second path is needed.
    tool.DeleteLine({ 2, 0.5f, square });
    EXPECT_EQ(square->prims().size(), 3);
    EXPECT_FALSE(square->IsClosed());
}

TEST_F(NodeEditOperationsTest, SmoothingPlacesControlsByTheNeighbours)
{
    NodeEditTool tool(&view);
    // The middle of three collinear nodes: controls on the line at 0.35 of
    // each neighbour distance, the neighbours' controls at 15 per cent.
    PathShape* straight = AddPolyline({ { 0, 0 }, { 10, 0 }, { 30, 0 } });
    tool.SmoothNode(NodeOf(straight, 1));
    const QList<Vert>& S = straight->verts();
    // The next node is 20 away and the previous one 10: 10 + 0.35 * 20 = 17 and 10 - 0.35 * 10 =
    // 6.5. The far controls are 0.15 * 10 = 1.5 from the first node and 30 - 0.15 * 20 = 27 at the
    // last.
    ExpectPoint(S[1].c0, 17, 0, "towards the next node");
    ExpectPoint(S[1].c1, 6.5f, 0, "towards the previous node");
    EXPECT_EQ(S[1].flags, 1);
    ExpectPoint(S[0].c0, 1.5f, 0, "far control of the incoming curve");
    ExpectPoint(S[2].c1, 27, 0, "far control of the outgoing curve");
    EXPECT_EQ(straight->prims()[0].type, Prim::Bezier);
    EXPECT_EQ(straight->prims()[1].type, Prim::Bezier);
    EXPECT_EQ(UndoText(), QStringLiteral("Smooth Point"));
    // Both neighbouring lines became curves and three vertices changed, but it is a single step.
    EXPECT_EQ(UndoCount(), 1);

    // Between two lines at a corner both become curves.
    PathShape* bent = AddPolyline({ { 0, 0 }, { 10, 10 }, { 20, 0 } });
    tool.SmoothNode(NodeOf(bent, 1));
    ExpectPoint(bent->verts()[0].c0, 1.5f, 1.5f, "15 per cent from the far node");
    ExpectPoint(bent->verts()[2].c1, 18.5f, 1.5f, "15 per cent from the far node");
    // The tangent follows the direction between the neighbours (0, 0) and (20, 0), so it is
    // horizontal. Each neighbour is 14.14 away, which puts c0 at 10 + 4.95 = 14.95.
    ExpectPoint(bent->verts()[1].c0, 10 + 0.35f * std::sqrt(200.0f), 10, "a horizontal tangent");

    // An end node stays a corner with one control towards its neighbour.
    PathShape* open = AddPolyline({ { 0, 50 }, { 20, 50 } });
    // A copy, not a reference, because the vertex is edited before the comparison. The other
    // control moves to 20 - 0.35 * 20 = 13.
    const Point2 before = open->verts()[1].c0;
    tool.SmoothNode(NodeOf(open, 1));
    EXPECT_EQ(open->verts()[1].flags, 0);
    ExpectPoint(open->verts()[1].c1, 13, 50, "one control towards the neighbour");
    ExpectPoint(open->verts()[1].c0, before.x, before.y, "the other control stays");

    // A corner: only the mark changes.
    tool.MakeCornerNode(NodeOf(straight, 1));
    EXPECT_EQ(straight->verts()[1].flags, 0);
    ExpectPoint(straight->verts()[1].c0, 17, 0, "controls stay where they are");
    const int steps = UndoCount();
    tool.MakeCornerNode(NodeOf(straight, 1));
    EXPECT_EQ(UndoCount(), steps) << "a corner already";
}

TEST_F(NodeEditOperationsTest, LineAndCurveConversions)
{
    NodeEditTool tool(&view);
    PathShape* path = AddPolyline({ { 0, 0 }, { 8, 4 } });
    EXPECT_TRUE(tool.ConvertSegmentToCurve({ 0, 0.5f, path }));
    EXPECT_EQ(path->prims()[0].type, Prim::Bezier);
    // Both controls lie on the straight segment, so the conversion changes the type but not the
    // drawn form.
    ExpectPoint(path->verts()[0].c0, 2, 1, "a quarter along");
    ExpectPoint(path->verts()[1].c1, 6, 3, "three quarters along");
    EXPECT_EQ(UndoText(), QStringLiteral("Smooth Line"));
    EXPECT_FALSE(tool.ConvertSegmentToCurve({ 0, 0.5f, path })) << "a curve already";
    // The refused second call left no step behind.
    EXPECT_EQ(UndoCount(), 1);

    tool.MakeLine({ 0, 0.5f, path });
    EXPECT_EQ(path->prims()[0].type, Prim::Line);
    EXPECT_EQ(UndoText(), QStringLiteral("Edit Prims"));
    tool.MakeLine({ 0, 0.5f, path });
    EXPECT_EQ(UndoCount(), 2) << "a line already";
}

TEST_F(NodeEditOperationsTest, BreakingOpensALoopOrSplitsAChain)
{
    NodeEditTool tool(&view);
    PathShape* square = AddPolyline({ { 120, 10 }, { 150, 10 }, { 150, 40 }, { 120, 40 } }, true);
    Select({ square });
    tool.BreakAtNode(NodeOf(square, 2));
    EXPECT_FALSE(square->IsClosed());
    // A loop is opened in place: the same shape keeps its four segments and only stops being
    // closed.
    EXPECT_EQ(square->prims().size(), 4);
    EXPECT_EQ(UndoText(), QStringLiteral("Break path"));

    PathShape* chain = AddPolyline({ { 10, 50 }, { 40, 50 }, { 70, 50 }, { 100, 50 } });
    Select({ chain });
    const int steps = UndoCount();
    // At the first or the last node there is nothing to break.
    tool.BreakAtNode(NodeOf(chain, 0));
    tool.BreakAtNode(NodeOf(chain, 3));
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_TRUE(project.HasShape(chain));

    tool.BreakAtNode(NodeOf(chain, 1));
    EXPECT_FALSE(project.HasShape(chain));
    EXPECT_EQ(UndoText(), QStringLiteral("Break Shape"));
    ASSERT_EQ(window.selection.Count(), 2);
    // Node 1 divides the chain into pieces of one and two segments. The sum does not depend on the
    // order of the pieces in the selection.
    int prims = 0;
    for (Shape* s : window.selection.shapes)
        prims += int(s->GetPath()->prims().size());
    EXPECT_EQ(prims, 3);
}

TEST_F(NodeEditOperationsTest, AlignTurnsTheSelectionToTheNearestAxisOrDiagonal)
{
    struct Case
    {
        float degrees;
        float turned; // the rotation the selection gets
        float aligned; // the line's direction afterwards
    };
    // In each case the aligned angle is the original minus the turned value: 50 - 5 = 45 and -100
    // + 10 = -90. At 67.5 degrees the line is exactly halfway between 45 and 90, and 90 is
    // expected.
    const Case cases[] = { { 50, 5, 45 }, { 67.5f, -22.5f, 90 }, { 10, 10, 0 }, { -100, -10, -90 } };
    for (const Case& c : cases) {
        UndoManager::Instance().Clear();
        const float a = c.degrees * 0.017453292f;
        const Point2 start(100, 75);
        PathShape* line = AddPolyline({ start, start + Point2(std::cos(a), std::sin(a)) * 20.0f });
        PathShape* other = AddPolyline({ { 10, 10 }, { 30, 10 } });
        Select({ line, other });
        NodeEditTool tool(&view);
        const Point2 click = start + Point2(std::cos(a), std::sin(a)) * 5.0f;
        // The click is 5 mm along a 20 mm line, which matches the parameter 0.25.
        tool.AlignSelectionToLine({ 0, 0.25f, line }, click);
        EXPECT_EQ(UndoText(), QStringLiteral("Rotate Selection"));
        // The rotation is in the shape's transform and not in its vertices, so both ends are
        // mapped before the direction is measured.
        const Matrix2 m = line->GetWorldTransform();
        const Point2 d = m.Map(line->verts()[1].pos) - m.Map(line->verts()[0].pos);
        EXPECT_NEAR(std::atan2(d.y, d.x) * 57.29578f, c.aligned, 1e-2f) << c.degrees;
        const Point2 stays = m.Map(line->verts()[0].pos + Point2(std::cos(a), std::sin(a)) * 5.0f);
        EXPECT_NEAR((stays - click).Length(), 0.0f, 1e-3f) << "about the click point";
        // The other selected shape turns by the same angle.
        const Matrix2 o = other->GetWorldTransform();
        const Point2 od = o.Map(other->verts()[1].pos) - o.Map(other->verts()[0].pos);
        // This line started at 0 degrees, so its direction is the applied rotation itself: the
        // turned value with its sign reversed, as in 50 degrees brought to 45 by -5.
        EXPECT_NEAR(std::atan2(od.y, od.x) * 57.29578f, -c.turned, 1e-2f) << c.degrees;
    }
    // A curve gives nothing to align to.
    PathShape* curve = AddPolyline({ { 0, 0 }, { 10, 5 } });
    NodeEditTool tool(&view);
    ASSERT_TRUE(NodeEditTool::ConvertLineToCurve(curve, 0, nullptr));
    // Counted after the conversion, so the comparison covers the align call alone.
    const int steps = UndoCount();
    tool.AlignSelectionToLine({ 0, 0.5f, curve }, Point2(0, 0));
    EXPECT_EQ(UndoCount(), steps);
}

} // namespace
