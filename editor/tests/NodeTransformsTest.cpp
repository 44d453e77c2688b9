// Transforms of the selected nodes and the mirror commands built on them.
#include "editor/tests/ToolTestSupport.h"

#include "editor/NodeTransforms.h"

namespace {

// Fixture for tests that set node selections by hand instead of through a tool, and that compare
// positions in world coordinates.
class NodeTransformsTest : public ToolFixture
{
protected:
    // Fills only the vertex, its parts and the shape; the rest of the reference keeps its
    // defaults. The index is not checked against the path.
    NodeRef NodeOf(PathShape* path, int vertex, int parts = NodeRef::WholeVertex)
    {
        NodeRef n;
        n.vertex = vertex;
        n.parts = parts;
        n.shape = path;
        return n;
    }
    static Point2 World(Shape* s, const Point2& local) { return s->GetWorldTransform().Map(local); }
};

TEST_F(NodeTransformsTest, FlipMirrorsOnlyUnlockedShapesAboutTheWholeSelection)
{
    // The two span x = 40 to 60 and 140 to 160, so the common centre is 100. The locked shape
    // counts towards that centre although it doesn't move; without it the axis would be x = 50 and
    // the left shape would stay in place.
    RectShape* left = AddRect(50, 75, 20, 10);
    RectShape* right = AddRect(150, 75, 20, 10);
    right->SetFlag(Shape::Locked, true);
    Select({ left, right });
    ASSERT_TRUE(FlipSelection(window.selection, true));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_NEAR(World(left, Point2(0, 0)).x, 150.0f, 1e-3f) << "about x = 100, the centre of both";
    EXPECT_NEAR(World(left, Point2(1, 0)).x, 149.0f, 1e-3f) << "mirrored";
    EXPECT_NEAR(World(right, Point2(0, 0)).x, 150.0f, 1e-3f);
    EXPECT_NEAR(World(right, Point2(1, 0)).x, 151.0f, 1e-3f) << "the locked shape stays";
    UndoManager::Instance().Undo();
    EXPECT_NEAR(World(left, Point2(0, 0)).x, 50.0f, 1e-3f);

    // Starts again from the undone state. Both centres lie at y = 75, so the local point (0, 1)
    // goes from 76 to 74.
    ASSERT_TRUE(FlipSelection(window.selection, false));
    EXPECT_NEAR(World(left, Point2(0, 1)).y, 74.0f, 1e-3f);
}

TEST_F(NodeTransformsTest, FlipWithNodesSelectedMovesOnlyThem)
{
    // With the offset of 5 the nodes lie at world x = 15, 25 and 45. The two selected ones give
    // the axis x = 20; if the third counted, it would be 30 and node 0 would land at 45.
    PathShape* path = AddPolyline({ { 10, 10 }, { 20, 10 }, { 40, 30 } });
    path->Transform = Matrix2(Point2(5, 0));
    path->InvalidateAll();
    Select({ path });
    window.selection.nodeSelections = { NodeOf(path, 0), NodeOf(path, 1) };
    const Matrix2 before = path->Transform;
    ASSERT_TRUE(FlipSelection(window.selection, true));
    EXPECT_EQ(UndoText(), QStringLiteral("Flip nodes horizontally"));
    EXPECT_EQ(UndoCount(), 1);
    // The flip is written into the vertices and leaves the transform of the shape alone.
    EXPECT_EQ(path->Transform.dx, before.dx);
    EXPECT_NEAR(World(path, path->verts()[0].pos).x, 25.0f, 1e-4f) << "the two nodes swap about x = 20";
    EXPECT_NEAR(World(path, path->verts()[1].pos).x, 15.0f, 1e-4f);
    EXPECT_NEAR(path->verts()[2].pos.x, 40.0f, 1e-4f) << "unselected nodes stay";
    UndoManager::Instance().Undo();
    EXPECT_NEAR(path->verts()[0].pos.x, 10.0f, 1e-4f);
    EXPECT_NEAR(path->verts()[1].pos.x, 20.0f, 1e-4f);

    // The node selection has to survive the undo, or the text would not speak of nodes. Both nodes
    // lie at y = 10, which is also the axis, so this flip moves nothing and still counts as a
    // step.
    ASSERT_TRUE(FlipSelection(window.selection, false));
    EXPECT_EQ(UndoText(), QStringLiteral("Flip nodes vertically"));
}

TEST_F(NodeTransformsTest, RotatingNodesTurnsThemLikeTheSelection)
{
    PathShape* path = AddPolyline({ { 10, 10 }, { 20, 10 }, { 40, 30 } });
    Select({ path });
    window.selection.nodeSelections = { NodeOf(path, 1) };
    // A quarter turn clockwise about (10, 10).
    ASSERT_TRUE(TransformSelectedNodes(
        window.selection, RotateAbout(Point2(10, 10), 1.5707964f), QStringLiteral("Rotate nodes")));
    EXPECT_EQ(UndoText(), QStringLiteral("Rotate nodes"));
    // The offset (10, 0) from the centre becomes (0, -10), so (20, 10) lands on (10, 0). A
    // positive angle thus turns clockwise with y pointing up.
    EXPECT_NEAR(path->verts()[1].pos.x, 10.0f, 1e-4f);
    EXPECT_NEAR(path->verts()[1].pos.y, 0.0f, 1e-4f);
}

TEST_F(NodeTransformsTest, NothingValidPushesNothing)
{
    RectShape* locked = AddRect(50, 75, 20, 10);
    locked->SetFlag(Shape::Locked, true);
    struct Case
    {
        QList<Shape*> shapes;
        bool withNode;
    };
    PathShape* lockedPath = AddPolyline({ { 10, 10 }, { 20, 10 } });
    lockedPath->SetFlag(Shape::Locked, true);
    // Nothing selected, a locked shape, and a node of a locked path. The undo count is checked
    // after each row, so a refused flip may not leave an empty step behind.
    const Case cases[] = { { {}, false }, { { locked }, false }, { { lockedPath }, true } };
    for (const Case& c : cases) {
        Select(c.shapes);
        if (c.withNode) window.selection.nodeSelections = { NodeOf(lockedPath, 1) };
        EXPECT_FALSE(FlipSelection(window.selection, true));
        EXPECT_EQ(UndoCount(), 0);
    }
    // A control point alone is no node to transform.
    PathShape* path = AddPolyline({ { 10, 10 }, { 20, 10 } });
    Select({ path });
    // The path is unlocked and the move is a real one, so the refusal can only come from the parts
    // of the reference.
    window.selection.nodeSelections = { NodeOf(path, 1, NodeRef::FirstControl) };
    EXPECT_FALSE(
        TransformSelectedNodes(window.selection, Matrix2(Point2(1, 1)), QStringLiteral("Move nodes")));
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(NodeTransformsTest, TransformsAreGivenInWorldCoordinates)
{
    auto* path = new PathShape;
    path->AddVert(Vert(Point2(1, 0), Point2(2, 0), Point2(0, 0), 1));
    path->AddVert(Point2(3, 0));
    path->AddPrim(Prim::Bezier, 0, 1);
    // Scaled by 2 and moved to (10, 10).
    path->Transform = Matrix2(2, 0, 0, 2, 10, 10);
    Add(path);
    NodeSelection nodes = { NodeOf(path, 0) };
    // NodeOf() leaves the snapshots unset, so they are filled before the nodes are transformed.
    RefreshNodeSnapshots(nodes);
    const QList<VertEdit> edits = TransformNodeRefs(nodes, Matrix2(Point2(4, 0)));
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0].index, 0);
    EXPECT_EQ(edits[0].value.flags, 1);
    // Local x = 1 is 12 in the world; plus 4 is 16, and (16 - 10) / 2 = 3. The controls go the
    // same way, from 2 to 4 and from 0 to 2.
    EXPECT_NEAR(edits[0].value.pos.x, 3.0f, 1e-5f) << "4 mm in the world are 2 in the path";
    EXPECT_NEAR(edits[0].value.c0.x, 4.0f, 1e-5f);
    EXPECT_NEAR(edits[0].value.c1.x, 2.0f, 1e-5f);
    const Rect2 b = SelectedNodesBounds({ NodeOf(path, 0), NodeOf(path, 1) });
    // Still the old place of node 0, with node 1 at 2 * 3 + 10 = 16. TransformNodeRefs() returned
    // its edits without applying them to the path.
    EXPECT_NEAR(b.x, 12.0f, 1e-5f);
    EXPECT_NEAR(b.width, 4.0f, 1e-5f);
}

} // namespace
