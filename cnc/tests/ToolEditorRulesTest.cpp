#include "cnc/ToolEditorRules.h"
#include "cnc/cncToolDef.h"
#include "cnc/cncToolLibrary.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ToolEditorRules;

namespace {

Dimensions dims(int kind, double D, double L, double A, double R = 0, double TD = 0, double TL = 0)
{
    Dimensions d;
    d.kind = kind;
    d.D = D;
    d.L = L;
    d.A = A;
    d.R = R;
    d.TD = TD;
    d.TL = TL;
    return d;
}

cncToolDef tool(
    int kind, float D, float L, float A = 0, float R = 0, float TD = 0, float TL = 0, bool metric = true)
{
    cncToolDef t;
    t.type = kind;
    t.diameter = D;
    t.length = L;
    t.includedAngle = A;
    t.radius = R;
    t.tipDiameter = TD;
    t.tipLength = TL;
    t.metricTool = metric;
    return t;
}

} // namespace

TEST(ToolEditorRules, DimensionRules)
{
    struct Case
    {
        const char* name;
        void (*rule)(Dimensions&);
        Dimensions in;
        double L, A, R, TL, TD;
    };
    const Case cases[] = {
        { "V-bit cone", fluteLengthFromAngle, dims(ToolKind_VBit, 6.35, 1, 60), 5.4993, 60, 0, 0, 0 },
        { "tapered end mill", fluteLengthFromAngle, dims(ToolKind_TaperedEndMill, 6.35, 1, 30, 0, 1), 9.9832,
            30, 0, 0, 1 },
        { "tapered ball mill", fluteLengthFromAngle, dims(ToolKind_TaperedBallMill, 6.35, 1, 30, 0.5),
            10.4174, 30, 0.5, 0, 0 },
        { "ball mill too short", fluteLengthFromAngle, dims(ToolKind_BallMill, 6, 2, 0), 3, 0, 0, 0, 0 },
        { "ball mill long enough", fluteLengthFromAngle, dims(ToolKind_BallMill, 6, 12, 0), 12, 0, 0, 0, 0 },
        { "end mill untouched", fluteLengthFromAngle, dims(ToolKind_EndMill, 6, 2, 0), 2, 0, 0, 0, 0 },
        { "angle back from the length", angleFromFluteLength, dims(ToolKind_VBit, 6.35, 5.49926, 20), 5.49926,
            60, 0, 0, 0 },
        { "end mill corner radius", constrainRadius, dims(ToolKind_EndMill, 6, 12, 0, 4), 12, 0, 3, 0, 0 },
        { "radius at most the length", constrainRadius, dims(ToolKind_EndMill, 6, 1, 0, 2), 1, 0, 1, 0, 0 },
        { "round-over at half the diameter", constrainRadius, dims(ToolKind_RoundOver, 6, 10, 0, 3, 0, 2), 10,
            0, 3, 0, 0 },
        { "round-over tip length", constrainTipLength, dims(ToolKind_RoundOver, 10, 10, 0, 2, 0, 9), 10, 0, 2,
            8, 0 },
        { "tip diameter at most the diameter", constrainTipDiameter,
            dims(ToolKind_TaperedEndMill, 3, 5, 30, 0, 4), 0, 30, 0, 0, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dimensions d = c.in;
        c.rule(d);
        EXPECT_NEAR(d.A, c.A, 1e-3);
        EXPECT_NEAR(d.R, c.R, 1e-9);
        EXPECT_NEAR(d.TL, c.TL, 1e-9);
        EXPECT_NEAR(d.TD, c.TD, 1e-9);
        if (c.rule != constrainTipDiameter) {
            EXPECT_NEAR(d.L, c.L, 1e-4);
        }
    }
    // The tip diameter rule recomputes the cone length from the corrected tip.
    Dimensions t = dims(ToolKind_TaperedEndMill, 3, 5, 30, 0, 4);
    constrainTipDiameter(t);
    EXPECT_NEAR(t.L, 0.0, 1e-9) << "a tip as wide as the diameter leaves no cone";
    // An angle of 0 makes the cone endless; the field clamps it.
    Dimensions flat = dims(ToolKind_VBit, 6, 1, 0);
    fluteLengthFromAngle(flat);
    EXPECT_TRUE(std::isinf(flat.L));
}

TEST(ToolEditorRules, ValidationMarksWhatIsInconsistent)
{
    struct Case
    {
        const char* name;
        cncToolDef tool;
        Validity expected;
    };
    const auto v = [](bool d, bool l, bool r, bool tl, bool td) { return Validity { d, l, r, tl, td }; };
    const Case cases[] = {
        { "plain end mill", tool(ToolKind_EndMill, 6, 20), v(true, true, true, true, true) },
        { "no diameter", tool(ToolKind_EndMill, 0, 20), v(false, true, true, true, true) },
        { "no length", tool(ToolKind_Drill, 6, 0, 118), v(true, false, true, true, true) },
        { "short ball mill", tool(ToolKind_BallMill, 6, 2.9f), v(true, false, true, true, true) },
        { "corner radius too large", tool(ToolKind_EndMill, 6, 20, 0, 3.5f),
            v(true, true, false, true, true) },
        { "V-bit cone not checked", tool(ToolKind_VBit, 6.35f, 1, 60), v(true, true, true, true, true) },
        { "tapered end mill", tool(ToolKind_TaperedEndMill, 6.35f, 9.983f, 30, 0, 1),
            v(true, true, true, true, true) },
        { "tapered end mill wrong length", tool(ToolKind_TaperedEndMill, 6.35f, 9.9f, 30, 0, 1),
            v(true, false, true, true, true) },
        { "tip wider than the tool", tool(ToolKind_TaperedEndMill, 6.35f, 0, 30, 0, 7),
            v(true, false, true, true, false) },
        { "tapered ball mill", tool(ToolKind_TaperedBallMill, 6.35f, 10.417f, 30, 0.5f),
            v(true, true, true, true, true) },
        { "round-over tip too long", tool(ToolKind_RoundOver, 10, 10, 0, 2, 0, 9),
            v(true, true, true, false, true) },
        { "round-over full radius with a tip", tool(ToolKind_RoundOver, 10, 10, 0, 5, 0, 1),
            v(true, true, true, false, true) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Validity r = validate(c.tool, 3);
        EXPECT_EQ(r.diameter, c.expected.diameter);
        EXPECT_EQ(r.fluteLength, c.expected.fluteLength);
        EXPECT_EQ(r.radius, c.expected.radius);
        EXPECT_EQ(r.tipLength, c.expected.tipLength);
        EXPECT_EQ(r.tipDiameter, c.expected.tipDiameter);
    }
    // Metric tolerance 0.01 after rounding to 0.001; imperial 0.001 after rounding to 0.00001.
    EXPECT_TRUE(equalAtPrecision(10.009, 10.0, 3, 1));
    EXPECT_FALSE(equalAtPrecision(10.011, 10.0, 3, 1));
    EXPECT_TRUE(equalAtPrecision(10.0009, 10.0, 5, 2));
    EXPECT_FALSE(equalAtPrecision(10.0011, 10.0, 5, 2));
}

TEST(ToolEditorRules, ChipLoadAndFeedPerRevolution)
{
    struct Case
    {
        const char* name;
        int kind;
        double spindle, feed, plunge;
        int flutes;
        bool perSecond;
        const char* chip;
        const char* perRev;
    };
    const Case cases[] = {
        { "end mill", ToolKind_EndMill, 10000, 1000, 300, 2, false, "0.05 mm/tooth", "" },
        { "per second", ToolKind_EndMill, 10000, 16.67, 5, 2, true, "0.05001 mm/tooth", "" },
        { "no spindle", ToolKind_EndMill, 0, 1000, 300, 2, false, "Invalid", "Invalid" },
        { "drill", ToolKind_Drill, 6000, 1000, 300, 2, false, "", "0.05 mm/rev" },
        { "drill without plunge", ToolKind_Drill, 6000, 1000, 0, 2, false, "", "Invalid" },
        { "drill without spindle", ToolKind_Drill, 0, 1000, 300, 2, false, "Invalid", "Invalid" },
        { "scribe drags", ToolKind_Scribe, 0, 1000, 300, 1, false, "Drag", "" },
        { "scribe without flutes", ToolKind_Scribe, 1000, 1000, 300, 0, false, "Drag", "" },
        { "end mill without feed", ToolKind_EndMill, 1000, 0, 300, 2, false, "Invalid", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FeedTexts t = feedTexts(c.kind, c.spindle, c.feed, c.plunge, c.flutes, c.perSecond, "mm");
        EXPECT_EQ(t.chipLoad, QString::fromUtf8(c.chip));
        EXPECT_EQ(t.feedPerRevolution, QString::fromUtf8(c.perRev));
    }
    EXPECT_EQ(feedTexts(ToolKind_EndMill, 10000, 50, 1, 2, false, "in").chipLoad, "0.0025 in/tooth");
}

TEST(ToolEditorRules, StepoverKeepsItsPercentage)
{
    const Stepover big = stepoverFromEntered(8, 6);
    EXPECT_DOUBLE_EQ(big.stepover, 6);
    EXPECT_DOUBLE_EQ(big.percent, 100);
    EXPECT_DOUBLE_EQ(stepoverFromEntered(1.5, 6).percent, 25);
    EXPECT_DOUBLE_EQ(stepoverFromEntered(0.001, 6).percent, 0.1);
    EXPECT_DOUBLE_EQ(stepoverFromEntered(1, 0).percent, 100) << "a zero diameter";
    EXPECT_DOUBLE_EQ(stepoverFromPercent(40, 6), 2.4);
    EXPECT_DOUBLE_EQ(stepoverFromPercent(0.01, 3), 0.01) << "0.0003 is below the minimum";
    EXPECT_DOUBLE_EQ(stepoverFromPercent(150, 3), 3);
}

TEST(ToolEditorRules, TreeTextsSortAsPeopleExpect)
{
    cncToolDef small = tool(ToolKind_EndMill, 3, 12);
    cncToolDef large = tool(ToolKind_EndMill, 12, 12);
    cncToolDef inch = tool(ToolKind_EndMill, 1.5875f, 12, 0, 0, 0, 0, false);
    cncToolDef vbit = tool(ToolKind_VBit, 12.7f, 6.35f, 90);
    vbit.name = "Sign";
    EXPECT_EQ(toolItemText(vbit, false),
        cncToolDef::KindDisplayName(ToolKind_VBit) + ", " + vbit.DiameterText(false) + " 90\u00b0 : Sign");
    EXPECT_TRUE(toolItemText(small, true).contains(", A"));
    EXPECT_TRUE(toolItemText(inch, true).contains(", B"));
    EXPECT_EQ(
        toolItemText(inch, true).mid(toolItemText(inch, true).indexOf(", B") + 3), inch.DiameterText(true))
        << "sorted by millimetres";
}

TEST(ToolEditorRules, CategoryCopyNames)
{
    cncToolLibrary lib;
    lib.AddGroup("Wood");
    EXPECT_EQ(uniqueCategoryCopyName(lib, "Wood"), "Wood (copy)");
    lib.AddGroup("Wood (copy)");
    EXPECT_EQ(uniqueCategoryCopyName(lib, "Wood"), "Wood (copy 0)");
    lib.AddGroup("Wood (copy 0)");
    EXPECT_EQ(uniqueCategoryCopyName(lib, "Wood"), "Wood (copy 1)");
    for (int n = 1; n < 1000; ++n)
        lib.AddGroup(QStringLiteral("Wood (copy %1)").arg(n));
    EXPECT_EQ(uniqueCategoryCopyName(lib, "Wood"), "Wood (copy 999)") << "the last candidate, taken or not";
}

TEST(ToolEditorRules, SpecUrlsOpenOnlyHttpsPagesWithAHost)
{
    struct Case
    {
        const char* text;
        const char* opened; // empty: nothing is opened
    };
    const Case cases[] = {
        { "", "" },
        { "example.com/bits/123", "https://example.com/bits/123" },
        { "https://example.com/a?b=1", "https://example.com/a?b=1" },
        { "see https://example.com", "" },
        { "file:///x?https://", "" },
        { "https://", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(specUrl(QString::fromUtf8(c.text)).toString(), QString::fromUtf8(c.opened));
    }
    const QUrl plain = specUrl("http://example.com");
    EXPECT_TRUE(!plain.isValid() || plain.scheme() == "https") << "the plain scheme gets https:// in front";
}
