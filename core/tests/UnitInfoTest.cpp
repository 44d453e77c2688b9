/*
 * Checks how a unit type number sets the scales and labels of UnitInfo. One table gives the
 * expected values for each known type and feeds the parameterized test; the other tests cover
 * construction, unknown numbers and the decimals shown for a scale.
 */
#include "core/UnitInfo.h"

#include <gtest/gtest.h>

namespace {

struct UnitCase
{
    int type;
    float distanceScale;
    float speedScale;
    const char* abbreviation;
    const char* name;
    const char* speedUnit;
    const char* shortSpeedUnit;
    const char* modeLabel;
};

const UnitCase kUnitCases[] = {
    { 0, 1.0f, 1.0f, "mm", "millimeters", "mm/sec", "mm/s", "mm/sec" },
    { 1, 1.0f, 60.0f, "mm", "millimeters", "mm/min", "mm/m", "mm/min" },
    { 2, 0.0393700786f, 0.0393700786f, "in", "inches", "in/sec", "in/s", "in/sec" },
    { 3, 0.0393700786f, 2.36220479f, "in", "inches", "in/min", "in/m", "in/min" },
    { 4, 0.0393700786f, 1.0f, "in", "inches", "mm/sec", "mm/s", "in / mm/sec" },
    { 5, 0.0393700786f, 60.0f, "in", "inches", "mm/min", "mm/m", "in / mm/min" },
};

class UnitInfoTypes : public ::testing::TestWithParam<UnitCase>
{
};

TEST_P(UnitInfoTypes, SetTypeFillsScalesAndLabels)
{
    const UnitCase& c = GetParam();
    UnitInfo u;
    u.SetType(c.type);
    EXPECT_EQ(u.type, c.type);
    EXPECT_EQ(u.distanceScale, c.distanceScale);
    EXPECT_EQ(u.speedScale, c.speedScale);
    EXPECT_EQ(u.abbreviation, c.abbreviation);
    EXPECT_EQ(u.name, c.name);
    EXPECT_EQ(u.speedUnit, c.speedUnit);
    EXPECT_EQ(u.shortSpeedUnit, c.shortSpeedUnit);
    EXPECT_EQ(u.ModeLabel(), c.modeLabel);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, UnitInfoTypes, ::testing::ValuesIn(kUnitCases));

TEST(UnitInfo, ScalesAreTheNearestFloatsToTheInchFactors)
{
    // Compared without a tolerance: the literals must round to the very same float as the computed
    // factors.
    EXPECT_EQ(kUnitCases[2].distanceScale, static_cast<float>(1.0 / 25.4));
    EXPECT_EQ(kUnitCases[3].speedScale, static_cast<float>(60.0 / 25.4));
}

TEST(UnitInfo, ConstructedAsMillimetres)
{
    UnitInfo u;
    EXPECT_EQ(u.type, 0);
    EXPECT_EQ(u.distanceScale, 1.0f);
    EXPECT_EQ(u.speedScale, 1.0f);
    EXPECT_EQ(u.abbreviation, "mm");
    EXPECT_EQ(u.speedUnit, "mm/sec");
}

TEST(UnitInfo, UnknownTypeKeepsScalesAndLabels)
{
    for (int bad : { 7, 6, -1 }) {
        UnitInfo u;
        // Type 5 comes first because its scales and labels differ from the constructed ones, so a
        // reset to defaults would be noticed. The unknown number itself is still stored in type.
        u.SetType(5);
        u.SetType(bad);
        EXPECT_EQ(u.type, bad);
        EXPECT_EQ(u.distanceScale, 0.0393700786f);
        EXPECT_EQ(u.speedScale, 60.0f);
        EXPECT_EQ(u.abbreviation, "in");
        EXPECT_EQ(u.speedUnit, "mm/min");
        // No longer a mixed type, so the label loses its length unit.
        EXPECT_EQ(u.ModeLabel(), "mm/min");
    }
}

TEST(UnitInfo, DecimalsForPrecision)
{
    struct Case
    {
        int precision;
        float scale;
        int decimals;
    };
    // The results fit precision minus floor(log10(scale)). For 60 the logarithm is about 1.78, so
    // one decimal is dropped: 2 becomes 1, and 0 becomes -1, as nothing stops at zero. For 0.03937
    // it is about -1.4, rounded down to -2, so 2 becomes 4.
    const Case cases[] = {
        { 2, 1.0f, 2 }, // mm, mm/s
        { 2, 0.0393700786f, 4 }, // in, in/s
        { 2, 60.0f, 1 }, // mm/min
        { 2, 2.36220479f, 2 }, // in/min
        { 0, 60.0f, -1 },
        { 3, 1.0f, 3 },
        { 0, 1.0f, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitInfo::DecimalsFor(c.precision, c.scale), c.decimals) << c.precision << " " << c.scale;
}

} // namespace
