#include "cnc/ToolMap.h"
#include "cnc/cncToolDef.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

cncToolDef Tool(int kind, float diameter, float angle = 0, float length = 12, float radius = 0,
    float tipLength = 0, float tipDiameter = 0)
{
    cncToolDef t;
    t.type = kind;
    t.diameter = diameter;
    t.includedAngle = angle;
    t.length = length;
    t.radius = radius;
    t.tipLength = tipLength;
    t.tipDiameter = tipDiameter;
    return t;
}

struct RadiusCase
{
    const char* label;
    cncToolDef tool;
    float z;
    double radius;
    double unbounded;
};

class RadiusAtHeightTest : public ::testing::TestWithParam<RadiusCase>
{
};

TEST_P(RadiusAtHeightTest, MatchesProfile)
{
    const RadiusCase& c = GetParam();
    EXPECT_NEAR(c.tool.RadiusAtHeight(c.z), c.radius, 1e-4) << c.label;
    EXPECT_NEAR(c.tool.RadiusAtHeightUnbounded(c.z), c.unbounded, 1e-4) << c.label;
}

const double tan59 = std::tan(59.0 * 0.01745328);
const double drillConeHeight = 3.0 / tan59; // about 1.80

INSTANTIATE_TEST_SUITE_P(Kinds, RadiusAtHeightTest,
    ::testing::Values(RadiusCase { "ball tip", Tool(ToolKind_BallMill, 6), 0, 0, 0 },
        RadiusCase { "ball 1.5", Tool(ToolKind_BallMill, 6), 1.5f, std::sqrt(6.75), std::sqrt(6.75) },
        RadiusCase { "ball 3", Tool(ToolKind_BallMill, 6), 3, 3, 3 },
        RadiusCase { "ball above", Tool(ToolKind_BallMill, 6), 10, 3, 3 },
        RadiusCase { "end mill corner tip", Tool(ToolKind_EndMill, 6, 0, 12, 1), 0, 2, 2 },
        RadiusCase { "end mill corner top", Tool(ToolKind_EndMill, 6, 0, 12, 1), 1, 3, 3 },
        RadiusCase { "end mill square", Tool(ToolKind_EndMill, 6), 0, 3, 3 },
        RadiusCase { "vbit 3", Tool(ToolKind_VBit, 12.7f, 90, 6.35f), 3, 3, 3 },
        RadiusCase { "vbit at length", Tool(ToolKind_VBit, 12.7f, 90, 6.35f), 6.35f, 6.35, 6.35 },
        RadiusCase { "vbit above length", Tool(ToolKind_VBit, 12.7f, 90, 6.35f), 8, 6.35, 8 },
        // The drill's point ends at its cone height; it never cuts wider than its radius.
        RadiusCase { "drill in cone", Tool(ToolKind_Drill, 6, 118), 1, tan59, tan59 },
        RadiusCase { "drill at cone top", Tool(ToolKind_Drill, 6, 118), float(drillConeHeight) + 0.001f, 3,
            (drillConeHeight + 0.001) * tan59 },
        RadiusCase { "drill 2.5", Tool(ToolKind_Drill, 6, 118), 2.5f, 3, 2.5 * tan59 },
        RadiusCase { "round-over pilot", Tool(ToolKind_RoundOver, 12, 0, 12, 3, 2), 1, 3, 3 },
        RadiusCase { "round-over profile", Tool(ToolKind_RoundOver, 12, 0, 12, 3, 2), 3.5f,
            6 - std::sqrt(9 - 2.25), 6 - std::sqrt(9 - 2.25) },
        RadiusCase { "round-over above", Tool(ToolKind_RoundOver, 12, 0, 12, 3, 2), 5, 6, 6 },
        RadiusCase { "tapered end mill", Tool(ToolKind_TaperedEndMill, 6, 90, 3, 0, 0, 1), 1, 1.5, 1.5 },
        RadiusCase { "tapered end mill above", Tool(ToolKind_TaperedEndMill, 6, 90, 3, 0, 0, 1), 4, 3, 4.5 },
        // 90 degrees, ball radius 1: the ball ends at (1 - sin 45) = 0.2929.
        RadiusCase { "tapered ball in ball", Tool(ToolKind_TaperedBallMill, 6, 90, 5, 1), 0.1f,
            std::sqrt(1.9 * 0.1), std::sqrt(1.9 * 0.1) },
        RadiusCase { "tapered ball on cone", Tool(ToolKind_TaperedBallMill, 6, 90, 5, 1), 1,
            (1 - std::sin(0.785398)) / std::cos(0.785398) + 1,
            (1 - std::sin(0.785398)) / std::cos(0.785398) + 1 },
        RadiusCase { "scribe above", Tool(ToolKind_Scribe, 6, 90, 5, 1), 6, 3,
            (1 - std::sin(0.785398)) / std::cos(0.785398) + 6 },
        RadiusCase { "unknown kind", Tool(42, 6), 0, 3, 3 }),
    [](const ::testing::TestParamInfo<RadiusCase>& info) {
        std::string s = info.param.label;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

TEST(DepthTable, DrillNeverExceedsItsRadius)
{
    const cncToolDef drill = Tool(ToolKind_Drill, 6, 118);
    for (float z = 0; z < 10; z += 0.05f)
        EXPECT_LE(drill.RadiusAtHeight(z), 3.0f + 1e-5f) << z;
}

TEST(DepthTable, UnbuiltAndOutOfRange)
{
    cncToolDef t = Tool(ToolKind_BallMill, 6);
    EXPECT_EQ(t.DepthForRadius(1), -1);
    t.BuildDepthTable();
    EXPECT_EQ(t.depthTable.size(), size_t(9000 + 100));
    EXPECT_EQ(t.DepthForRadius(4), -1);
    EXPECT_EQ(t.DepthForRadius(0), 0);
    // Radius 3 first reached at z = 3 (within the 0.01 sampling).
    EXPECT_NEAR(t.DepthForRadius(3), 3, 0.02);
    EXPECT_NEAR(t.DepthForRadius(std::sqrt(6.75f)), 1.5, 0.02);
}

TEST(DepthTable, HeightLimitFollowsProjectMaxDepth)
{
    cncToolDef vbit = Tool(ToolKind_VBit, 20, 90, 10);
    cncToolDef::projectMaxDepth = [] { return 0.0f; };
    vbit.BuildDepthTable();
    // Sampled up to the diameter (20 > cone height): the rim is found.
    EXPECT_NEAR(vbit.DepthForRadius(9.99f), 9.99, 0.03);
    cncToolDef::projectMaxDepth = [] { return 2.0f; };
    vbit.BuildDepthTable();
    // Above the limit nothing was sampled: gap filling carries the last height.
    EXPECT_NEAR(vbit.DepthForRadius(5), 2.0, 0.02);
    cncToolDef::projectMaxDepth = nullptr;
}

TEST(ToolMapTest, CachedUntilStaleAndProfiles)
{
    cncToolDef t = Tool(ToolKind_BallMill, 6, 0, 12);
    ToolMap* first = t.toolMap();
    EXPECT_EQ(t.toolMap(), first);
    EXPECT_FLOAT_EQ(first->radius, 3);
    EXPECT_FLOAT_EQ(first->length, 12);
    EXPECT_NEAR(first->HeightAt(1), 0.25, 1e-6);
    EXPECT_NEAR(first->HeightAt(0), 0, 1e-6);
    const auto serial = first->Serial();
    t = Tool(ToolKind_VBit, 6, 90, 3);
    ToolMap* second = t.toolMap();
    EXPECT_NE(second->Serial(), serial);
    EXPECT_NEAR(second->HeightAt(0.5f), 0.5, 1e-5);
}

TEST(ToolMapTest, ProfileValuesByKind)
{
    struct Case
    {
        const char* label;
        cncToolDef tool;
        float u;
        double height;
    } cases[] = {
        { "end mill flat", Tool(ToolKind_EndMill, 6, 0, 12, 1), 0.5f, 0 },
        { "end mill corner rim", Tool(ToolKind_EndMill, 6, 0, 12, 1.5f), 1, 0.5 * 0.25 },
        { "tapered end mill flat", Tool(ToolKind_TaperedEndMill, 6, 90, 3, 0, 0, 1.2f), 0.1f, 0 },
        { "tapered end mill rim", Tool(ToolKind_TaperedEndMill, 6, 90, 3, 0, 0, 1.2f), 1, 0.8 },
        { "round-over pilot", Tool(ToolKind_RoundOver, 12, 0, 12, 3, 2), 0.2f, 0 },
        { "round-over rim", Tool(ToolKind_RoundOver, 12, 0, 12, 3, 2), 1, 0.5 * 0.5 + 2.0 / 12 },
        { "drill", Tool(ToolKind_Drill, 6, 90, 6), 1, 0.5 },
    };
    for (Case& c : cases)
        EXPECT_NEAR(c.tool.toolMap()->HeightAt(c.u), c.height, 1e-5) << c.label;

    ToolMap none(1, 1);
    EXPECT_EQ(none.HeightAt(0.3f), 1.0f);
    none.AddProfile([](float u) { return u * 3; });
    none.AddProfile([](float) { return 0.5f; });
    EXPECT_FLOAT_EQ(none.HeightAt(0.1f), 0.3f);
    EXPECT_FLOAT_EQ(none.HeightAt(0.9f), 0.5f);
}

} // namespace
