/*
 * Renders tools with cncToolDraw and checks the result in two ways: through what the drawer
 * reports about its picture and by sampling pixels. The usual path is to give a cncToolDef to
 * setTool, set flags or a highlight, call render, and only then read drawnDimensions, scale,
 * gridStep, gridCell or scaleBarDrawn, which describe the picture just made. The text checks need
 * no render. Sampled positions are worked out from a 200 by 300 picture and a tool 6 mm wide and
 * 12 mm long, so changing either means working them out again.
 */
#include "cnc/cncToolDef.h"
#include "cnc/sim/cncToolDraw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The diameter, length and angle are fixed because the pixel arithmetic in the tests depends on
// them. The unit flag keeps its default, which Texts expects to be metric.
cncToolDef Tool(int kind, float radius = 0.0f, float tipLength = 0.0f, float tipDiameter = 0.0f)
{
    cncToolDef t;
    t.type = kind;
    t.diameter = 6;
    t.length = 12;
    t.includedAngle = 60;
    t.radius = radius;
    t.tipLength = tipLength;
    t.tipDiameter = tipDiameter;
    return t;
}

// Keeps the drawer's order, so comparing with a table row checks the sequence of the dimensions as
// well as which ones were drawn.
QList<int> Ids(const cncToolDraw& d)
{
    QList<int> ids;
    for (const auto& x : d.drawnDimensions())
        ids.append(x.id);
    return ids;
}

constexpr QSize PictureSize(200, 300);

} // namespace

TEST(ToolPictureTest, EveryKindWithItsDimensions)
{
    using D = cncToolDraw;
    const struct
    {
        const char* name;
        cncToolDef tool;
        QList<int> dims;
    } cases[] = {
        { "end mill", Tool(ToolKind_EndMill), { D::DimLength, D::DimDiameter } },
        { "end mill, corner radius", Tool(ToolKind_EndMill, 2.5f),
            { D::DimLength, D::DimDiameter, D::DimCornerRadius } },
        { "ball mill", Tool(ToolKind_BallMill, 3.0f), { D::DimLength, D::DimDiameter } },
        { "v-bit", Tool(ToolKind_VBit), { D::DimLength, D::DimDiameter, D::DimIncludedAngle } },
        { "v-bit, tip radius", Tool(ToolKind_VBit, 0.5f),
            { D::DimLength, D::DimDiameter, D::DimIncludedAngle, D::DimTipRadius } },
        { "tapered ball", Tool(ToolKind_TaperedBallMill, 0.5f),
            { D::DimLength, D::DimDiameter, D::DimIncludedAngle, D::DimTipRadius } },
        { "tapered end mill", Tool(ToolKind_TaperedEndMill, 0.0f, 0.0f, 2.0f),
            { D::DimLength, D::DimDiameter, D::DimIncludedAngle, D::DimTipDiameter } },
        { "drill", Tool(ToolKind_Drill), { D::DimLength, D::DimDiameter, D::DimIncludedAngle } },
        { "round-over", Tool(ToolKind_RoundOver, 1.0f, 1.0f),
            { D::DimLength, D::DimDiameter, D::DimRoundOverRadius, D::DimTipLength, D::DimTipDiameter } },
        { "scribe", Tool(ToolKind_Scribe), { D::DimLength, D::DimDiameter, D::DimIncludedAngle } },
    };
    for (const auto& c : cases) {
        cncToolDraw d;
        d.setTool(&c.tool);
        const QImage img = d.render(PictureSize);
        // Stops here on a wrong size, since the pixel read further down would otherwise be out of
        // range.
        ASSERT_EQ(img.size(), PictureSize) << c.name;
        EXPECT_EQ(img.format(), QImage::Format_ARGB32) << c.name;
        EXPECT_EQ(Ids(d), c.dims) << c.name;
        EXPECT_TRUE(d.scaleBarDrawn()) << c.name;
        // The cutting part covers the middle of its height, beside the axis.
        const int cx = 24 + 152 / 2;
        const double s = d.scale();
        // The tool with its shank is 12 + 3.6 mm high and centred on 15 + 225 / 2 = 127 (integer
        // division). The cutting part starts (12 - 3.6) / 2 = 4.2 mm above that centre and its
        // middle lies 6 mm lower. At 14.42 pixels per millimetre this gives 127 - 60.6 + 86.5, so
        // row 153.
        const int y = int(std::lround(15 + 225 / 2 - (12 - 3.6) / 2 * s + 6 * s));
        // An offset of 0.6 mm, 8 pixels here, keeps the sample clear of the axis line.
        const QRgb p = img.pixel(cx + int(s * 0.6), y);
        EXPECT_NE(p, d.fillColor(cncToolDraw::Background).rgba()) << c.name;
        EXPECT_NE(p, d.elementColor(cncToolDraw::MinorGrid).rgba()) << c.name;
    }
    // A kind outside the table draws no tool, but still its picture.
    cncToolDef odd = Tool(42);
    cncToolDraw d;
    d.setTool(&odd);
    EXPECT_EQ(d.render(PictureSize).size(), PictureSize);
}

TEST(ToolPictureTest, RadiusTooSmallForItsArrowIsACross)
{
    // The picture's scale is 225 / (12 * 1.3) pixels per millimetre; arrows are 16 long.
    const struct
    {
        float radius;
        // The limit is two arrow lengths, 32 pixels. At 14.42 pixels per millimetre a radius of
        // 2.2 mm spans 31.7 and becomes a cross, while 2.5 mm spans 36.1 and gets its arrows.
        bool cross;
    } cases[] = { { 0.2f, true }, { 2.2f, true }, { 2.5f, false } };
    for (const auto& c : cases) {
        const cncToolDef t = Tool(ToolKind_EndMill, c.radius);
        cncToolDraw d;
        d.setTool(&t);
        d.render(PictureSize);
        // The corner radius comes third, after length and diameter, so the count must hold before
        // index 2 is read.
        ASSERT_EQ(d.drawnDimensions().size(), 3);
        EXPECT_EQ(d.drawnDimensions()[2].id, cncToolDraw::DimCornerRadius);
        EXPECT_EQ(d.drawnDimensions()[2].crossOnly, c.cross) << c.radius << " at " << d.scale() * c.radius;
        EXPECT_EQ(d.scale() * c.radius <= 32.0, c.cross);
    }
}

TEST(ToolPictureTest, Texts)
{
    // The rows sit on both sides of each change of unit: 0.3 stays in millimetres and 0.25 goes to
    // micrometres, 0.03 and 0.025 part micrometres from nanometres, and 0.003 and 0.0025 part
    // nanometres from plain millimetres.
    const struct
    {
        double v;
        int k;
        const char* text;
    } labels[] = {
        { 4.0, 3, "4 mm" },
        { 0.3, 1, "0.3 mm" },
        { 0.25, 1, "250 \u03bcm" },
        { 0.03, 1, "30 \u03bcm" },
        { 0.025, 1, "25000 nm" },
        { 0.003, 1, "3000 nm" },
        { 0.0025, 1, "0.0025 mm" },
        { 0.002, 1, "0.002 mm" },
    };
    for (const auto& l : labels)
        EXPECT_EQ(cncToolDraw::scaleLabel(l.v, l.k), QString::fromUtf8(l.text)) << l.v;

    cncToolDef inch = Tool(ToolKind_EndMill, 1.0f);
    inch.metricTool = false;
    cncToolDraw d;
    d.setTool(&inch);
    // Lengths go in as millimetres whatever the tool's unit; for an inch tool they are divided by
    // 25.4, so 3.175 reads 0.125.
    EXPECT_EQ(d.dimensionText(25.4), QStringLiteral("1 in"));
    EXPECT_EQ(d.dimensionText(3.175), QStringLiteral("0.125 in"));
    cncToolDef metric = Tool(ToolKind_EndMill);
    // The same drawer takes the second tool, so the unit has to follow the current tool.
    d.setTool(&metric);
    EXPECT_EQ(d.dimensionText(3.175), QStringLiteral("3.175 mm"));
}

TEST(ToolPictureTest, HighlightAndFlags)
{
    const cncToolDef t = Tool(ToolKind_VBit, 0.5f);
    {
        cncToolDraw d;
        // With no highlight set, this flag leaves no dimension to draw, yet the scale bar stays.
        d.onlyHighlighted = true;
        d.setTool(&t);
        d.render(PictureSize);
        EXPECT_TRUE(d.drawnDimensions().isEmpty());
        EXPECT_TRUE(d.scaleBarDrawn());
    }
    {
        cncToolDraw d;
        d.onlyHighlighted = true;
        d.setHighlight(cncToolDraw::DimIncludedAngle);
        d.setTool(&t);
        d.render(PictureSize);
        EXPECT_EQ(Ids(d), QList<int>({ cncToolDraw::DimIncludedAngle }));
    }
    {
        // The highlighted dimension is drawn in its own style.
        cncToolDraw plain, lit;
        plain.setTool(&t);
        lit.setTool(&t);
        lit.setHighlight(cncToolDraw::DimLength);
        const QImage a = plain.render(PictureSize);
        const QImage b = lit.render(PictureSize);
        int changed = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        // A floor well above a few stray pixels: the whole dimension has to change its look.
        EXPECT_GT(changed, 150);
    }
    {
        cncToolDraw d;
        // Unlike onlyHighlighted, this flag takes the scale bar away together with the dimensions.
        d.dimensions = false;
        d.setTool(&t);
        d.render(PictureSize);
        EXPECT_TRUE(d.drawnDimensions().isEmpty());
        EXPECT_FALSE(d.scaleBarDrawn());
    }
    {
        // Without the grid the scale bar uses the default step and cell.
        cncToolDraw d;
        d.grid = false;
        d.setTool(&t);
        const QImage img = d.render(PictureSize);
        EXPECT_FLOAT_EQ(d.gridStep(), 1.0f);
        EXPECT_EQ(d.gridCell(), 16);
        EXPECT_TRUE(d.scaleBarDrawn());
        // The same pixel on the left edge belongs to the border when the grid is on, as
        // GridAndScale checks, so background here shows that the border went with the grid.
        EXPECT_EQ(img.pixel(0, 150), d.fillColor(cncToolDraw::Background).rgba());
    }
}

TEST(ToolPictureTest, GridAndScale)
{
    const cncToolDef t = Tool(ToolKind_EndMill);
    {
        cncToolDraw d;
        d.setTool(&t);
        const QImage img = d.render(PictureSize);
        EXPECT_GT(d.gridCell(), 10);
        EXPECT_GT(d.gridStep(), 0.0f);
        EXPECT_NE(img.pixel(0, 150), d.fillColor(cncToolDraw::Background).rgba()); // the border
    }
    {
        // A cell of 10 pixels or less: no grid, axes, origin mark, border or scale bar.
        cncToolDraw d;
        d.setTool(&t);
        const QImage img = d.render(QSize(40, 60));
        EXPECT_TRUE(d.gridStep() == 0.0f || d.gridCell() <= 10);
        EXPECT_FALSE(d.scaleBarDrawn());
        for (QPoint p : { QPoint(0, 1), QPoint(39, 1), QPoint(20, 0), QPoint(0, 59) })
            EXPECT_EQ(img.pixel(p), d.fillColor(cncToolDraw::Background).rgba()) << p.x() << "," << p.y();
    }
    {
        // A very small tool: a grid step in four-hundredths or four-thousandths.
        cncToolDef tiny = Tool(ToolKind_EndMill);
        tiny.diameter = 0.04f;
        tiny.length = 0.08f;
        cncToolDraw d;
        d.setTool(&tiny);
        d.render(PictureSize);
        ASSERT_GT(d.gridStep(), 0.0f);
        EXPECT_LT(d.gridStep(), 0.05f);
        // A multiple of 0.00025 mm becomes a whole number here: a step of 0.0025 gives 10. The
        // tolerance below absorbs the rounding of the float.
        const double quarters = double(d.gridStep()) * 4000.0;
        EXPECT_NEAR(quarters, std::round(quarters), 1e-3);
    }
    {
        // A tool of length 0 switches the proportional shank off; no grid either.
        cncToolDef flat = Tool(ToolKind_EndMill);
        flat.length = 0;
        cncToolDraw d;
        d.setTool(&flat);
        d.render(PictureSize);
        // The flag is cleared on the drawer itself, without the test touching it.
        EXPECT_FALSE(d.shank);
        EXPECT_FALSE(d.scaleBarDrawn());
    }
    {
        // Flat fills: the shank is its plain colour.
        cncToolDraw d;
        d.flatFills = true;
        d.setTool(&t);
        const QImage img = d.render(PictureSize);
        const double s = d.scale();
        // The middle of the shank, half of its 3.6 mm above the point where the cutting part
        // starts: 127 - 60.6 - 26.0, so row 40. Flat fills make an exact colour comparison
        // possible.
        const int y = int(15 + 225 / 2 - (12 - 3.6) / 2 * s - 1.8 * s);
        EXPECT_EQ(img.pixel(100, y), d.fillColor(cncToolDraw::Shank).rgba());
    }
    // A drawer that was never given a tool still returns a picture of the size asked for.
    cncToolDraw none;
    EXPECT_EQ(none.render(QSize(10, 10)).size(), QSize(10, 10));
}
