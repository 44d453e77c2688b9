// The arrange commands on a current project: working lists, align and
// distribute of shapes and nodes, anchor moves of shapes and of the head,
// packing, same size, grouping, reversing and mirroring across a line.
#include "ArrangeFixture.h"

#include "undo/UndoGroup.h"

#include <QSignalSpy>

namespace {

// A rectangle of a table: corner and size.
struct Area
{
    // x and y are the low corner, with y growing upwards.
    float x, y, width, height;
};

using Shapes = QList<Shape*>;

// ---- Working lists.

TEST_F(ArrangeFixture, WorkingListsTakeLockedShapesOnlyWhereTheyServeAsKey)
{
    // The expected lists are written as indices into the selection, in order: "120" means the
    // second, the third and then the first selected shape.
    struct Case
    {
        const char* locks; // one letter per selected shape: L locked, u unlocked
        const char* unlocked;
        const char* withKey;
        const char* withEnds; // first and last set
        const char* withLast; // last only
    };
    // A single locked shape is moved to the end of the key list, because the last entry is the
    // key: "Luu" gives "120". With two locked shapes there is no single key and both drop out, as
    // in "LuL". The ends lists keep selection order instead and add a locked shape only where it
    // stands first or last: "LLu" gives "02".
    const Case cases[] = {
        { "uu", "01", "01", "01", "01" },
        { "Luu", "12", "120", "012", "12" },
        { "uLu", "02", "021", "02", "02" },
        { "uuL", "01", "012", "012", "012" },
        { "LuL", "1", "1", "012", "12" },
        { "LLu", "2", "2", "02", "2" },
        { "L", "", "0", "0", "" },
    };
    for (const Case& c : cases) {
        Shapes shapes;
        // The loop stops at the string's closing zero, so the length of the text sets the number
        // of boxes.
        for (int i = 0; c.locks[i]; ++i)
            shapes << AddBox(float(i * 20), 0, 10, 10, c.locks[i] == 'L');
        Select(shapes);
        // Writes a list as a string of indices, so one comparison checks both which shapes are in
        // it and their order.
        auto names = [&](const Shapes& list) {
            QString out;
            for (Shape* s : list)
                out += QString::number(shapes.indexOf(s));
            return out;
        };
        EXPECT_EQ(names(UnlockedShapes(sel())), c.unlocked) << c.locks;
        EXPECT_EQ(names(ShapesWithKeyShape(sel())), c.withKey) << c.locks;
        EXPECT_EQ(names(UnlockedShapesWithEnds(sel(), true, true)), c.withEnds) << c.locks;
        EXPECT_EQ(names(UnlockedShapesWithEnds(sel(), false, true)), c.withLast) << c.locks;
    }
}

// ---- Align.

TEST_F(ArrangeFixture, AlignLeftsMovesTheFirstShapeToTheKeysLeftAsOneNamedStep)
{
    // With no locked shape the last selected one is the key, here b, so a goes from x 50 to b's
    // left at 20.
    PathShape* a = AddBox(50, 10, 10, 10);
    PathShape* b = AddBox(20, 40, 30, 5);
    Select({ a, b });
    AlignX(sel(), 0, "lefts");
    EXPECT_TRUE(BoundsAre(a, 20, 10, 10, 10));
    EXPECT_TRUE(BoundsAre(b, 20, 40, 30, 5));
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), "Align lefts");
    // Both shapes got a step, the key's of no move.
    EXPECT_EQ(static_cast<UndoGroup*>(history().undoList.head)->children.count, 2);

    // One undo is enough, as both moves sit in one group.
    history().Undo();
    EXPECT_TRUE(BoundsAre(a, 50, 10, 10, 10));
}

TEST_F(ArrangeFixture, AlignTopsRecordsOnlyTheMovedShape)
{
    // The key's top is 40 + 5 = 45, so a box 10 high ends at y 35.
    PathShape* a = AddBox(50, 10, 10, 10);
    PathShape* b = AddBox(20, 40, 30, 5);
    Select({ a, b });
    AlignY(sel(), 2, "tops");
    EXPECT_TRUE(BoundsAre(a, 50, 35, 10, 10));
    ASSERT_EQ(Steps(), 1);
    // A group of one gives way to its step.
    EXPECT_EQ(NewestStep(), "Move selection");
}

TEST_F(ArrangeFixture, AlignCodesAndAxesTable)
{
    // Code 0 aligns the low edges, 1 the centres and 2 the high edges, on either axis. Centred on
    // x: the key's centre 35 less half of a's width gives 30. High edges on y: the key's top 46
    // less a's height gives 36.
    struct Case
    {
        int axis, code;
        Area moved;
    };
    // a (50, 10, 10, 10) against the key b (20, 40, 30, 6).
    const Case cases[] = {
        { 0, 0, { 20, 10, 10, 10 } },
        { 0, 1, { 30, 10, 10, 10 } },
        { 0, 2, { 40, 10, 10, 10 } },
        { 1, 0, { 50, 40, 10, 10 } },
        { 1, 1, { 50, 38, 10, 10 } },
        { 1, 2, { 50, 36, 10, 10 } },
    };
    // Boxes of earlier rows stay on the page; selecting the new pair takes them out of play.
    for (const Case& c : cases) {
        PathShape* a = AddBox(50, 10, 10, 10);
        PathShape* b = AddBox(20, 40, 30, 6);
        Select({ a, b });
        if (c.axis == 0)
            AlignX(sel(), c.code, "x");
        else
            AlignY(sel(), c.code, "y");
        EXPECT_TRUE(BoundsAre(a, c.moved.x, c.moved.y, c.moved.width, c.moved.height))
            << c.axis << " " << c.code;
        EXPECT_TRUE(BoundsAre(b, 20, 40, 30, 6));
    }
}

TEST_F(ArrangeFixture, OneLockedShapeIsTheKeyWhereverItStandsAndTwoLeaveNothingToDo)
{
    // The locked box stands in the middle of the selection and is still the key, so both others go
    // to its left at x 5 although c was selected last.
    PathShape* a = AddBox(50, 0, 10, 10);
    PathShape* locked = AddBox(5, 20, 10, 10, true);
    PathShape* c = AddBox(80, 40, 10, 10);
    Select({ a, locked, c });
    AlignX(sel(), 0, "lefts");
    EXPECT_TRUE(BoundsAre(a, 5, 0, 10, 10));
    EXPECT_TRUE(BoundsAre(c, 5, 40, 10, 10));
    EXPECT_TRUE(BoundsAre(locked, 5, 20, 10, 10));

    // Empties the history so that the step count below covers only the second half.
    history().Clear();
    PathShape* second = AddBox(150, 0, 10, 10, true);
    PathShape* d = AddBox(120, 70, 10, 10);
    // Two locked shapes cancel each other as key and leave d alone in the working list, so neither
    // command has anything to align it to.
    Select({ locked, d, second });
    AlignX(sel(), 0, "lefts");
    AlignCenters(sel());
    EXPECT_TRUE(BoundsAre(d, 120, 70, 10, 10));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(ArrangeFixture, AlignCentersMovesOnBothAxesAndIgnoresNodes)
{
    // The key's centre is (50, 70); a box of 10 x 10 centred there has its corner at (45, 65).
    PathShape* a = AddBox(0, 0, 10, 10);
    PathShape* b = AddBox(40, 60, 20, 20);
    Select({ a, b });
    // Two nodes of an unlocked path would turn AlignX into a node command, but AlignCenters still
    // moves the shapes.
    sel().nodeSelections.append(NodeRef { 0, NodeRef::Position, a });
    sel().nodeSelections.append(NodeRef { 1, NodeRef::Position, a });
    AlignCenters(sel());
    EXPECT_TRUE(BoundsAre(a, 45, 65, 10, 10));
    EXPECT_EQ(NewestStep(), "Align centers");
}

TEST_F(ArrangeFixture, WithUsableNodesOnlyNodesAlign)
{
    PathShape* p = AddBox(0, 0, 10, 10);
    PathShape* other = AddBox(50, 50, 10, 10);
    Select({ p, other });
    // One node: the command is the nodes', and nothing moves at all.
    sel().nodeSelections.append(NodeRef { 1, NodeRef::Position, p });
    // True means the nodes have claimed the command, even if a single node leaves nothing to
    // align. AlignX must then not fall back to the two selected shapes.
    EXPECT_TRUE(AlignNodes(sel(), 0, 0, "lefts"));
    AlignX(sel(), 0, "lefts");
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(BoundsAre(p, 0, 0, 10, 10));

    // Vertices 1 (10, 0) and 2 (10, 10) to the left of the nodes: x 10,
    // and vertex 0 (0, 0) joins: all go to x 0.
    sel().nodeSelections.append(NodeRef { 0, NodeRef::Position, p });
    // The leftmost selected node sets the target, so node 0 stays at x 0 and node 1 comes over
    // from 10.
    AlignX(sel(), 0, "lefts");
    EXPECT_EQ(p->verts()[1].pos, Point2(0, 0));
    EXPECT_EQ(p->verts()[0].pos, Point2(0, 0));
    // One vertex edit for the nodes that moved.
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(BoundsAre(other, 50, 50, 10, 10));

    // Locked paths' nodes do not count: back to the shapes.
    sel().nodeSelections.clear();
    // The node belongs to a path that is locked on the next line, so no usable node is left, and
    // the false result hands the command back to the shapes.
    sel().nodeSelections.append(NodeRef { 0, NodeRef::Position, other });
    other->SetFlag(Shape::Locked, true);
    EXPECT_FALSE(AlignNodes(sel(), 0, 0, "lefts"));
}

TEST_F(ArrangeFixture, NodeMovesFollowThePathsOwnTransform)
{
    PathShape* p = AddBox(0, 0, 10, 10);
    // Scaled twice along x: a world move of 4 is 2 in the path.
    p->Transform = Matrix2(2, 0, 0, 1, 0, 0);
    // The transform was written straight into the field, so what the path has derived from it must
    // be renewed.
    p->InvalidateAll();
    NodeRef node { 1, NodeRef::Position, p };
    // Builds the edit as a record that names the path and the vertex index and holds the new
    // vertex in path coordinates: 10 + 4 / 2 = 12.
    const UndoEditVerts::Record r = MakeVertexEdit(node, Point2(4, 0));
    EXPECT_EQ(r.value.pos, Point2(12, 0));
    EXPECT_EQ(r.index, 1);
    EXPECT_EQ(r.path, p);
}

// ---- Distribute.

TEST_F(ArrangeFixture, DistributeMovesOnlyTheInnerShapes)
{
    // Two shapes are both outer ones, so there is nothing to distribute and no step is recorded.
    PathShape* a = AddBox(0, 0, 10, 10);
    PathShape* b = AddBox(100, 0, 10, 10);
    Select({ a, b });
    Distribute(sel(), 0, "horizontal centers", 0);
    EXPECT_EQ(Steps(), 0);

    // Sorted by centre: a, c, b; only c moves, to the middle.
    PathShape* c = AddBox(70, 5, 10, 10);
    // c is selected last but lies between the others; position decides which shapes are the outer
    // ones, not selection order. The centres 5 and 105 put c's centre at 55 and its corner at 50.
    Select({ a, b, c });
    Distribute(sel(), 0, "horizontal centers", 0);
    EXPECT_TRUE(BoundsAre(c, 50, 5, 10, 10));
    EXPECT_TRUE(BoundsAre(a, 0, 0, 10, 10));
    EXPECT_TRUE(BoundsAre(b, 100, 0, 10, 10));
    EXPECT_EQ(Steps(), 1);
}

TEST_F(ArrangeFixture, EqualGapsTable)
{
    // The gap is the extent less the three widths, halved. First row: (110 - 30) / 2 = 40, so the
    // middle goes to 10 + 40 = 50. Last row: (40 - 50) / 2 = -5, so it goes to 10 - 5 = 5.
    struct Case
    {
        float bx, bw; // the middle shape
        float cx; // the last shape, 10 wide
        float movedX;
    };
    const Case cases[] = {
        { 70, 10, 100, 50 }, // gap 40
        { 20, 30, 100, 40 }, // gap 30
        // Extents add up to more than the selection: the gap is negative and
        // the middle overlaps both neighbours by the same amount.
        { 2, 30, 30, 5 },
    };
    for (const Case& c : cases) {
        PathShape* a = AddBox(0, 0, 10, 10);
        PathShape* b = AddBox(c.bx, 20, c.bw, 10);
        PathShape* last = AddBox(c.cx, 40, 10, 10);
        Select({ a, b, last });
        Distribute(sel(), 1, "horizontal spaced", 0);
        EXPECT_TRUE(BoundsAre(b, c.movedX, 20, c.bw, 10)) << c.bx;
        EXPECT_TRUE(BoundsAre(last, c.cx, 40, 10, 10));
    }
}

TEST_F(ArrangeFixture, ALockedInnerShapeStaysOutOfTheDistributionButCountsInTheExtent)
{
    // The locked box stretches the extent to 210 but takes no share of it: three unlocked boxes
    // have two gaps between them, (210 - 30) / 2 = 90 each.
    PathShape* a = AddBox(0, 0, 10, 10);
    PathShape* locked = AddBox(200, 0, 10, 10, true);
    PathShape* b = AddBox(30, 0, 10, 10);
    PathShape* c = AddBox(100, 0, 10, 10);
    Select({ a, locked, b, c });
    // Extent 210, shapes a, b, c 30: gap 90; b goes to 10 + 90.
    Distribute(sel(), 1, "horizontal spaced", 0);
    EXPECT_TRUE(BoundsAre(b, 100, 0, 10, 10));
    EXPECT_TRUE(BoundsAre(locked, 200, 0, 10, 10));
}

TEST_F(ArrangeFixture, DistributeNodesNeedsThreeAndSpacesTheMiddle)
{
    // A single path is selected, so as shapes there would be nothing to space out; the work is
    // done on its vertices.
    PathShape* p = Add(new PathShape);
    for (float x : { 0.0f, 9.0f, 30.0f })
        p->AddVert(Point2(x, 0));
    p->AddPrim(Prim::Line, 0, 1);
    p->AddPrim(Prim::Line, 1, 2);
    Select({ p });
    // Only the two outer vertices are chosen at first, which leaves no inner one to move.
    sel().nodeSelections.append(NodeRef { 0, NodeRef::Position, p });
    sel().nodeSelections.append(NodeRef { 2, NodeRef::Position, p });
    Distribute(sel(), 0, "horizontal centers", 0);
    EXPECT_EQ(Steps(), 0);
    // Added last although it lies in the middle: nodes are ordered by position too. Halfway
    // between 0 and 30 is 15.
    sel().nodeSelections.append(NodeRef { 1, NodeRef::Position, p });
    Distribute(sel(), 0, "horizontal centers", 0);
    EXPECT_EQ(p->verts()[1].pos, Point2(15, 0));
    EXPECT_EQ(Steps(), 1);
}

// ---- Anchor moves.

TEST_F(ArrangeFixture, UpperRightOriginStillMovesShapesToTheStocksUpperLeft)
{
    // Origin 4 puts the work zero at the stock's upper right, (200, 100). Shape moves stay in
    // stock terms, while head moves are given relative to that zero.
    SetOrigin(4);
    PathShape* a = AddBox(50, 20, 10, 10);
    Select({ a });
    // The fourth argument chooses what moves: false the shapes, true the machine head.
    MoveToAnchor(sel(), -1, 1, false, context);
    EXPECT_TRUE(BoundsAre(a, 0, 90, 10, 10));

    // The head goes to the selection's upper left in work coordinates,
    // negative on both axes, and the machine takes it unclamped.
    EXPECT_TRUE(MoveToAnchor(sel(), -1, 1, true, context));
    // The box now stands at (0, 90), so its upper left is (0, 100), which is (-200, 0) from the
    // origin.
    EXPECT_EQ(protocol.moves(), QStringList({ "JogXY -200 0 25 0 2" }));
    protocol.calls.clear();
    // The new box's upper left is (30, 60), and (30 - 200, 60 - 100) gives (-170, -40).
    Select({ AddBox(30, 50, 10, 10) });
    MoveToAnchor(sel(), -1, 1, true, context);
    EXPECT_EQ(protocol.moves(), QStringList({ "JogXY -170 -40 25 0 2" }));
}

TEST_F(ArrangeFixture, AnchorTable)
{
    // h and v run from -1 for the low side through 0 for the centre to 1 for the high side. An
    // anchor move sets both axes: the centre gives (200 - 10) / 2 = 95 and (100 - 10) / 2 = 45. An
    // edge move leaves the axis given as 0 alone, so (-1, 0) keeps y at 20.
    struct Case
    {
        float h, v;
        bool edge, mirrorX;
        Point2 at; // lower-left corner afterwards
    };
    // A 10 x 10 box at (50, 20) on a 200 x 100 stock.
    const Case cases[] = {
        { -1, 1, false, false, { 0, 90 } },
        { 1, 1, false, false, { 190, 90 } },
        { -1, -1, false, false, { 0, 0 } },
        { 1, -1, false, false, { 190, 0 } },
        { 0, 0, false, false, { 95, 45 } },
        { -1, 0, true, false, { 0, 20 } },
        { 1, 0, true, false, { 190, 20 } },
        { 0, 1, true, false, { 50, 90 } },
        { 0, -1, true, false, { 50, 0 } },
        // Mirrored: the screen's left is the high x edge.
        { -1, 0, true, true, { 190, 20 } },
        { -1, -1, false, true, { 190, 0 } },
    };
    for (const Case& c : cases) {
        PathShape* a = AddBox(50, 20, 10, 10);
        Select({ a });
        // Set for every row, since the context lives through the whole test and would keep the
        // last row's value.
        context.mirrorX = c.mirrorX;
        if (c.edge)
            MoveToEdge(sel(), c.h, c.v, false, context);
        else
            MoveToAnchor(sel(), c.h, c.v, false, context);
        EXPECT_TRUE(BoundsAre(a, c.at.x, c.at.y, 10, 10))
            << c.h << " " << c.v << " " << c.edge << " " << c.mirrorX;
    }
    // Checked once for all rows: moving shapes sends nothing to the machine.
    EXPECT_TRUE(protocol.moves().isEmpty());
}

TEST_F(ArrangeFixture, CtrlSendsTheHeadAndLeavesTheShapes)
{
    // The head flag is false in the call below; the Ctrl modifier alone redirects the command. The
    // head goes to the selection's lower-left corner, (50, 20).
    PathShape* a = AddBox(50, 20, 10, 10);
    Select({ a });
    context.modifiers = Qt::ControlModifier;
    MoveToAnchor(sel(), -1, -1, false, context);
    EXPECT_TRUE(BoundsAre(a, 50, 20, 10, 10));
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(protocol.moves(), QStringList({ "JogXY 50 20 25 0 2" }));
}

TEST_F(ArrangeFixture, ALockedShapeSetsTheBoundsButStays)
{
    // The selection's lower-left corner is a's own, so a lands on (0, 0) while the locked box
    // keeps its place.
    PathShape* a = AddBox(50, 20, 10, 10);
    PathShape* locked = AddBox(70, 20, 10, 10, true);
    Select({ a, locked });
    MoveToAnchor(sel(), -1, -1, false, context);
    EXPECT_TRUE(BoundsAre(a, 0, 0, 10, 10));
    EXPECT_TRUE(BoundsAre(locked, 70, 20, 10, 10));
}

TEST_F(ArrangeFixture, HeadToAnEdgeKeepsTheOtherAxisOfTheMachine)
{
    // v = 1 asks for the selection's top edge, y = 20 + 10 = 30. The free x axis comes from the
    // machine's reported position, not from the shapes.
    PathShape* a = AddBox(50, 20, 10, 10);
    Select({ a });
    // The recording machine answers (0, 0): the head keeps its x.
    MoveToEdge(sel(), 0, 1, true, context);
    EXPECT_EQ(protocol.moves(), QStringList({ "JogXY 0 30 25 0 2" }));

    // Without an answer the selection's centre x serves.
    protocol.calls.clear();
    // Makes the machine leave the position query unanswered.
    protocol.query = false;
    MoveToEdge(sel(), 0, 1, true, context);
    // The x of 55 is the box's centre, 50 + 5.
    EXPECT_EQ(protocol.moves(), QStringList({ "JogXY 55 30 25 0 2" }));
}

TEST_F(ArrangeFixture, MoveToTheMachinePosition)
{
    PathShape* a = AddBox(50, 20, 10, 10);
    Select({ a });
    // The head reports (0, 0): the lower-left corner goes there.
    MoveToMachinePosition(sel(), ALIGN_LEFT, ALIGN_BOTTOM, context);
    EXPECT_TRUE(BoundsAre(a, 0, 0, 10, 10));

    // No device: the anchor goes to the page centre.
    theApp.protocol = nullptr;
    // Both the global protocol and the context's machine are cleared, so the command finds no
    // device by either way.
    context.machine = nullptr;
    MoveToMachinePosition(sel(), ALIGN_RIGHT, ALIGN_TOP, context);
    // The page centre is (100, 50); the box's upper-right corner goes there, which puts its
    // lower-left at (90, 40).
    EXPECT_TRUE(BoundsAre(a, 90, 40, 10, 10));
    MoveToMachinePosition(sel(), ALIGN_HCENTER, ALIGN_VCENTER, context);
    EXPECT_TRUE(BoundsAre(a, 95, 45, 10, 10));
}

// ---- Packing and sizes.

TEST_F(ArrangeFixture, MoveTogetherPacksAgainstTheKeyNearestFirst)
{
    PathShape* far = AddBox(0, 0, 10, 10);
    PathShape* near = AddBox(30, 50, 5, 10);
    PathShape* right = AddBox(150, 0, 20, 10);
    PathShape* key = AddBox(80, 0, 10, 10);
    // far comes before near in the selection, yet near has to be packed first: distance from the
    // key sets the order. The key is last.
    Select({ far, right, near, key });
    MoveTogether(sel(), 'h');
    // near ends at the key's left, 80 - 5 = 75, and far ends at near's left, 75 - 10 = 65. On the
    // other side right starts at the key's right edge, 90. The y values stay, so near keeps its
    // 50.
    EXPECT_TRUE(BoundsAre(near, 75, 50, 5, 10));
    EXPECT_TRUE(BoundsAre(far, 65, 0, 10, 10));
    EXPECT_TRUE(BoundsAre(right, 90, 0, 20, 10));
    EXPECT_TRUE(BoundsAre(key, 80, 0, 10, 10));
    EXPECT_EQ(NewestStep(), "Move together horizontally");
}

TEST_F(ArrangeFixture, MoveTogetherOfThreeAtOneCentreKeepsTheMiddle)
{
    // All three have their centre at y 45, so no side of the key can be told from the positions.
    PathShape* a = AddBox(10, 40, 10, 10);
    PathShape* b = AddBox(30, 40, 10, 10);
    PathShape* key = AddBox(50, 40, 10, 10);
    Select({ a, b, key });
    MoveTogether(sel(), 'v');
    // The boxes are stacked in selection order around the middle one, so here the key itself
    // moves, up to 50.
    EXPECT_TRUE(BoundsAre(a, 10, 30, 10, 10));
    EXPECT_TRUE(BoundsAre(b, 30, 40, 10, 10));
    EXPECT_TRUE(BoundsAre(key, 50, 50, 10, 10));
}

TEST_F(ArrangeFixture, MakeSameWidthAndHeight)
{
    // Scaling is about the shape's own centre: a's centre x 5 with the new width 30 gives the left
    // edge -10. The height stays 20.
    PathShape* a = AddBox(0, 0, 10, 20);
    PathShape* key = AddBox(50, 0, 30, 5);
    Select({ a, key });
    MakeSameWidth(sel(), context);
    EXPECT_TRUE(BoundsAre(a, -10, 0, 30, 20));
    EXPECT_EQ(NewestStep(), "Scale Selection");

    // Shift keeps proportions.
    PathShape* b = AddBox(0, 50, 10, 20);
    Select({ b, key });
    context.modifiers = Qt::ShiftModifier;
    MakeSameWidth(sel(), context);
    // Factor 3 applies to both axes: the height becomes 60 around the centre y 60, so the box
    // starts at y 30.
    EXPECT_TRUE(BoundsAre(b, -10, 30, 30, 60));

    // The modifier stays in the context until it is changed; with Shift still set the width of c
    // would shrink too.
    context.modifiers = Qt::NoModifier;
    PathShape* c = AddBox(100, 0, 10, 20);
    Select({ c, key });
    MakeSameHeight(sel(), context);
    // Height 5 around the centre y 10 starts at 7.5.
    EXPECT_TRUE(BoundsAre(c, 100, 7.5f, 10, 5));
}

TEST_F(ArrangeFixture, AKeyWithoutExtentFlattensNothing)
{
    // The key is a horizontal line of height 0. Matching it would scale a to nothing, so the
    // command leaves a alone and records no step.
    PathShape* a = AddBox(0, 0, 10, 20);
    PathShape* flat = Add(new PathShape);
    flat->AddVert(Point2(50, 5));
    flat->AddVert(Point2(80, 5));
    flat->AddPrim(Prim::Line, 0, 1);
    Select({ a, flat });
    MakeSameHeight(sel(), context);
    EXPECT_TRUE(BoundsAre(a, 0, 0, 10, 20));
    EXPECT_EQ(Steps(), 0);
    // A shape of no extent keeps its size against a proper key.
    Select({ flat, a });
    MakeSameHeight(sel(), context);
    // The other way round no factor can turn height 0 into 20, so the line stays as it is.
    EXPECT_TRUE(BoundsAre(flat, 50, 5, 30, 0));
    EXPECT_EQ(Steps(), 0);
}

// ---- Arrangement.

TEST_F(ArrangeFixture, GroupNeedsTwoUnlockedShapesAndLockedGroupsSurviveUngroup)
{
    // Only one of the two is unlocked, which is too few for a group.
    PathShape* a = AddBox(0, 0, 10, 10);
    PathShape* locked = AddBox(20, 0, 10, 10, true);
    Select({ a, locked });
    GroupSelection(sel());
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(a->Parent, nullptr);

    PathShape* b = AddBox(40, 0, 10, 10);
    Select({ a, locked, b });
    GroupSelection(sel());
    // Asserted, not just expected, because the parent is dereferenced below.
    ASSERT_NE(a->Parent, nullptr);
    EXPECT_EQ(a->Parent, b->Parent);
    EXPECT_EQ(locked->Parent, nullptr);
    auto* group = static_cast<Shape*>(a->Parent);

    // A locked group ignores the command. The selection is left as it is, so the second call
    // differs from the first only in the flag.
    group->SetFlag(Shape::Locked, true);
    Select({ group });
    UngroupSelection(sel());
    EXPECT_EQ(a->Parent, group);
    group->SetFlag(Shape::Locked, false);
    UngroupSelection(sel());
    EXPECT_EQ(a->Parent, nullptr);
    // The children are the selection now.
    EXPECT_TRUE(sel().Contains(a));
    EXPECT_TRUE(sel().Contains(b));
}

TEST_F(ArrangeFixture, ReverseTakesEveryPathLockedOrNot)
{
    // Covers the three kinds of selected shape: a plain path, a locked path and a path inside a
    // group. The last is not reversed, as only the selected shapes themselves are looked at.
    PathShape* a = AddBox(0, 0, 10, 10);
    PathShape* locked = AddBox(20, 0, 10, 10, true);
    GroupShape* group = Add(new GroupShape);
    PathShape* inner = Box(50, 0, 5, 5);
    group->AddChild(inner, true);
    // One vertex is enough to show the direction: reversing reorders the vertices and puts another
    // corner at index 1.
    const Point2 before = a->verts()[1].pos;
    const Point2 lockedBefore = locked->verts()[1].pos;
    const Point2 innerBefore = inner->verts()[1].pos;
    Select({ a, locked, group });
    ReverseSelection(sel());
    EXPECT_NE(a->verts()[1].pos, before);
    EXPECT_NE(locked->verts()[1].pos, lockedBefore);
    EXPECT_EQ(inner->verts()[1].pos, innerBefore);
    // Both reversed paths share one step.
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), "Reverse path");
}

TEST_F(ArrangeFixture, DrawOrderMovesTheUnlockedShapes)
{
    // The page starts in the order a, b, locked. With the third argument true the shape goes all
    // the way, to the first place for false and to the last for true.
    PathShape* a = AddBox(0, 0, 10, 10);
    PathShape* b = AddBox(20, 0, 10, 10);
    PathShape* locked = AddBox(40, 0, 10, 10, true);
    Select({ locked });
    ChangeDrawOrder(sel(), false, true);
    EXPECT_EQ(Steps(), 0);
    Select({ b });
    ChangeDrawOrder(sel(), false, true);
    EXPECT_EQ(project->FirstShapeOfCurrentPage(), b);
    // b ends up behind the locked box as well; being locked only keeps a shape from being moved
    // itself.
    ChangeDrawOrder(sel(), true, true);
    EXPECT_EQ(project->LastShapeOfCurrentPage(), b);
    // a is first again once b has left the front.
    EXPECT_EQ(project->FirstShapeOfCurrentPage(), a);
}

// A path of one cubic. The start carries c0 as its leaving handle and the end c1 as its arriving
// one; the handle each end does not use sits on the vertex itself.
PathShape* Curve(Point2 a, Point2 c0, Point2 c1, Point2 b)
{
    auto* p = new PathShape;
    p->AddVert(Vert(a, c0, a));
    p->AddVert(Vert(b, b, c1));
    p->AddPrim(Prim::Bezier, 0, 1);
    return p;
}

TEST_F(ArrangeFixture, MirrorAcrossALineReflectsCopiesOfTheOthers)
{
    // At t = 0.5 the slight curve strays 0.2475 and the bowed one 0.255, so the two rows bracket
    // the largest stray that still passes for a straight line.
    struct Case
    {
        const char* name;
        float bow; // control points' distance from the chord x = 100
        bool mirrors;
    };
    // A cubic with both control points d off its chord strays 0.75 d at
    // t = 0.5 and 0.5625 d at t = 0.25 and 0.75.
    const Case cases[] = { { "straight", 0, true }, { "slight", 0.33f, true }, { "bowed", 0.34f, false } };
    for (const Case& c : cases) {
        PathShape* a = AddBox(80, 0, 10, 10);
        PathShape* line = Add(Curve({ 100, 0 }, { 100 + c.bow, 30 }, { 100 + c.bow, 60 }, { 100, 90 }));
        Select({ a, line });
        // Counted after both shapes are added, as earlier rows have left theirs on the page.
        const int shapes = project->CurrentPage()->shapes.count;
        MirrorAcrossLine(sel());
        // A line that is refused leaves the page as it was, with no copy of either shape.
        if (!c.mirrors) {
            EXPECT_EQ(project->CurrentPage()->shapes.count, shapes) << c.name;
            continue;
        }
        // One more shape, not two: the line is the axis and is not copied itself.
        ASSERT_EQ(project->CurrentPage()->shapes.count, shapes + 1) << c.name;
        // The copy is appended at the end of the page. Mirrored at x = 100, the range 80 to 90
        // becomes 110 to 120.
        auto* copy = static_cast<Shape*>(project->CurrentPage()->shapes.tail);
        EXPECT_TRUE(BoundsAre(copy, 110, 0, 10, 10)) << c.name;
        EXPECT_TRUE(BoundsAre(a, 80, 0, 10, 10));
    }
}

TEST_F(ArrangeFixture, ALockedLastShapeStillServesAsTheLine)
{
    // This box is locked like the diagonal below, so it is refused for its form and not for its
    // lock.
    PathShape* a = AddBox(0, 10, 10, 10);
    PathShape* line = AddBox(0, 0, 1, 1);
    line->SetFlag(Shape::Locked, true);
    Select({ a, line });
    // A box is no line.
    MirrorAcrossLine(sel());
    EXPECT_EQ(Steps(), 0);

    PathShape* diagonal = Add(new PathShape);
    diagonal->AddVert(Point2(0, 0));
    diagonal->AddVert(Point2(50, 50));
    diagonal->AddPrim(Prim::Line, 0, 1);
    diagonal->SetFlag(Shape::Locked, true);
    Select({ a, diagonal });
    MirrorAcrossLine(sel());
    // Without a step the tail would still be the diagonal, so the test stops here before reading
    // it as the copy.
    ASSERT_EQ(Steps(), 1);
    auto* copy = static_cast<Shape*>(project->CurrentPage()->shapes.tail);
    // Reflection across y = x swaps the coordinates: corner (0, 10) becomes (10, 0).
    EXPECT_TRUE(BoundsAre(copy, 10, 0, 10, 10));
}

TEST(ArrangeReflection, ReflectsAcrossTheLine)
{
    // a and b are two points on the line, p is the point to reflect and image is where it must
    // land.
    struct Case
    {
        Point2 a, b, p, image;
    };
    // A horizontal, a vertical and a diagonal line, then one that misses the zero point. That last
    // row needs the offset as well as the direction: across y = 2 the point's y of 5 becomes 2 * 2
    // - 5 = -1.
    const Case cases[] = {
        { { 0, 0 }, { 10, 0 }, { 3, 4 }, { 3, -4 } },
        { { 5, 0 }, { 5, 10 }, { 3, 4 }, { 7, 4 } },
        { { 0, 0 }, { 1, 1 }, { 3, 0 }, { 0, 3 } },
        { { 0, 2 }, { 4, 2 }, { 1, 5 }, { 1, -1 } },
    };
    for (const Case& c : cases) {
        const Point2 q = ReflectionAcross(c.a, c.b).Map(c.p);
        // Compared with a tolerance, because the map is computed in floating point and the
        // diagonal need not come out exact.
        EXPECT_NEAR(q.x, c.image.x, 1e-4) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(q.y, c.image.y, 1e-4) << c.p.x << "," << c.p.y;
    }
}

} // namespace
