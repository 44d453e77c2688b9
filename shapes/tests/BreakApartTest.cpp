#include "ShapeTestSupport.h"

#include "core/MinList.h"
#include "core/ShapeSelection.h"
#include "shapes/ShapeBreakApart.h"
#include "shapes/ShapeCommandUndo.h"

#include <memory>

namespace {

// Records the steps in order; owns the pieces it was asked to add.
struct RecordingUndo : ShapeCommandUndo
{
    // Frees the added pieces alone. The shapes in the deleted list still belong to the test, and
    // one of them is even a stack object, so they must not be freed here.
    ~RecordingUndo() override { qDeleteAll(added); }
    void BeginGroup(const QString& name) override { log.append("begin " + name); }
    void AddNewShapes(const QList<Shape*>& shapes, Shape* array) override
    {
        log.append(QString("add %1").arg(shapes.size()));
        // Pieces accumulate over calls, whereas the deleted and selected lists hold just the last
        // call. The arrays list gets one entry per call, so its size also tells how often shapes
        // were added.
        added += shapes;
        arrays.append(array);
    }
    void DeleteShapes(const QList<Shape*>& shapes) override
    {
        log.append(QString("delete %1").arg(shapes.size()));
        deleted = shapes;
    }
    void ChangeSelection(const QList<Shape*>& shapes) override
    {
        log.append(QString("select %1").arg(shapes.size()));
        selected = shapes;
    }
    void EndGroup() override { log.append("end"); }

    QStringList log;
    QList<Shape*> added, deleted, selected;
    QList<Shape*> arrays;
};

TEST(BreakApart, RectangleBecomesFourLinesInOneUndoGroup)
{
    std::unique_ptr<PathShape> rect(MakeSquare(0, 0, 10));
    rect->Transform = Matrix2(Point2 { 3, 4 });
    rect->CutOrder = 5;
    // Two points joined by one open line leave nothing to split, so this shape is passed over, as
    // is the locked square. That leaves one deletion out of three selected shapes.
    std::unique_ptr<PathShape> single(MakePolyline({ { 0, 0 }, { 1, 1 } }, false));
    std::unique_ptr<PathShape> locked(MakeSquare(20, 0, 10));
    locked->SetFlag(Shape::Locked, true);

    ShapeSelection selection(0);
    selection.shapes = { rect.get(), single.get(), locked.get() };
    RecordingUndo undo;
    BreakApart(selection, undo);

    // The order matters as well as the counts: pieces are added before the source is deleted, and
    // the new selection is recorded inside the same group.
    EXPECT_EQ(undo.log, (QStringList { "begin Break apart", "add 4", "delete 1", "select 4", "end" }));
    EXPECT_EQ(undo.deleted, (QList<Shape*> { rect.get() }));
    EXPECT_EQ(undo.selected, undo.added);
    ASSERT_EQ(undo.added.size(), 4);
    for (int i = 0; i < 4; ++i) {
        auto* piece = static_cast<PathShape*>(undo.added[i]);
        ASSERT_EQ(piece->prims().size(), 1);
        EXPECT_EQ(piece->verts().size(), 2);
        // Piece i comes from segment i. Its vertices are compared in local coordinates, because
        // the source transform is carried over to the piece and not baked into the points.
        EXPECT_EQ(piece->verts()[0], rect->verts()[rect->prims()[i].p0]);
        EXPECT_EQ(piece->verts()[1], rect->verts()[rect->prims()[i].p1]);
        EXPECT_EQ(piece->CutOrder, 5);
        EXPECT_EQ(piece->Transform.dx, 3.0f);
        EXPECT_EQ(piece->GetLayer(), rect->GetLayer());
    }
    EXPECT_EQ(undo.arrays, (QList<Shape*> { nullptr }));
}

TEST(BreakApart, NothingBreakableStillRecordsTheGroup)
{
    std::unique_ptr<PathShape> single(MakePolyline({ { 0, 0 }, { 1, 1 } }, false));
    PathShape empty;
    ShapeSelection selection(0);
    selection.shapes = { single.get(), &empty };
    RecordingUndo undo;
    BreakApart(selection, undo);
    // The empty outline is deleted without pieces.
    EXPECT_EQ(undo.log, (QStringList { "begin Break apart", "delete 1", "select 0", "end" }));
    EXPECT_EQ(undo.deleted, (QList<Shape*> { &empty }));
}

} // namespace

namespace {

TEST(MinListDeleteRange, StopsAtTheEndAndIgnoresOutOfRangeStarts)
{
    struct Case
    {
        int first, count;
        QList<int> left; // indices of the surviving squares
    };
    // A count past the end is cut off: start 2 with count 5 removes squares 2 and 3. A negative
    // start is not clipped in the same way: -1 with count 2 removes nothing, not even square 0.
    const Case cases[] = { { 2, 5, { 0, 1 } }, { 1, 2, { 0, 3 } }, { 0, 0, { 0, 1, 2, 3 } },
        { 4, 1, { 0, 1, 2, 3 } }, { -1, 2, { 0, 1, 2, 3 } }, { 0, 4, {} } };
    for (const Case& c : cases) {
        MinList list;
        QList<Shape*> nodes;
        for (int i = 0; i < 4; ++i) {
            nodes.append(MakeSquare(float(i), 0, 1));
            list.InsertAfter(list.tail, nodes.last());
        }
        // Taken after the four squares exist, so the later difference is exactly what DeleteRange
        // freed: 4 - 2 = 2 in the first case.
        const int before = Shape::LiveShapeCount();
        list.DeleteRange(c.first, c.count);
        QList<Shape*> expected;
        for (int i : c.left)
            expected.append(nodes[i]);
        QList<Shape*> seen;
        for (MinNode* n = list.head; n; n = n->next)
            seen.append(static_cast<Shape*>(n));
        // Compares addresses only, as some entries of nodes now point to freed squares and must
        // not be dereferenced.
        EXPECT_EQ(seen, expected) << c.first << "," << c.count;
        EXPECT_EQ(list.count, int(expected.size()));
        EXPECT_EQ(Shape::LiveShapeCount(), before - (4 - int(expected.size())));
    }
}

} // namespace

namespace {

TEST(BreakApart, EachPieceKeepsTheTabsLyingOnIt)
{
    std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
    square->SetFlag(Shape::AutoTabsSet, true);
    // The tabs are the midpoints of the sides y = 0, x = 10 and y = 10. The side x = 0 has none,
    // so the last piece ends up without a tab.
    square->AutoTabs = { Point2 { 5, 0 }, Point2 { 10, 5 }, Point2 { 5, 10 } };
    ShapeSelection selection(0);
    selection.shapes = { square.get() };
    RecordingUndo undo;
    BreakApart(selection, undo);
    ASSERT_EQ(undo.added.size(), 4);
    const int expectedTabs[4] = { 1, 1, 1, 0 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(undo.added[i]->AutoTabs.size(), expectedTabs[i]) << i;
    ASSERT_EQ(undo.added[1]->AutoTabs.size(), 1);
    EXPECT_EQ(undo.added[1]->AutoTabs[0].x, 10.0f);
    selection.shapes.clear();
}

} // namespace
