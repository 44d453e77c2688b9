#include "cnc/sim/DepthBuffer.h"
#include "cnc/ToolMap.h"
#include "cnc/cncToolDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

cncToolDef Tool(int kind, float diameter, float length, float angle = 0.0f, float radius = 0.0f)
{
    cncToolDef t;
    t.type = kind;
    t.diameter = diameter;
    t.length = length;
    t.includedAngle = angle;
    t.radius = radius;
    t.profileStale = true;
    return t;
}

// A stock of 20 x 20 x 10 mm whose top is at z = 0.
struct Stock
{
    DepthBuffer grid;
    Stock(float resolution = 10.0f)
    {
        EXPECT_TRUE(grid.Init(Point3(0, 0, -10), Point3(20, 20, 10), resolution));
    }
    bool Uncut() const
    {
        const size_t n = size_t(grid.Columns()) * size_t(grid.Rows());
        for (size_t i = 0; i < n; ++i)
            if (grid.Heights()[i] != 0xFFFF || grid.Tags()[i] != 0) return false;
        return true;
    }
    float SurfaceAt(float x, float y) const
    {
        const int c = int(std::lround(x * grid.Resolution()));
        const int r = int(std::lround(y * grid.Resolution()));
        return grid.SurfaceHeight(grid.HeightAt(c, r));
    }
};

bool SameGrid(const DepthBuffer& a, const DepthBuffer& b)
{
    const size_t n = size_t(a.Columns()) * size_t(a.Rows());
    return a.Columns() == b.Columns() && a.Rows() == b.Rows()
        && std::memcmp(a.Heights(), b.Heights(), n * sizeof(quint16)) == 0
        && std::memcmp(a.Tags(), b.Tags(), n) == 0;
}

void StampAt(DepthBuffer& grid, DepthBuffer& stamp, const Point3& p, quint8 tag, const cncToolDef* tool)
{
    stamp.SetOrigin(p.x - stamp.Size().x / 2, p.y - stamp.Size().y / 2, p.z);
    grid.StampTool(stamp, tag, tool);
}

} // namespace

TEST(DepthBufferTest, SizeAndRefusals)
{
    int columns = 0, rows = 0;
    EXPECT_FLOAT_EQ(DepthBuffer::FitResolution(1000, 1000, 50, columns, rows), 25.0f);
    EXPECT_EQ(columns, 25001);
    EXPECT_EQ(rows, 25001);
    EXPECT_FLOAT_EQ(DepthBuffer::FitResolution(300, 200, 10, columns, rows), 10.0f);
    EXPECT_EQ(columns, 3001);
    EXPECT_EQ(rows, 2001);

    DepthBuffer plain;
    EXPECT_EQ(plain.Columns(), 11);
    EXPECT_FLOAT_EQ(plain.Resolution(), 10.0f);
    EXPECT_EQ(plain.HeightAt(5, 5), 0xFFFF);

    DepthBuffer grid;
    const struct
    {
        Point3 size;
        float resolution;
    } refused[] = { { { 10, 10, 0 }, 10 }, { { 10, 10, -2 }, 10 }, { { 10, 10, 5 }, 0 } };
    for (const auto& r : refused) {
        EXPECT_FALSE(grid.Init(Point3(), r.size, r.resolution));
        EXPECT_EQ(grid.Heights(), nullptr);
        EXPECT_EQ(grid.Columns(), 0);
    }
    // An empty grid takes cuts and queries without touching memory.
    cncToolDef mill = Tool(ToolKind_EndMill, 6, 20);
    DepthBuffer* stamp = mill.toolMap()->Stamp(10);
    ASSERT_NE(stamp, nullptr);
    grid.CutMove(*stamp, Point3(1, 1, -1), Point3(5, 5, -1), 1, &mill);
    EXPECT_TRUE(grid.Init(Point3(), Point3(10, 10, 5), 10));
    EXPECT_EQ(grid.HeightUnitsPerMm(), 13107);
}

TEST(DepthBufferTest, DefaultGridIsElevenByElevenEmptyCells)
{
    // 1 x 1 x 1 mm at 10 cells per mm: a cell on each grid line, both edges included.
    DepthBuffer grid;
    EXPECT_EQ(grid.Columns(), 11);
    EXPECT_EQ(grid.Rows(), 11);
    EXPECT_EQ(grid.Size(), Point3(1, 1, 1));
    EXPECT_FLOAT_EQ(grid.Top(), 1.0f);
    ASSERT_NE(grid.Heights(), nullptr);
    ASSERT_NE(grid.Tags(), nullptr);
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Columns(); ++c) {
            EXPECT_EQ(grid.HeightAt(c, r), 0xFFFF) << c << "," << r;
            EXPECT_EQ(grid.TagAt(c, r), 0) << c << "," << r;
        }
}

TEST(DepthBufferTest, ToolStampShape)
{
    cncToolDef ball = Tool(ToolKind_BallMill, 6, 12);
    ToolMap* map = ball.toolMap();
    DepthBuffer* stamp = map->Stamp(10);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(map->Stamp(10), stamp);
    EXPECT_EQ(stamp->Columns(), 61);
    EXPECT_FLOAT_EQ(stamp->CentreHeight(), 0.0f);
    EXPECT_NEAR(stamp->RimHeight(), 3.0f / 12.0f, 1e-5f);
    EXPECT_EQ(stamp->HeightAt(30, 30), 0);
    EXPECT_EQ(stamp->TagAt(0, 0), DepthBuffer::ThroughCut); // a corner lies outside the tool
    EXPECT_EQ(stamp->TagAt(30, 0), 0);
    // Symmetric about both centre lines and both diagonals.
    for (int r = 0; r < 61; ++r)
        for (int c = 0; c < 61; ++c) {
            ASSERT_EQ(stamp->HeightAt(c, r), stamp->HeightAt(60 - c, r)) << c << "," << r;
            ASSERT_EQ(stamp->HeightAt(c, r), stamp->HeightAt(r, c)) << c << "," << r;
        }
    // 1 mm from the axis the ball is 3 - sqrt(8) above its tip.
    EXPECT_NEAR(float(stamp->HeightAt(40, 30)) / 65535.0f * 12.0f, 3.0f - std::sqrt(8.0f), 2e-3f);
    EXPECT_EQ(map->Stamp(20)->Columns(), 121);

    cncToolDef none = Tool(ToolKind_EndMill, 6, 0);
    EXPECT_EQ(none.toolMap()->Stamp(10), nullptr);
}

TEST(DepthBufferTest, StampsAndThroughCuts)
{
    // A V-bit whose tip only touches the top cuts nothing; a millimetre deeper it does.
    cncToolDef vbit = Tool(ToolKind_VBit, 6, 3, 90);
    DepthBuffer* vstamp = vbit.toolMap()->Stamp(10);
    ASSERT_NE(vstamp, nullptr);
    Stock s;
    StampAt(s.grid, *vstamp, Point3(10, 10, 0), 1, &vbit);
    EXPECT_TRUE(s.Uncut());
    s.grid.CutMove(*vstamp, Point3(10, 10, 5), Point3(10, 10, 0), 1, &vbit);
    EXPECT_TRUE(s.Uncut());
    StampAt(s.grid, *vstamp, Point3(10, 10, -1), 1, &vbit);
    EXPECT_NEAR(s.SurfaceAt(10, 10), -1.0f, 2e-3f);
    EXPECT_NEAR(s.SurfaceAt(10.5f, 10), -0.5f, 2e-3f);
    EXPECT_EQ(s.grid.HeightAt(112, 100), 0xFFFF); // beyond the cone's radius at the top
    EXPECT_EQ(s.grid.TagAt(100, 100), 1);

    // Cut through to the bottom: bit 7, and no later stamp changes the cell.
    cncToolDef mill = Tool(ToolKind_EndMill, 4, 20);
    DepthBuffer* mstamp = mill.toolMap()->Stamp(10);
    ASSERT_NE(mstamp, nullptr);
    Stock t;
    StampAt(t.grid, *mstamp, Point3(5, 5, -12), 3, &mill);
    EXPECT_EQ(t.grid.HeightAt(50, 50), 0);
    EXPECT_EQ(t.grid.TagAt(50, 50), 3 | DepthBuffer::ThroughCut);
    StampAt(t.grid, *mstamp, Point3(5, 5, -13), 4, &mill);
    EXPECT_EQ(t.grid.TagAt(50, 50), 3 | DepthBuffer::ThroughCut);
    // A shallower pass beside it keeps the deeper cut.
    StampAt(t.grid, *mstamp, Point3(6, 5, -2), 5, &mill);
    EXPECT_EQ(t.grid.HeightAt(50, 50), 0);
    EXPECT_NEAR(t.SurfaceAt(7.5f, 5), -2.0f, 2e-3f);
    EXPECT_EQ(t.grid.TagAt(75, 50), 5);
    // Cutting near the edge never leaves the grid.
    StampAt(t.grid, *mstamp, Point3(0, 19.95f, -1), 6, &mill);
    EXPECT_NEAR(t.SurfaceAt(0, 20), -1.0f, 2e-3f);

    t.grid.Clear();
    EXPECT_TRUE(t.Uncut());
    EXPECT_EQ(t.grid.ElapsedNanoseconds(), 0);
}

TEST(DepthBufferTest, MovesAsStampsAndSweeps)
{
    cncToolDef mill = Tool(ToolKind_EndMill, 3, 15);
    DepthBuffer* stamp = mill.toolMap()->Stamp(10);
    ASSERT_NE(stamp, nullptr);

    // A level move within one cell is its two end stamps only.
    Stock a, b;
    const Point3 p(5, 5, -1), q(5.04f, 5.02f, -1);
    a.grid.CutMove(*stamp, p, q, 2, &mill);
    StampAt(b.grid, *stamp, p, 2, &mill);
    StampAt(b.grid, *stamp, q, 2, &mill);
    EXPECT_TRUE(SameGrid(a.grid, b.grid));
    EXPECT_GT(a.grid.ElapsedNanoseconds(), 0);

    // A ramp from 0 to -3 over 10 mm at 10 cells per mm: 100 stamps, the last
    // a tenth of a millimetre short of the end.
    Stock ramp, stamps;
    const Point3 r0(5, 10, 0), r1(15, 10, -3);
    ramp.grid.CutMove(*stamp, r0, r1, 1, &mill);
    const Point3 step = (r1 - r0) * (1.0f / 100.0f);
    for (int k = 0; k < 100; ++k)
        StampAt(stamps.grid, *stamp, r0 + step * float(k), 1, &mill);
    EXPECT_TRUE(SameGrid(ramp.grid, stamps.grid));
    EXPECT_NEAR(ramp.SurfaceAt(15, 10), -2.97f, 2e-3f);

    // A plunge cuts at its bottom.
    Stock plunge;
    plunge.grid.CutMove(*stamp, Point3(10, 10, 2), Point3(10, 10, -4), 1, &mill);
    EXPECT_NEAR(plunge.SurfaceAt(10, 10), -4.0f, 2e-3f);
    // Moves wholly above the stock do nothing.
    plunge.grid.CutMove(*stamp, Point3(1, 1, 1), Point3(19, 19, 0.5f), 1, &mill);
    EXPECT_NEAR(plunge.SurfaceAt(10, 5), 0.0f, 1e-4f);

    // A level move along each axis and a diagonal cut a full-width band.
    const struct
    {
        Point3 from, to, mid, outside;
    } moves[] = {
        { { 3, 4, -1 }, { 17, 4, -1 }, { 10, 5.4f, 0 }, { 10, 5.7f, 0 } },
        { { 4, 3, -1 }, { 4, 17, -1 }, { 5.4f, 10, 0 }, { 5.7f, 10, 0 } },
        { { 3, 3, -1 }, { 17, 17, -1 }, { 10.7f, 9.7f, 0 }, { 11.5f, 9.2f, 0 } },
    };
    for (const auto& m : moves) {
        Stock s;
        s.grid.CutMove(*stamp, m.from, m.to, 1, &mill);
        EXPECT_NEAR(s.SurfaceAt(m.mid.x, m.mid.y), -1.0f, 2e-3f) << m.mid.x << "," << m.mid.y;
        EXPECT_NEAR(s.SurfaceAt(m.outside.x, m.outside.y), 0.0f, 1e-4f) << m.outside.x << "," << m.outside.y;
        // No gaps along the band's centre.
        for (float t = 0; t <= 1.0f; t += 0.01f) {
            const Point3 c = m.from + (m.to - m.from) * t;
            ASSERT_NEAR(s.SurfaceAt(c.x, c.y), -1.0f, 2e-3f) << t;
        }
    }
}

TEST(DepthBufferTest, DropCutter)
{
    cncToolDef mill = Tool(ToolKind_EndMill, 4, 20);
    cncToolDef ball = Tool(ToolKind_BallMill, 4, 20);
    DepthBuffer* mstamp = mill.toolMap()->Stamp(10);
    DepthBuffer* bstamp = ball.toolMap()->Stamp(10);
    ASSERT_TRUE(mstamp && bstamp);
    Stock s;
    EXPECT_NEAR(s.grid.ToolHeightAt(*mstamp, 10, 10), 0.0f, 1e-4f);
    EXPECT_NEAR(s.grid.ToolHeightAt(*bstamp, 0, 0), 0.0f, 1e-4f);

    // A pocket 2 mm deep over x 5..15 with straight walls: the tool rests on
    // its floor away from the walls and on the rim beside them.
    for (float x = 7; x <= 13; x += 1)
        s.grid.CutMove(*mstamp, Point3(x, 2, -2), Point3(x, 18, -2), 1, &mill);
    EXPECT_NEAR(s.grid.ToolHeightAt(*mstamp, 10, 10), -2.0f, 2e-3f);
    EXPECT_NEAR(s.grid.ToolHeightAt(*mstamp, 4.5f, 10), 0.0f, 1e-4f);
    // The ball 0.6 mm from the last uncut cell (x = 4.9) touches it 2 - sqrt(4 - 0.36) up its side.
    const float h = s.grid.ToolHeightAt(*bstamp, 5.5f, 10);
    EXPECT_NEAR(h, -(2.0f - std::sqrt(4.0f - 0.36f)), 0.01f);
    // Beyond the grid the tool finds nothing.
    EXPECT_NEAR(s.grid.ToolHeightAt(*mstamp, 100, 100), -10.0f, 1e-4f);
}

TEST(DepthBufferTest, RowFormsGiveIdenticalGrids)
{
    cncToolDef mill = Tool(ToolKind_EndMill, 3.3f, 12);
    cncToolDef vbit = Tool(ToolKind_VBit, 6.1f, 5, 60);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-1.0f, 21.0f);
    std::uniform_real_distribution<float> depth(-11.0f, 0.5f);
    struct Move
    {
        Point3 a, b;
        bool v;
        quint8 tag;
    };
    std::vector<Move> moves;
    std::uniform_real_distribution<float> offset(-5.0f, 5.0f);
    for (int i = 0; i < 80; ++i) {
        const Point3 a(pos(rng), pos(rng), depth(rng));
        const Point3 b(a.x + offset(rng), a.y + offset(rng), (i % 3 == 0) ? a.z : depth(rng));
        moves.push_back({ a, b, i % 4 == 0, quint8(1 + i % 100) });
    }
    const DepthBuffer::RowForm before = DepthBuffer::CurrentRowForm();
    const DepthBuffer::RowForm forms[]
        = { DepthBuffer::RowForm::Scalar, DepthBuffer::RowForm::SSE2, DepthBuffer::RowForm::AVX2 };
    std::vector<std::unique_ptr<DepthBuffer>> grids;
    for (DepthBuffer::RowForm f : forms) {
        DepthBuffer::SetRowForm(f);
        auto g = std::make_unique<DepthBuffer>(Point3(0, 0, -10), Point3(20.3f, 19.7f, 10), 10.0f);
        for (const Move& m : moves) {
            cncToolDef& tool = m.v ? vbit : mill;
            g->CutMove(*tool.toolMap()->Stamp(10), m.a, m.b, m.tag, &tool);
        }
        grids.push_back(std::move(g));
    }
    DepthBuffer::SetRowForm(before);
    EXPECT_TRUE(SameGrid(*grids[0], *grids[1]));
    EXPECT_TRUE(SameGrid(*grids[0], *grids[2]));
    // The moves did cut, some of it through.
    int through = 0;
    const size_t n = size_t(grids[0]->Columns()) * size_t(grids[0]->Rows());
    for (size_t i = 0; i < n; ++i)
        through += (grids[0]->Tags()[i] & DepthBuffer::ThroughCut) ? 1 : 0;
    EXPECT_GT(through, 100);
}

namespace {

// The row rule one cell at a time.
void ReferenceRow(quint16* h, quint8* marks, const std::int32_t* offsets, const quint8* stampMarks, int count,
    quint8 toolId, std::int32_t base)
{
    for (int j = 0; j < count; ++j) {
        if ((stampMarks[j] | marks[j]) & 0x80) continue;
        std::int64_t c = std::int64_t(base) + offsets[j];
        if (c > 65535) continue;
        if (c < 0) c = 0;
        if (c < h[j]) {
            h[j] = quint16(c);
            marks[j] = c == 0 ? quint8(toolId | 0x80) : toolId;
        }
    }
}

struct Row
{
    std::vector<quint16> heights;
    std::vector<quint8> marks;
    std::vector<std::int32_t> offsets;
    std::vector<quint8> stampMarks;
};

} // namespace

TEST(DepthBufferTest, RowFormsAgreeWithTheCellRuleOnRandomRows)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> height(0, 65535);
    std::uniform_int_distribution<int> offset(-70000, 70000);
    std::uniform_int_distribution<int> percent(0, 99);
    const DepthBuffer::RowForm forms[]
        = { DepthBuffer::RowForm::Scalar, DepthBuffer::RowForm::SSE2, DepthBuffer::RowForm::AVX2 };
    for (int trial = 0; trial < 600; ++trial) {
        // Every count up to 40, then longer rows; blocks of all-outside cells now and then.
        const int count = trial < 41 ? trial : 1 + int(rng() % 200);
        Row row;
        for (int j = 0; j < count; ++j) {
            row.heights.push_back(quint16(percent(rng) < 5 ? 0 : height(rng)));
            row.marks.push_back(quint8((percent(rng) < 10 ? 0x80 : 0) | (rng() % 100)));
            const int o = percent(rng) < 10 ? 65536 + int(rng() % 100) : offset(rng);
            row.offsets.push_back(o);
            const bool outside = trial % 7 == 0 ? (j / 16) % 2 == 0 : percent(rng) < 15;
            row.stampMarks.push_back(outside ? 0x80 : 0);
        }
        const std::int32_t base = std::uniform_int_distribution<int>(-40000, 40000)(rng);
        const quint8 id = quint8(1 + trial % 120);
        Row expected = row;
        ReferenceRow(expected.heights.data(), expected.marks.data(), expected.offsets.data(),
            expected.stampMarks.data(), count, id, base);
        for (DepthBuffer::RowForm form : forms) {
            Row got = row;
            DepthBuffer::StampRow(form, got.heights.data(), got.marks.data(), got.offsets.data(),
                got.stampMarks.data(), count, id, base);
            ASSERT_EQ(got.heights, expected.heights) << int(form) << " count " << count;
            ASSERT_EQ(got.marks, expected.marks) << int(form) << " count " << count;
        }
    }
}

TEST(DepthBufferTest, RowRuleEdgeCases)
{
    const DepthBuffer::RowForm forms[]
        = { DepthBuffer::RowForm::Scalar, DepthBuffer::RowForm::SSE2, DepthBuffer::RowForm::AVX2 };
    for (DepthBuffer::RowForm form : forms) {
        SCOPED_TRACE(int(form));
        // 20 cells: a block of 16 and 4 singles; 7 cells: singles only in the 8-cell form.
        for (int count : { 0, 7, 20 }) {
            std::vector<quint16> h(size_t(count) + 1, 1000);
            std::vector<quint8> m(size_t(count) + 1, 3);
            std::vector<std::int32_t> o(size_t(count) + 1, 0);
            std::vector<quint8> sm(size_t(count) + 1, 0);
            // Cell 0: equal to c, unchanged with its mark; cell 1: below 0 becomes a
            // through cut; cell 2: outside the stamp; the last: 65536 and more.
            if (count > 3) {
                o[0] = 500;
                o[1] = -600;
                sm[2] = 0x80;
                o[2] = -900;
                o[size_t(count) - 1] = 65536 - 500;
            }
            DepthBuffer::StampRow(form, h.data(), m.data(), o.data(), sm.data(), count, 9, 500);
            if (count == 0) {
                EXPECT_EQ(h[0], 1000);
                EXPECT_EQ(m[0], 3);
                continue;
            }
            EXPECT_EQ(h[0], 1000);
            EXPECT_EQ(m[0], 3);
            EXPECT_EQ(h[1], 0);
            EXPECT_EQ(m[1], 9 | 0x80);
            EXPECT_EQ(h[2], 1000);
            EXPECT_EQ(m[2], 3);
            EXPECT_EQ(h[size_t(count) - 1], 1000);
            for (int j = 3; j < count - 1; ++j) {
                EXPECT_EQ(h[size_t(j)], 500) << j;
                EXPECT_EQ(m[size_t(j)], 9) << j;
            }
            EXPECT_EQ(h[size_t(count)], 1000); // past the row
            // A cell cut through is never touched again.
            o.assign(o.size(), -2000);
            DepthBuffer::StampRow(form, h.data(), m.data(), o.data(), sm.data(), count, 10, 0);
            EXPECT_EQ(m[1], 9 | 0x80);
            EXPECT_EQ(m[2], 3); // still outside the stamp
            EXPECT_EQ(m[3], 10 | 0x80);
        }
    }
}

TEST(DepthBufferTest, AccessorsFreeAndProfileMinimum)
{
    DepthBuffer grid(Point3(1, 2, -3), Point3(30, 20, 3), 10.0f);
    EXPECT_EQ(grid.CellCounts(), std::make_pair(301.0f, 201.0f));
    EXPECT_FLOAT_EQ(grid.Resolution(), 10.0f);
    grid.SetOrigin(Point3(5, 6, 7));
    EXPECT_EQ(grid.Origin(), Point3(5, 6, 7));
    EXPECT_FLOAT_EQ(grid.Top(), 10.0f);
    EXPECT_EQ(grid.InitialOrigin(), Point3(1, 2, -3));
    grid.Free();
    EXPECT_EQ(grid.Heights(), nullptr);
    EXPECT_EQ(grid.Tags(), nullptr);
    EXPECT_EQ(grid.Columns(), 301);
    EXPECT_FLOAT_EQ(grid.Resolution(), 10.0f);
    EXPECT_EQ(grid.Origin(), Point3(5, 6, 7));
    // A freed grid takes queries without touching memory.
    cncToolDef mill = Tool(ToolKind_EndMill, 2, 10);
    EXPECT_NEAR(grid.ToolHeightAt(*mill.toolMap()->Stamp(10), 10, 10), 7.0f, 1e-4f);

    const QList<DepthBuffer::Profile> none;
    DepthBuffer bare(Point3(), Point3(2, 2, 2), 10.0f, none);
    for (float u : { 0.0f, 0.5f, 1.0f })
        EXPECT_FLOAT_EQ(DepthBuffer::ProfileMinimum(bare, u), 1.0f);
    const QList<DepthBuffer::Profile> high { [](float) { return 1.5f; }, [](float) { return 2.0f; } };
    DepthBuffer above(Point3(), Point3(2, 2, 2), 10.0f, high);
    EXPECT_FLOAT_EQ(DepthBuffer::ProfileMinimum(above, 0.3f), 1.0f);
    EXPECT_FLOAT_EQ(above.CentreHeight(), 1.0f);
    // A ball tip under a cone: the lower of the two wherever they cross.
    const QList<DepthBuffer::Profile> both { [](float u) { return 0.5f - 0.5f * std::sqrt(1.0f - u * u); },
        [](float u) { return 0.3f * u; } };
    DepthBuffer tool(Point3(), Point3(2, 2, 2), 10.0f, both);
    EXPECT_FLOAT_EQ(DepthBuffer::ProfileMinimum(tool, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(DepthBuffer::ProfileMinimum(tool, 1.0f), 0.3f);
    EXPECT_FLOAT_EQ(tool.RimHeight(), 0.3f);
}
