/*
 * Checks the layout step ArrayPreview::Build, which turns the settings in ArrayParams into
 * CopyTransforms, a table indexed by row and then by column. The tests read a cell by mapping the
 * centre of the source rectangle through its matrix or by taking the angle of its X axis. Build
 * also writes to the parameters: half shifts, reverse flags and the last seen mirror state are
 * stored there, so one build can influence the next on the same object. The mirror state comes
 * from the preferences that the fixture hangs into theApp.
 */
#include "ShapeTestSupport.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "shapes/ArrayParams.h"
#include "shapes/ArrayPreview.h"

#include <QRandomGenerator>

#include <cmath>
#include <memory>

namespace {

// A 10 x 4 mm rectangle at (20, 10): centre (25, 12).
struct LayoutFixture : testing::Test
{
    void SetUp() override
    {
        theApp.preferences = &prefs;
        source.reset(MakePolyline({ { 20, 10 }, { 30, 10 }, { 30, 14 }, { 20, 14 } }, true));
        params.ArraySources = { source.get() };
    }
    // prefs dies with the fixture, so the global pointer must not outlive the test.
    void TearDown() override { theApp.preferences = nullptr; }

    // An identity matrix gives (25, 12) here, so the difference from those numbers is the cell's
    // displacement.
    Point2 Centre(int j, int k) const { return params.CopyTransforms[j][k].Map(Point2 { 25, 12 }); }
    // The cell's turn as the direction of its X axis.
    float Angle(int j, int k) const
    {
        const Matrix2& m = params.CopyTransforms[j][k];
        return std::atan2(m.m12, m.m11);
    }

    Preferences prefs;
    std::unique_ptr<PathShape> source;
    ArrayParams params;
};

bool IsIdentity(const Matrix2& m)
{
    // Compared without tolerance: the first cell has to be exactly the identity, not a product of
    // steps that nearly cancel out.
    return m.m11 == 1.0f && m.m12 == 0.0f && m.m21 == 0.0f && m.m22 == 1.0f && m.dx == 0.0f && m.dy == 0.0f;
}

bool SameTable(const QList<QList<Matrix2>>& a, const QList<QList<Matrix2>>& b)
{
    // The sizes are compared before the cells, which keeps the indexing into b within range. The
    // matrices must match exactly, since equal settings are expected to give equal floats.
    if (a.size() != b.size()) return false;
    for (int j = 0; j < a.size(); ++j) {
        if (a[j].size() != b[j].size()) return false;
        for (int k = 0; k < a[j].size(); ++k) {
            const Matrix2 &x = a[j][k], &y = b[j][k];
            if (x.m11 != y.m11 || x.m12 != y.m12 || x.m21 != y.m21 || x.m22 != y.m22 || x.dx != y.dx
                || x.dy != y.dy)
                return false;
        }
    }
    return true;
}

} // namespace

TEST_F(LayoutFixture, OnlyAGridWithCopiesAndSourcesBuilds)
{
    struct Case
    {
        int columns, rows;
        bool withSources, builds;
    };
    // A single row or column is enough as long as it has a second cell: 1 x 4 builds, while 1 x 1
    // and 0 x 0 do not.
    const Case cases[] = {
        { 1, 1, true, false },
        { 3, 2, false, false },
        { 1, 4, true, true },
        { 4, 1, true, true },
        { 0, 0, true, false },
    };
    for (const Case& c : cases) {
        params.Columns = c.columns;
        params.Rows = c.rows;
        params.ArraySources = c.withSources ? QList<Shape*> { source.get() } : QList<Shape*> {};
        // A failed build leaves no table from before.
        params.CopyTransforms = { { Matrix2 {} } };
        EXPECT_EQ(ArrayPreview::Build(params), c.builds) << c.columns << "x" << c.rows;
        if (!c.builds) {
            EXPECT_TRUE(params.CopyTransforms.isEmpty());
            continue;
        }
        ASSERT_EQ(params.CopyTransforms.size(), c.rows);
        for (const QList<Matrix2>& row : std::as_const(params.CopyTransforms))
            EXPECT_EQ(row.size(), c.columns);
    }
}

TEST_F(LayoutFixture, TheFirstCellStaysTheSourcesWhateverTheOptions)
{
    params.Columns = 3;
    params.Rows = 3;
    // Mirrors, shifts and random turns are switched on together, so an option that wrongly reached
    // cell (0, 0) would show.
    params.ColumnXMirror = params.RowYMirror = true;
    params.ColumnShift = 7.0f;
    params.RowShift = 3.0f;
    params.RandomRotation = true;
    params.RandomSeed = 1234;
    ASSERT_TRUE(ArrayPreview::Build(params));
    EXPECT_TRUE(IsIdentity(params.CopyTransforms[0][0]));

    // Row 0's first draw turns cell (0, 1); rows draw from seeds 65536 apart.
    for (int j = 0; j < 2; ++j) {
        QRandomGenerator expected(quint32(1234 + j * 65536));
        // Cell (0, 0) uses up no draw, so the first one of row 0 belongs to column 1. Row 1 begins
        // with column 0, from seed 1234 + 65536 = 66770.
        const int first = j == 0 ? 1 : 0;
        // generateDouble gives a value from 0 up to but not including 1, which is scaled to one
        // full turn in radians.
        const float a = float(expected.generateDouble() * 6.2831854820251465);
        const float sx = j == 0 ? -1.0f : 1.0f; // cell (0, 1) is an odd column, mirrored in X
        const float sy = j == 1 ? -1.0f : 1.0f; // row 1 is an odd row, mirrored in Y
        const Matrix2& m = params.CopyTransforms[j][first];
        // Only the diagonal is compared. A mirror just changes the sign of its own diagonal entry,
        // whether it is applied before or after the turn.
        EXPECT_NEAR(m.m11, sx * std::cos(a), 1e-5) << j;
        EXPECT_NEAR(m.m22, sy * std::cos(a), 1e-5) << j;
    }
}

TEST_F(LayoutFixture, EqualSettingsGiveEqualTablesAndNarrowingKeepsTheAngles)
{
    params.Columns = 5;
    params.Rows = 3;
    params.RandomRotation = true;
    params.RandomSeed = 77;
    ASSERT_TRUE(ArrayPreview::Build(params));
    ArrayParams twin(params);
    // Copying parameters leaves the source list behind, and a build without sources fails, so the
    // twin needs its own entry.
    twin.ArraySources = { source.get() };
    ASSERT_TRUE(ArrayPreview::Build(twin));
    EXPECT_TRUE(SameTable(twin.CopyTransforms, params.CopyTransforms));

    QList<QList<float>> wide;
    for (int j = 0; j < 3; ++j) {
        wide << QList<float> {};
        for (int k = 0; k < 5; ++k)
            wide[j] << Angle(j, k);
    }
    // Each row draws from its own seed, so dropping columns 2 to 4 cannot shift the draws of the
    // rows below. With one generator running through the whole table, row 1 would get other
    // angles.
    params.Columns = 2;
    ASSERT_TRUE(ArrayPreview::Build(params));
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 2; ++k)
            EXPECT_FLOAT_EQ(Angle(j, k), wide[j][k]) << j << "," << k;
}

TEST_F(LayoutFixture, PitchesFollowTheSpacingModes)
{
    struct Case
    {
        float spacing;
        bool byCentres;
        float pitch;
    };
    // Between edges the source width (10) is added; below -10 the columns run
    // backwards.
    const Case cases[]
        = { { 5, false, 15 }, { -4, false, 6 }, { -14, false, -4 }, { 5, true, 5 }, { -3, true, -3 } };
    params.Columns = 3;
    for (const Case& c : cases) {
        params.ColumnSpacing = c.spacing;
        params.ColumnSpaceFromCenter = c.byCentres;
        ASSERT_TRUE(ArrayPreview::Build(params));
        EXPECT_FLOAT_EQ(Centre(0, 1).x - 25.0f, c.pitch) << c.spacing << c.byCentres;
        // Column 2 lies at twice the pitch, also when the pitch is negative: spacing -14 gives -14
        // + 10 = -4, so the columns stand at -4 and -8.
        EXPECT_FLOAT_EQ(Centre(0, 2).x - 25.0f, 2 * c.pitch) << c.spacing << c.byCentres;
    }
}

TEST_F(LayoutFixture, HalfShiftsAreStoredAsHalfTheOtherPitch)
{
    params.Columns = 2;
    params.Rows = 2;
    // Values the layout must overwrite; a 99 left afterwards would mean that the half shift was
    // not stored.
    params.ColumnShift = 99.0f;
    params.RowShift = -99.0f;
    params.ColumnShiftByHalf = params.RowShiftByHalf = true;
    params.RowSpacing = 2.0f; // row pitch 4 + 2
    params.ColumnSpacing = 6.0f; // column pitch 10 + 6
    ASSERT_TRUE(ArrayPreview::Build(params));
    // Half the row pitch, (4 + 2) / 2 = 3, while the row shift below is half the column pitch, (10
    // + 6) / 2 = 8.
    EXPECT_FLOAT_EQ(params.ColumnShift, 3.0f);
    EXPECT_FLOAT_EQ(params.RowShift, 8.0f);
    // The odd column climbs by its shift; the odd row moves right by its.
    EXPECT_FLOAT_EQ(Centre(0, 1).y, 12.0f + 3.0f);
    EXPECT_FLOAT_EQ(Centre(1, 0).x, 25.0f + 8.0f);
}

TEST_F(LayoutFixture, AMirrorSwitchFlipsTheReverseFlagOnceAndMovesNoCell)
{
    params.Columns = 3;
    params.Rows = 2;
    ASSERT_TRUE(ArrayPreview::Build(params));
    const QList<QList<Matrix2>> before = params.CopyTransforms;

    // The build notices that the preference differs from the state kept in DirectionX, turns
    // ColumnReverseDir over once and stores the new state. The table stays the same because only
    // the meaning of the flag has changed.
    prefs.mirrorX = true;
    ASSERT_TRUE(ArrayPreview::Build(params));
    EXPECT_TRUE(params.ColumnReverseDir);
    EXPECT_EQ(params.DirectionX, 1);
    EXPECT_TRUE(SameTable(params.CopyTransforms, before));
    // No further change: no further flip.
    ASSERT_TRUE(ArrayPreview::Build(params));
    EXPECT_TRUE(params.ColumnReverseDir);
    // mirrorX concerns the columns alone, so the flag of the rows stays as it was.
    EXPECT_FALSE(params.RowReverseDir);

    prefs.mirrorX = false;
    ASSERT_TRUE(ArrayPreview::Build(params));
    EXPECT_FALSE(params.ColumnReverseDir);
    EXPECT_TRUE(SameTable(params.CopyTransforms, before));

    // Reversing by hand does move the columns.
    params.ColumnReverseDir = true;
    ASSERT_TRUE(ArrayPreview::Build(params));
    // The pitch is the width 10 plus the default spacing 5, now counted to the left.
    EXPECT_FLOAT_EQ(Centre(0, 1).x, 25.0f - 15.0f);
}
