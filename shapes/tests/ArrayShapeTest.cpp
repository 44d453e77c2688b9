/*
 * Checks ArrayShape, which shows copies of its source shapes in a grid, and the functions that
 * copy shapes together with their arrays. Array and sources refer to each other: the array lists
 * them in Sources, and each source points back through OwnerArray. Changing a source marks the
 * array dirty, and asking for its bounds brings it up to date. ShapeCopier works in two steps,
 * Copy and then RelinkArrays, which ties the copied arrays to the copied sources. The tests own
 * the shapes, so they clear the back pointers before an array and its sources part.
 */
#include "ShapeTestSupport.h"

#include "shapes/ArrayPreview.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/ShapeCopier.h"

#include <memory>

namespace {

// A 3 x 2 array of a 10 mm square, 5 mm between edges.
struct GridFixture : testing::Test
{
    void SetUp() override
    {
        square.reset(MakeSquare(0, 0, 10));
        array.Params.Columns = 3;
        array.Params.Rows = 2;
        array.AddSourceShapes({ square.get() });
    }
    // The array is declared after the square and so destroyed before it; the square must not be
    // left pointing at it.
    void TearDown() override { square->OwnerArray = nullptr; }

    std::unique_ptr<PathShape> square;
    ArrayShape array;
};

TEST_F(GridFixture, CopiesArePitchedBySizeAndSpacingAndBoundsCoverThem)
{
    EXPECT_EQ(square->OwnerArray, &array);
    const QList<QList<Matrix2>> rows = array.GetTransformRows();
    ASSERT_EQ(rows.size(), 2);
    for (int j = 0; j < 2; ++j) {
        ASSERT_EQ(rows[j].size(), 3);
        for (int k = 0; k < 3; ++k) {
            const Point2 p = rows[j][k].Map(Point2 { 0, 0 });
            // The pitch is the size plus the gap, 10 + 5 = 15, so column 2 begins at 30.
            EXPECT_FLOAT_EQ(p.x, 15.0f * float(k)) << j << "," << k;
            EXPECT_FLOAT_EQ(p.y, 15.0f * float(j)) << j << "," << k;
        }
    }
    EXPECT_TRUE(rows[0][0].IsIdentity());
    const Rect2 b = array.GetBounds();
    // Two steps of 15 and the last square give 2 * 15 + 10 = 40; in height it is 15 + 10 = 25.
    EXPECT_FLOAT_EQ(b.width, 40.0f);
    EXPECT_FLOAT_EQ(b.height, 25.0f);
    EXPECT_FLOAT_EQ(b.x, 0.0f);
    EXPECT_FLOAT_EQ(b.y, 0.0f);
    EXPECT_TRUE(array.IsClosed());
    EXPECT_TRUE(array.IsHidden());
    Shape* hit = nullptr;
    // The point lies inside the copy in column 1, which spans 15 to 25, yet the array itself
    // reports no hit.
    EXPECT_FALSE(array.HitTest(Point2 { 20, 5 }, 1, &hit, true));
}

TEST_F(GridFixture, ChangingASourceMarksTheArrayDirtyAndBoundsRebuildOnce)
{
    // Brings the array up to date first, so the mark seen later can only come from moving the
    // square.
    array.GetBounds();
    EXPECT_EQ(array.Dirty, 0);
    square->Translate(Point2 { 100, 0 });
    EXPECT_EQ(array.Dirty, 1);
    const Rect2 b = array.GetBounds();
    EXPECT_EQ(array.Dirty, 0);
    EXPECT_FLOAT_EQ(b.x, 100.0f);
    EXPECT_FLOAT_EQ(b.width, 40.0f);
}

TEST_F(GridFixture, WorldCopyHoldsEveryCellButTheSource)
{
    std::unique_ptr<Shape> copy(array.MakeWorldPathCopy(0.01f));
    ASSERT_EQ(copy->GetType(), ShapeType::Group);
    auto* g = static_cast<GroupShape*>(copy.get());
    // Six cells less the one where the source itself stands.
    ASSERT_EQ(g->Children.count, 5);
    QList<Point2> corners;
    for (MinNode* n = g->Children.head; n; n = n->next) {
        // The children form a linked list whose nodes are the shapes' own base part, so the node
        // is cast down to Shape and from there to PathShape.
        auto* p = static_cast<PathShape*>(static_cast<Shape*>(n));
        EXPECT_TRUE(p->IsWorldCopy());
        // A world copy has its position in the vertices. With an identity transform the bounds
        // alone tell where the cell lies.
        EXPECT_TRUE(p->Transform.IsIdentity());
        const Rect2 b = p->GetBounds();
        EXPECT_FLOAT_EQ(b.width, 10.0f);
        corners.append(Point2 { b.x, b.y });
    }
    const QList<Point2> expected { { 15, 0 }, { 30, 0 }, { 0, 15 }, { 15, 15 }, { 30, 15 } };
    ASSERT_EQ(corners.size(), expected.size());
    for (int i = 0; i < corners.size(); ++i) {
        EXPECT_NEAR(corners[i].x, expected[i].x, 1e-4);
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-4);
    }
    // The shapes made for the group must not be left in the list that Materialize fills.
    EXPECT_TRUE(array.Params.MaterializedCopies.isEmpty());
}

struct GridCase
{
    int columns, rows;
    bool fromCentres, reverseColumns;
    float columnShift;
    bool mirrorOddColumnsX;
    Point2 cellOrigin; // where cell (1, 1) takes the square's corner (0, 0)
};

class GridVariants : public testing::TestWithParam<GridCase>
{
};

// Cell (1, 1) is in an odd column and in the second row, so a shift, a mirror or a reversal of the
// columns shows in this one cell.
TEST_P(GridVariants, PlaceCellOneOne)
{
    const GridCase& c = GetParam();
    std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
    ArrayShape array;
    array.Params.Columns = c.columns;
    array.Params.Rows = c.rows;
    array.Params.ColumnSpaceFromCenter = c.fromCentres;
    array.Params.ColumnReverseDir = c.reverseColumns;
    array.Params.ColumnShift = c.columnShift;
    array.Params.ColumnXMirror = c.mirrorOddColumnsX;
    array.AddSourceShapes({ square.get() });
    const QList<QList<Matrix2>> rows = array.GetTransformRows();
    ASSERT_EQ(rows.size(), 2);
    const Point2 p = rows[1][1].Map(Point2 { 0, 0 });
    EXPECT_FLOAT_EQ(p.x, c.cellOrigin.x);
    EXPECT_FLOAT_EQ(p.y, c.cellOrigin.y);
    // Clears the back pointer because the array goes out of scope before the square does.
    square->OwnerArray = nullptr;
}

// With the default spacing of 5 the plain pitch is 15. Between centres the width is left out and
// the pitch is 5, reversing gives -15, and a column shift of 3 raises the odd column to 15 + 3 =
// 18. The mirrored cell spans 15 to 25, so the corner from its left edge lands at 25.
INSTANTIATE_TEST_SUITE_P(Grids, GridVariants,
    testing::Values(GridCase { 2, 2, false, false, 0, false, { 15, 15 } },
        GridCase { 2, 2, true, false, 0, false, { 5, 15 } },
        GridCase { 2, 2, false, true, 0, false, { -15, 15 } },
        GridCase { 2, 2, false, false, 3, false, { 15, 18 } },
        // Mirrored about the cell centre, so the corner lands on the far side.
        GridCase { 2, 2, false, false, 0, true, { 25, 15 } }));

TEST(ArrayShape, NoCopiesBelowTwoCellsOrWithoutSources)
{
    ArrayShape empty;
    // Three columns alone make no cells: without a source there is nothing to lay out, and the
    // bounds have no width.
    empty.Params.Columns = 3;
    EXPECT_TRUE(empty.GetTransformRows().isEmpty());
    const Rect2 b = empty.GetBounds();
    EXPECT_EQ(b.width, 0);

    std::unique_ptr<PathShape> square(MakeSquare(2, 3, 10));
    ArrayShape single;
    single.AddSourceShapes({ square.get() });
    EXPECT_TRUE(single.GetTransformRows().isEmpty());
    // A one-cell grid has no transforms, but its bounds still cover the source.
    EXPECT_FLOAT_EQ(single.GetBounds().width, 10.0f);
    // Null gives true while a source is still there; taking out the only source gives false.
    EXPECT_TRUE(single.RemoveSourceShape(nullptr, true) == true);
    EXPECT_FALSE(single.RemoveSourceShape(square.get(), true));
    square->OwnerArray = nullptr;
}

TEST(ArrayShape, DependencySourcesCountForBoundsButAreNotArrayed)
{
    std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
    std::unique_ptr<PathShape> dependency(MakeSquare(0, 0, 2));
    ArrayShape array;
    array.Params.Columns = 2;
    array.AddSourceShapes({ square.get() });
    // The last argument marks the shape as a dependency. The array then knows it as a source but
    // does not repeat it in the cells.
    array.AddSourceShape(dependency.get(), true, true);
    // The list of arrayed shapes in Params is checked after a rebuild, with the dependency left
    // out.
    array.Rebuild(true);
    ASSERT_EQ(array.Params.ArraySources.size(), 1);
    EXPECT_EQ(array.Params.ArraySources[0], square.get());
    // Re-adding as a regular source clears the dependency mark.
    array.AddSourceShape(dependency.get(), true, false);
    EXPECT_FALSE(dependency->Flags2 & Shape::ArrayDependency);
    array.ReleaseSources();
    // Releasing clears the back pointers of regular and dependent sources alike, so none has to be
    // reset by hand here.
    EXPECT_EQ(square->OwnerArray, nullptr);
    EXPECT_EQ(dependency->OwnerArray, nullptr);
}

TEST(ShapeCopier, ArrayCopiedWithOneOfItsSourcesKeepsThatCopyAndWithoutSourcesIsDropped)
{
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 10));
    std::unique_ptr<PathShape> b(MakeSquare(20, 0, 10));
    ArrayShape array;
    array.Params.Columns = 2;
    array.AddSourceShapes({ a.get(), b.get() });

    ShapeCopier copier;
    copier.Copy({ a.get(), &array }, 0);
    // Copying alone does not settle the links. Here the array copy gets the copies of its sources;
    // b was not copied, so one source of two remains.
    copier.RelinkArrays();
    ASSERT_EQ(copier.Copies.size(), 2);
    auto* arrayCopy = static_cast<ArrayShape*>(copier.Copies[1]);
    ASSERT_EQ(arrayCopy->GetType(), ShapeType::VirtualArray);
    ASSERT_EQ(arrayCopy->Sources.size(), 1);
    EXPECT_EQ(arrayCopy->Sources[0], copier.Copies[0]);
    EXPECT_EQ(copier.Copies[0]->OwnerArray, arrayCopy);
    // The array copy is deleted while its source still exists, and the source's pointer to it is
    // cleared before that shape is deleted too.
    delete arrayCopy;
    copier.Copies[0]->OwnerArray = nullptr;
    delete copier.Copies[0];

    ShapeCopier alone;
    alone.Copy({ &array }, 0);
    alone.RelinkArrays();
    // An array copy without a copied source is removed from Copies, while FlatCopies keeps its
    // place with a null entry. Code that walks FlatCopies has to expect null.
    EXPECT_TRUE(alone.Copies.isEmpty());
    EXPECT_EQ(alone.FlatCopies.size(), 1);
    EXPECT_EQ(alone.FlatCopies[0], nullptr);
    a->OwnerArray = nullptr;
    b->OwnerArray = nullptr;
}

// Three path sources of a two-column array, and a path that is only in the
// array because a source follows it.
class ArrayCopyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        array.Params.Columns = 2;
        array.AddSourceShapes({ a.get(), b.get(), c.get() });
        // Added as a dependency: it belongs to the array's sources but has no copies in the cells.
        array.AddSourceShape(followed.get(), false, true);
    }
    void TearDown() override
    {
        // Runs before the members are destroyed. The array goes first, as it is declared last, and
        // the shapes must not point at it by then.
        for (Shape* s : { a.get(), b.get(), c.get(), followed.get() })
            s->OwnerArray = nullptr;
    }
    static void DeleteAll(const QList<Shape*>& copies)
    {
        // Arrays go first: their sources point back at them.
        QList<Shape*> arrays, others;
        for (Shape* s : copies)
            (s->GetType() == ShapeType::VirtualArray ? arrays : others).append(s);
        qDeleteAll(arrays);
        for (Shape* s : others) {
            // The array this pointer led to has just been deleted.
            s->OwnerArray = nullptr;
            delete s;
        }
    }

    std::unique_ptr<PathShape> a { MakeSquare(0, 0, 10) };
    std::unique_ptr<PathShape> b { MakeSquare(20, 0, 10) };
    std::unique_ptr<PathShape> c { MakeSquare(40, 0, 10) };
    std::unique_ptr<PathShape> followed { MakeSquare(60, 0, 10) };
    std::unique_ptr<PathShape> loose { MakeSquare(80, 0, 10) };
    ArrayShape array;
};

TEST_F(ArrayCopyFixture, ArraysComeAfterTheListedShapesEachOnce)
{
    struct Case
    {
        const char* name;
        QList<Shape*> given;
        QList<Shape*> expected;
    };
    // The first case names two sources of one array, which must still be appended a single time,
    // after the loose shape and not between the sources.
    const QList<Case> cases {
        { "two sources and a loose shape", { a.get(), loose.get(), c.get() },
            { a.get(), loose.get(), c.get(), &array } },
        { "the array already listed", { &array, b.get() }, { &array, b.get() } },
        { "a followed shape brings no array", { followed.get(), loose.get() },
            { followed.get(), loose.get() } },
        { "no sources", { loose.get() }, { loose.get() } },
        { "empty", {}, {} },
    };
    for (const Case& k : cases) {
        // The function appends to the list it is given, so it works on a copy of the case's list.
        QList<Shape*> list = k.given;
        AppendArraysUsingShapes(list);
        EXPECT_EQ(list, k.expected) << k.name;
    }
}

TEST_F(ArrayCopyFixture, OneSourceOfThreeGivesItsCopyAndAOneSourceArray)
{
    // One shape goes in and two come out, because the array that uses b is added before copying.
    const QList<Shape*> copies = CloneShapesWithArrays({ b.get() });
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0]->GetType(), ShapeType::Path);
    EXPECT_NE(copies[0], b.get());
    EXPECT_EQ(copies[0]->GetBounds().x, 20);
    ASSERT_EQ(copies[1]->GetType(), ShapeType::VirtualArray);
    auto* copy = static_cast<ArrayShape*>(copies[1]);
    // a and c were not asked for, so the copied array refers to the copy of b alone and never to
    // an original.
    EXPECT_EQ(copy->Sources, QList<Shape*> { copies[0] });
    EXPECT_EQ(copy->Params.Columns, 2);
    EXPECT_EQ(copies[0]->OwnerArray, copy);
    // The original keeps its three sources.
    EXPECT_EQ(array.Sources.size(), 4);
    EXPECT_EQ(b->OwnerArray, &array);
    DeleteAll(copies);
}

TEST_F(ArrayCopyFixture, TheArrayWithAllItsSourcesIsCopiedOnce)
{
    const QList<Shape*> copies = CloneShapesWithArrays({ a.get(), b.get(), c.get(), &array });
    // The array is already in the list, so its sources do not bring it in a second time.
    ASSERT_EQ(copies.size(), 4);
    auto* copy = static_cast<ArrayShape*>(copies[3]);
    ASSERT_EQ(copy->GetType(), ShapeType::VirtualArray);
    // The followed shape was not copied, so it is missing from the sources of the copy.
    EXPECT_EQ(copy->Sources, (QList<Shape*> { copies[0], copies[1], copies[2] }));
    DeleteAll(copies);
}

TEST_F(ArrayCopyFixture, ShapesWithoutArraysGiveOneCopyEachInOrder)
{
    EXPECT_TRUE(CloneShapesWithArrays({}).isEmpty());
    // The followed shape does belong to the array, but as a dependency it does not pull the array
    // into the copy.
    const QList<Shape*> copies = CloneShapesWithArrays({ loose.get(), followed.get() });
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0]->GetBounds().x, 80);
    EXPECT_EQ(copies[1]->GetBounds().x, 60);
    for (Shape* s : copies)
        EXPECT_EQ(s->GetType(), ShapeType::Path);
    DeleteAll(copies);
}

} // namespace
