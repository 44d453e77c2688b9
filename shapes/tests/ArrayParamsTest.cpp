/*
 * Checks how ArrayParams turns a grid of cells into real copies and what survives when the
 * settings themselves are copied. Materialize fills MaterializedCopies row by row, with the copies
 * of one cell side by side in source order, and CopyTransforms holds the place of each cell. The
 * sources stand in the first cell themselves, so 3 x 2 cells with two sources give ten copies. A
 * text copy carries its cell's step in VariableOffset, which lets the tests follow the cell count.
 */
#include "ShapeTestSupport.h"

#include "shapes/ArrayParams.h"
#include "shapes/text/TextShape.h"

#include <memory>

namespace {

// A 10 mm square and a text beside it, whose copies show the variable-text
// offsets they were given.
struct ArrayParamsFixture : testing::Test
{
    void SetUp() override
    {
        square.reset(MakeSquare(0, 0, 10));
        text = std::make_unique<TextShape>();
        params.Columns = 3;
        params.Rows = 2;
        // ArraySources holds plain pointers, and the shapes stay owned by the fixture.
        params.ArraySources = { square.get(), text.get() };
    }
    QList<int> TextOffsets() const
    {
        QList<int> offsets;
        for (Shape* copy : params.MaterializedCopies)
            if (copy->GetType() == ShapeType::Text) offsets << static_cast<TextShape*>(copy)->VariableOffset;
        return offsets;
    }

    std::unique_ptr<PathShape> square;
    std::unique_ptr<TextShape> text;
    // Declared after the two shapes, so it is destroyed before the sources it points at.
    ArrayParams params;
};

class RecordingCallback : public ShapeCopyCallback
{
public:
    void ShapeCopied(Shape*, Shape* source) override { sources << source; }
    QList<Shape*> sources;
};

} // namespace

TEST_F(ArrayParamsFixture, CopiesEveryCellButTheFirstRowByRow)
{
    ASSERT_TRUE(params.Materialize());
    ASSERT_EQ(params.MaterializedCopies.size(), 10);
    const QList<std::pair<int, int>> cells = { { 0, 1 }, { 0, 2 }, { 1, 0 }, { 1, 1 }, { 1, 2 } };
    for (int i = 0; i < cells.size(); ++i) {
        const Matrix2& expected = params.CopyTransforms[cells[i].first][cells[i].second];
        // Two copies belong to each cell, the square first: cell (1, 1) is entry 3 of the list, so
        // its square is copy 6.
        const Matrix2& placed = params.MaterializedCopies[2 * i]->Transform;
        EXPECT_FLOAT_EQ(placed.dx, expected.dx) << i;
        EXPECT_FLOAT_EQ(placed.dy, expected.dy) << i;
    }
    EXPECT_EQ(TextOffsets(), (QList<int> { 1, 2, 3, 4, 5 }));
}

TEST_F(ArrayParamsFixture, VariableTextOffsetsStepByTheIncrement)
{
    params.IncAmount = 5;
    ASSERT_TRUE(params.Materialize());
    // The offset is the cell's running number times IncAmount, so the fifth copied cell gets 5 * 5
    // = 25.
    EXPECT_EQ(TextOffsets(), (QList<int> { 5, 10, 15, 20, 25 }));
    params.IncVariableText = false;
    // A second build replaces the list of the first; otherwise ten offsets would come back here.
    ASSERT_TRUE(params.Materialize());
    EXPECT_EQ(TextOffsets(), (QList<int> { 0, 0, 0, 0, 0 }));
}

TEST_F(ArrayParamsFixture, SelectedOnlyCopiesTheSelectedSourcesAndStillCountsCells)
{
    text->SetFlag(Shape::Selected, true);
    ASSERT_TRUE(params.Materialize(true));
    EXPECT_EQ(params.MaterializedCopies.size(), 5);
    EXPECT_EQ(TextOffsets(), (QList<int> { 1, 2, 3, 4, 5 }));

    text->SetFlag(Shape::Selected, false);
    // An empty selection still counts as a successful build, and it empties the list. A one-cell
    // grid, in contrast, returns false and leaves the list alone.
    EXPECT_TRUE(params.Materialize(true));
    EXPECT_TRUE(params.MaterializedCopies.isEmpty());
}

TEST_F(ArrayParamsFixture, AGridWithoutCopiesBuildsNothingAndKeepsTheEarlierCopies)
{
    ASSERT_TRUE(params.Materialize());
    const QList<Shape*> earlier = params.MaterializedCopies;
    params.Columns = 1;
    params.Rows = 1;
    EXPECT_FALSE(params.Materialize());
    // The lists are compared by pointer, so this holds only if the shapes were not built anew.
    EXPECT_EQ(params.MaterializedCopies, earlier);
}

TEST_F(ArrayParamsFixture, ACopyTakesTheSettingsButNotTheListsAndUsesTheCallback)
{
    RecordingCallback callback;
    params.IncAmount = 3;
    params.ColumnSpacing = 7.5f;
    params.RowReverseDir = true;
    params.UseCopyCallback = false;
    params.CopyCallback = &callback;
    ASSERT_TRUE(params.Materialize());
    EXPECT_TRUE(callback.sources.isEmpty());
    // The mirror state a build last saw travels with the settings.
    params.DirectionX = 1;

    ArrayParams copy(params);
    EXPECT_EQ(copy.Columns, 3);
    EXPECT_EQ(copy.IncAmount, 3);
    EXPECT_FLOAT_EQ(copy.ColumnSpacing, 7.5f);
    EXPECT_TRUE(copy.RowReverseDir);
    EXPECT_EQ(copy.DirectionX, 1);
    EXPECT_EQ(copy.CopyCallback, &callback);
    // The copy has the callback switched on although it was off in the original.
    EXPECT_TRUE(copy.UseCopyCallback);
    EXPECT_TRUE(copy.ArraySources.isEmpty());
    EXPECT_TRUE(copy.MaterializedCopies.isEmpty());
    EXPECT_TRUE(copy.CopyTransforms.isEmpty());

    // Assigning over parameters that had lists of their own empties them.
    ArrayParams assigned;
    assigned.ArraySources = { square.get() };
    assigned = params;
    EXPECT_TRUE(assigned.ArraySources.isEmpty());
    EXPECT_TRUE(assigned.UseCopyCallback);

    copy.ArraySources = { square.get() };
    ASSERT_TRUE(copy.Materialize());
    // One call per copy: five cells besides the first, one source in each.
    EXPECT_EQ(callback.sources.size(), 5);
}
