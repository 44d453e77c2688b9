/*
 * Runs the drilling generator on small square outlines and compares the points it writes into the
 * record's toolpath with heights and feeds worked out by hand. The fixture owns the builder, the
 * operation and the record, and the record reaches the operation through a plain pointer. A test
 * changes the settings, fills the working shapes, generates, then reads the toolpaths and the
 * operation's messages. The table tests replace the record and call SetUp again for each case, so
 * no case sees toolpaths left by another.
 */
#include "GeneratorTestPaths.h"
#include "cnc/Cut_Drill.h"
#include "cnc/builder/CutBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The two feeds differ from each other, as do the two clearance heights, so a point that uses the
// wrong one fails its comparison.
constexpr float Plunge = 4.0f;
constexpr float Retract = 9.0f;
constexpr float SafeZ = 10.0f;
constexpr float RetractZ = 5.0f;

// A square outline around a hole centre; only its bounds matter to drilling.
PathShape* Hole(float cx, float cy)
{
    // Half a unit to each side: Hole(2, 3) spans 1.5 to 2.5 in X and 2.5 to 3.5 in Y, which puts
    // the middle of its bounds at (2, 3).
    return MakePolyline({ { cx - 0.5f, cy - 0.5f }, { cx + 0.5f, cy - 0.5f }, { cx + 0.5f, cy + 0.5f },
                            { cx - 0.5f, cy + 0.5f } },
        true);
}

class DrillOpTest : public ::testing::Test
{
protected:
    CutBuilder builder;
    Cut_Drill op;
    std::shared_ptr<OP_INFO> info = std::make_shared<OP_INFO>();

    // Also called by hand inside the table loops. It resets only the fields listed here:
    // useBitTip, includedAngle and holeDiameter keep what the last case stored, so a case that
    // depends on them has to set them itself.
    void SetUp() override
    {
        op.ToolDef.type = ToolKind_EndMill;
        op.ToolDef.diameter = 6.0f;
        op.startDepth = 0.0f;
        op.finalDepth = 10.0f;
        op.passDepth = 3.0f;
        op.plungeRate = Plunge;
        op.retractRate = Retract;
        op.retractDistance = 1.0f;
        op.spindleSpeed = 18000.0f;
        op.drillEntryType = 0;
        op.drillRetractType = 0;
        // A new record has no link to the operation until this runs, which is why SetUp must
        // follow each replacement of info.
        info->operation = &op;
        info->stockTopZ = 0.0f;
        info->retractZ = RetractZ;
        info->safeZ = SafeZ;
    }

    // The heights and feeds of a single hole at (2, 3), between the approach
    // and the final rise to the safe height.
    QList<QPair<float, float>> OneHoleCycle()
    {
        info->workingShapes = { Hole(2, 3) };
        builder.GenerateDrillOp(info);
        QList<QPair<float, float>> out;
        // Returning an empty list lets the caller's size check fail, instead of reading the first
        // element of a list that may have none.
        if (info->toolpaths.size() != 1) return out;
        const QList<ToolpathVert>& v = info->toolpaths.first().verts;
        // Leaves out the first and last points, both at the safe height. A path of six points
        // yields the four at indexes 1 to 4.
        for (qsizetype i = 1; i + 1 < v.size(); ++i)
            out.append({ v[i].z, v[i].feed });
        return out;
    }
};

// By plain distance the hole at (0, -9.6) is nearest to the origin, 9.6 against 10, yet (10, 0) is
// expected first: a step in Y has to count for more than one in X.
TEST_F(DrillOpTest, HolesFollowTheWeightedNearestWalkFromTheOrigin)
{
    info->workingShapes = { Hole(0, 10), Hole(10, 0), Hole(0, -9.6f) };
    // Seen from here no hole is closer than (0, -9.6) on either axis, so a walk that began at the
    // builder's point would visit that one first and fail below.
    builder.currentPoint = Point2(-50, -50); // not the walk's start
    builder.GenerateDrillOp(info);
    ASSERT_EQ(info->toolpaths.size(), 1);
    QList<Point2> visited;
    // Picks the arrival over each hole. The rise out of a hole ends at the same height but carries
    // the retract feed, so each hole is counted once.
    for (const ToolpathVert& v : info->toolpaths.first().verts)
        if (v.z == RetractZ && v.feed == 0.0f) visited.append(Point2(v.x, v.y));
    ASSERT_EQ(visited.size(), 3);
    EXPECT_FLOAT_EQ(visited[0].x, 10);
    EXPECT_FLOAT_EQ(visited[0].y, 0);
    EXPECT_FLOAT_EQ(visited[1].x, 0);
    EXPECT_FLOAT_EQ(visited[1].y, -9.6f);
    EXPECT_FLOAT_EQ(visited[2].x, 0);
    EXPECT_FLOAT_EQ(visited[2].y, 10);
    EXPECT_FLOAT_EQ(builder.currentPoint.x, 0);
    EXPECT_FLOAT_EQ(builder.currentPoint.y, 10);

    // The path opens over the first hole at the safe height and closes over
    // the last one there.
    const ToolpathVert& first = info->toolpaths.first().verts.first();
    const ToolpathVert& last = info->toolpaths.first().verts.last();
    EXPECT_EQ(first.z, SafeZ);
    EXPECT_FLOAT_EQ(first.x, 10);
    EXPECT_EQ(last.z, SafeZ);
    EXPECT_EQ(last.feed, 0.0f);
    EXPECT_FLOAT_EQ(last.y, 10);
    for (const ToolpathVert& v : info->toolpaths.first().verts)
        EXPECT_EQ(v.spindle, 18000.0f);
}

TEST_F(DrillOpTest, CycleVariants)
{
    // Depth of a cone of radius 3 at half the included angle. For 90 degrees that is 3 / tan 45,
    // about 3; for 118 degrees it is 3 / tan 59, about 1.80, so the drill point case goes down to
    // about -11.80.
    const float sink = 3.0f / std::tan(45.0f * 0.017453292f);
    const float tip = 3.0f / std::tan(59.0f * float(M_PI) / 180.0f);
    struct Case
    {
        const char* name;
        int entry;
        int retractType;
        int toolKind;
        float angle;
        // Copied to useBitTip. The one case with false, the drill, expects the length of its cone
        // added below the final depth.
        bool tipCounted;
        float start;
        QList<QPair<float, float>> expected;
    };
    // Pecks go down by the pass depth of 3, and the last is cut short: -3, -6, -9, -10. Between
    // them retract type 0 rises to 1, the retract distance above the stock top, even when the
    // start depth is 4. Type 1 rises by 1 from the last cut, so -3 is followed by -2. From a start
    // depth of 4 the pecks are -7 and -10, and entry 7 gives the same list as entry 1.
    const QList<Case> cases = {
        { "plunge", 0, 0, ToolKind_EndMill, 0, true, 0,
            { { RetractZ, 0 }, { 0, Plunge }, { -10, Plunge }, { RetractZ, Retract } } },
        { "peck stops at the bottom", 1, 0, ToolKind_EndMill, 0, true, 0,
            { { RetractZ, 0 }, { 0, Plunge }, { -3, Plunge }, { 1, Retract }, { -6, Plunge }, { 1, Retract },
                { -9, Plunge }, { 1, Retract }, { -10, Plunge }, { RetractZ, Retract } } },
        { "peck retracts above the cut", 1, 1, ToolKind_EndMill, 0, true, 0,
            { { RetractZ, 0 }, { 0, Plunge }, { -3, Plunge }, { -2, Retract }, { -6, Plunge },
                { -5, Retract }, { -9, Plunge }, { -8, Retract }, { -10, Plunge }, { RetractZ, Retract } } },
        { "peck below a start depth", 1, 0, ToolKind_EndMill, 0, true, 4,
            { { RetractZ, 0 }, { -4, Plunge }, { -7, Plunge }, { 1, Retract }, { -10, Plunge },
                { RetractZ, Retract } } },
        { "spot ignores the final depth", 2, 0, ToolKind_EndMill, 0, true, 1,
            { { RetractZ, 0 }, { -1, Plunge }, { -1.5f, Plunge }, { RetractZ, Retract } } },
        { "countersink with a V-bit", 3, 0, ToolKind_VBit, 90, true, 0,
            { { RetractZ, 0 }, { 0, Plunge }, { -sink, Plunge }, { RetractZ, Retract } } },
        { "drill point added to the depth", 0, 0, ToolKind_Drill, 118, false, 0,
            { { RetractZ, 0 }, { 0, Plunge }, { -(10 + tip), Plunge }, { RetractZ, Retract } } },
        { "unknown entry pecks", 7, 0, ToolKind_EndMill, 0, true, 4,
            { { RetractZ, 0 }, { -4, Plunge }, { -7, Plunge }, { 1, Retract }, { -10, Plunge },
                { RetractZ, Retract } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info = std::make_shared<OP_INFO>();
        SetUp();
        op.drillEntryType = c.entry;
        op.drillRetractType = c.retractType;
        op.ToolDef.type = c.toolKind;
        op.ToolDef.includedAngle = c.angle;
        op.useBitTip = c.tipCounted;
        op.startDepth = c.start;
        op.holeDiameter = 6.0f;
        const auto got = OneHoleCycle();
        // Stops here on a length mismatch, because the loop below indexes both lists by the same
        // counter.
        ASSERT_EQ(got.size(), c.expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].first, c.expected[i].first) << "point " << i;
            EXPECT_EQ(got[i].second, c.expected[i].second) << "point " << i;
        }
        EXPECT_TRUE(op.messages.warnings.isEmpty());
    }
}

TEST_F(DrillOpTest, ImpossibleCountersinkWarnsAndMakesNoPath)
{
    struct Case
    {
        const char* name;
        int toolKind;
        float angle;
        float hole;
    };
    // None of these gives a usable cone depth: a flat tool has no cone, a hole of 8 exceeds the
    // bit's 6, a half-angle of 90 leaves no depth, and an angle of 0 would divide by tan 0.
    for (const Case& c : { Case { "flat end mill", ToolKind_EndMill, 90, 3 },
             Case { "hole wider than the bit", ToolKind_VBit, 90, 8 },
             Case { "flat cone", ToolKind_VBit, 180, 3 }, Case { "no angle", ToolKind_Drill, 0, 3 } }) {
        SCOPED_TRACE(c.name);
        info = std::make_shared<OP_INFO>();
        // SetUp does not touch the messages, and the comparison below expects exactly one warning
        // per case.
        op.messages.Clear();
        SetUp();
        op.drillEntryType = 3;
        op.ToolDef.type = c.toolKind;
        op.ToolDef.includedAngle = c.angle;
        op.holeDiameter = c.hole;
        // Two holes but one expected warning: the failure is reported for the operation, not per
        // hole.
        info->workingShapes = { Hole(2, 3), Hole(8, 3) };
        builder.GenerateDrillOp(info);
        EXPECT_TRUE(info->toolpaths.isEmpty());
        EXPECT_EQ(op.messages.warnings,
            QStringList { QStringLiteral("failed because the countersink depth could not be calculated.") });
        EXPECT_FALSE(op.messages.troubleshoot);
    }
}

// With the tip already at the start depth the cycle has no depth to divide:
// the hole gets its approach and leaves again, nothing undefined in between.
TEST_F(DrillOpTest, HoleOfNoDepthApproachesAndRetracts)
{
    // Plunging and pecking must both reduce to the same three points.
    for (int entry : { 0, 1 }) {
        SCOPED_TRACE(entry);
        info = std::make_shared<OP_INFO>();
        SetUp();
        op.drillEntryType = entry;
        op.startDepth = 2.0f;
        op.finalDepth = 2.0f;
        const auto got = OneHoleCycle();
        const QList<QPair<float, float>> expected
            = { { RetractZ, 0 }, { -2, Plunge }, { RetractZ, Retract } };
        EXPECT_EQ(got, expected);
        // Covers the whole path, including the first and last points that OneHoleCycle drops.
        for (const ToolpathVert& v : info->toolpaths.first().verts)
            EXPECT_TRUE(std::isfinite(v.z));
    }
}

// Having nothing to drill is not a failure, so unlike an impossible countersink it must leave no
// warning.
TEST_F(DrillOpTest, NoShapesNoPath)
{
    builder.GenerateDrillOp(info);
    EXPECT_TRUE(info->toolpaths.isEmpty());
    EXPECT_TRUE(op.messages.warnings.isEmpty());
}

// A countersink derives its own depth, here 2 / tan 45 = 2, while the stored final depth is 7.
// Writing the derived value back into the operation would change the user's settings, and this
// would show it.
TEST_F(DrillOpTest, SettingsAreLeftAsStored)
{
    op.drillEntryType = 3;
    op.ToolDef.type = ToolKind_VBit;
    op.ToolDef.includedAngle = 90;
    op.holeDiameter = 4;
    op.finalDepth = 7;
    info->workingShapes = { Hole(2, 3) };
    builder.GenerateDrillOp(info);
    EXPECT_EQ(op.finalDepth, 7.0f);
    EXPECT_EQ(op.holeDiameter, 4.0f);
    EXPECT_EQ(op.ToolDef.includedAngle, 90.0f);
    EXPECT_EQ(op.drillEntryType, 3);
}

} // namespace
