#include "ShapeTestSupport.h"

#include "core/ShapeSelection.h"

#include <memory>

TEST(ShapeSelection, AddSetsTheSelectedBitOnceAndClearClearsIt)
{
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 1));
    ShapeSelection sel(0);
    EXPECT_TRUE(SelectionSlotInUse[0]);
    EXPECT_TRUE(sel.Add(a.get()));
    EXPECT_FALSE(sel.Add(a.get()));
    EXPECT_FALSE(sel.Add(nullptr));
    EXPECT_EQ(sel.Count(), 1);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(sel.Contains(a.get()));
    sel.Clear();
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(sel.Count(), 0);
}

TEST(ShapeSelection, ClipboardSlotDeletesItsCopiesOnClear)
{
    const int live = Shape::LiveShapeCount();
    {
        ShapeSelection clip(1);
        clip.Add(MakeSquare(0, 0, 1));
        clip.Add(MakeSquare(0, 0, 2));
        EXPECT_FALSE(clip.shapes[0]->IsSelected());
        EXPECT_EQ(Shape::LiveShapeCount(), live + 2);
        clip.Clear();
        EXPECT_EQ(Shape::LiveShapeCount(), live);
        clip.Add(MakeSquare(0, 0, 1));
    } // the destructor clears too
    EXPECT_EQ(Shape::LiveShapeCount(), live);
    EXPECT_FALSE(SelectionSlotInUse[1]);
}

TEST(ShapeSelection, RemoveAndRemoveAt)
{
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 1)), b(MakeSquare(0, 0, 1));
    ShapeSelection clip(1);
    clip.Add(a.get());
    EXPECT_TRUE(clip.RemoveAt(0)); // never deletes
    EXPECT_FALSE(clip.RemoveAt(0));
    EXPECT_FALSE(clip.Remove(b.get()));

    ShapeSelection sel(0);
    sel.Add(a.get());
    sel.Add(b.get());
    EXPECT_TRUE(sel.Remove(a.get()));
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(sel.shapes, QList<Shape*> { b.get() });
    EXPECT_TRUE(sel.InsertAt(0, a.get()));
    EXPECT_FALSE(sel.InsertAt(5, a.get()));
    EXPECT_EQ(sel.shapes, (QList<Shape*> { a.get(), b.get() }));
}

TEST(ShapeSelection, SetKeepsNodeSelectionsOfKeptShapes)
{
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 1)), b(MakeSquare(0, 0, 1));
    ShapeSelection sel(0);
    sel.Add(a.get());
    sel.Add(b.get());
    NodeRef na, nb;
    na.shape = a.get();
    nb.shape = b.get();
    sel.nodeSelections = { na, nb };
    sel.nodeSelectionValid = true;

    sel.Set({ a.get(), b.get() });
    EXPECT_TRUE(sel.nodeSelectionValid);
    EXPECT_EQ(sel.nodeSelections.size(), 2);

    sel.Set({ b.get(), b.get() }); // duplicates are taken as given
    EXPECT_FALSE(sel.nodeSelectionValid);
    EXPECT_EQ(sel.nodeSelections.size(), 1);
    EXPECT_EQ(sel.Count(), 2);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
}

TEST(ShapeSelection, ReplaceShapeMovesTheBit)
{
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 1)), b(MakeSquare(0, 0, 1));
    ShapeSelection sel(0);
    sel.ReplaceShape(a.get(), b.get());
    EXPECT_EQ(sel.Count(), 0);
    sel.Add(a.get());
    NodeRef n;
    n.shape = a.get();
    sel.nodeSelections = { n };
    sel.nodeSelectionValid = true;
    sel.ReplaceShape(a.get(), b.get());
    EXPECT_EQ(sel.shapes, QList<Shape*> { b.get() });
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_TRUE(sel.nodeSelections.isEmpty());
    EXPECT_FALSE(sel.nodeSelectionValid);
}

TEST(ShapeSelection, BoundsUniteTheShapesAndAreZeroWhenEmpty)
{
    std::unique_ptr<PathShape> a(MakeSquare(5, 5, 1)), b(MakeSquare(10, 2, 2));
    ShapeSelection sel(0);
    const Rect2 none = sel.GetBounds();
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    sel.Add(a.get());
    sel.Add(b.get());
    const Rect2 r = sel.GetBounds();
    EXPECT_FLOAT_EQ(r.x, 5);
    EXPECT_FLOAT_EQ(r.y, 2);
    EXPECT_FLOAT_EQ(r.width, 7);
    EXPECT_FLOAT_EQ(r.height, 4);
}
