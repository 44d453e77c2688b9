/*
 * Checks the flute picture through its layout positions, label texts, shading bitmaps and column
 * plan, with exact pixel comparison kept to index values rather than rendered images. Each fixture
 * test runs against a project that SetUp installs in theApp, and the stock thickness set there
 * reaches the shading. A test therefore changes the project or the design units first and calls
 * draw() afterwards. Label placement and band filling are static functions and are called directly
 * with made-up input.
 */
#include "ui/preview/cncFluteDraw.h"

#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "project/Project.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>

namespace {

cncToolDef vBit(float diameter = 6.0f, float angle = 90.0f)
{
    cncToolDef tool;
    tool.type = ToolKind_VBit;
    tool.diameter = diameter;
    tool.includedAngle = angle;
    tool.length = 20.0f;
    // The shading takes the groove's shape from this table; with the table cleared, nothing is
    // cut. It has to be built before the tool is handed to a picture.
    tool.BuildDepthTable();
    return tool;
}

RampSettings percentRamp(float percent)
{
    // The second field selects which value counts: 0 reads the third as a percentage, 1 reads the
    // fourth as millimetres.
    return RampSettings { RampShape_Linear, 0, percent, 0.0f };
}

RampSettings distanceRamp(float length)
{
    return RampSettings { RampShape_Linear, 1, 0.0f, length };
}

const QSize pictureSize(380, 290);

// The stock of a current project, put back afterwards.
class FluteDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both values must be saved before openProject() overwrites theApp.project, or TearDown
        // would put back a pointer to the test's own project.
        savedProject = theApp.project;
        savedDesignUnits = theApp.designUnits.type;
        openProject(18.0f);
    }
    void TearDown() override
    {
        // The binding was built on a reference to the project, so it goes first. theApp gets its
        // old pointer back before the project is destroyed and so isn't left pointing at a deleted
        // object.
        binding.reset();
        theApp.project = savedProject;
        project.reset();
        theApp.designUnits.SetType(savedDesignUnits);
    }
    void openProject(float thickness)
    {
        binding.reset();
        project = std::make_unique<Project>();
        theApp.project = project.get();
        binding = std::make_unique<ProjectOperationsBinding>(*project);
        binding->cncSetup.MaxDepth = thickness;
    }
    static std::unique_ptr<cncFluteDraw> draw(const RampSettings& entry, const RampSettings& exit,
        float depth = 3.0f, const cncToolDef& tool = vBit())
    {
        // The 1000 mm passed here is not the run drawn; the layout fits its own to the picture's
        // width, so tests read runLength() back. With a ratio of 1.0, logical and image pixels
        // coincide.
        return std::make_unique<cncFluteDraw>(
            tool, depth, 1000.0f, entry, exit, pictureSize, 1.0, 10.0f, 4.0f);
    }

    std::unique_ptr<Project> project;
    std::unique_ptr<ProjectOperationsBinding> binding;
    Project* savedProject = nullptr;
    int savedDesignUnits = 0;
};

} // namespace

TEST_F(FluteDrawTest, ZeroDepthGivesNoPicture)
{
    EXPECT_TRUE(draw(percentRamp(25), percentRamp(25), 0.0f)->render().isNull());
    const QImage picture = draw(percentRamp(25), percentRamp(25))->render();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), pictureSize);
}

// Two percentages are shares of the whole run and are divided by their sum when it exceeds 100, so
// 80 and 60 become about 57.1% and 42.9% and leave no flat part. Beside a distance, a percentage
// applies to the remainder: with a 10 mm exit, a 50% entry gets half of the run less 10 mm.
TEST_F(FluteDrawTest, RampLengthsOnTheRun)
{
    const struct
    {
        const char* name;
        RampSettings entry, exit;
        // Entry and exit as shares of the run, from its length E.
        std::function<float(float E, float s)> entryPixels, exitPixels;
    } cases[] = {
        { "percentages", percentRamp(20), percentRamp(30), [](float E, float) { return 0.2f * E; },
            [](float E, float) { return 0.3f * E; } },
        { "too long together shrink in proportion", percentRamp(80), percentRamp(60),
            [](float E, float) { return E * 0.8f / 1.4f; }, [](float E, float) { return E * 0.6f / 1.4f; } },
        { "percent of what the distance leaves", percentRamp(50), distanceRamp(10),
            [](float E, float s) { return (E - 10.0f * s) * 0.5f; },
            [](float, float s) { return 10.0f * s; } },
        { "distance then percent", distanceRamp(5), percentRamp(25), [](float, float s) { return 5.0f * s; },
            [](float E, float s) { return (E - 5.0f * s) * 0.25f; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = draw(c.entry, c.exit);
        const cncFluteDraw::Positions p = picture->positions();
        const float E = p.end - p.start;
        ASSERT_GT(E, 0.0f);
        // The run is the profile's length in millimetres across the same span.
        const float s = E / picture->runLength();
        EXPECT_NEAR(p.entryEnd - p.start, c.entryPixels(E, s), 0.05f);
        EXPECT_NEAR(p.end - p.exitStart, c.exitPixels(E, s), 0.05f);
    }
}

TEST_F(FluteDrawTest, OverlappingLabelsMoveLeftWithAComma)
{
    const QList<QString> texts { "25%", "50%", "25%" };
    const QList<QPair<float, float>> spans { { 0, 20 }, { 20, 22 }, { 22, 200 } };
    const QList<float> halves { 12, 12, 12 };
    const QList<cncFluteDraw::Label> labels = cncFluteDraw::placeLabels(texts, spans, halves);
    // None of the three texts is empty, so indices 0, 1 and 2 are entry, flat and exit. Empty
    // texts are dropped from the result, which would shift them.
    ASSERT_EQ(labels.size(), 3);
    // The flat label sits on its tiny span's middle; the entry label moves
    // 4 pixels clear of it.
    EXPECT_FLOAT_EQ(labels[1].centre, 21.0f);
    // The flat label spans 9 to 33, so the entry label must end at 5, which puts its centre at -7.
    // Labels may leave their span, even past zero.
    EXPECT_FLOAT_EQ(labels[0].centre + labels[0].half, labels[1].centre - labels[1].half - 4.0f);
    EXPECT_TRUE(labels[0].pushed);
    EXPECT_FALSE(labels[1].pushed);
    EXPECT_FALSE(labels[2].pushed);
    // The exit label has room in its span.
    EXPECT_FLOAT_EQ(labels[2].centre, std::max(111.0f, 22.0f + 12.0f + 4.0f));

    // Labels that fit their spans stay there.
    const QList<cncFluteDraw::Label> apart
        = cncFluteDraw::placeLabels(texts, { { 0, 100 }, { 100, 200 }, { 200, 300 } }, halves);
    for (const cncFluteDraw::Label& label : apart)
        EXPECT_FALSE(label.pushed);
    // Empty texts are not placed.
    EXPECT_EQ(cncFluteDraw::placeLabels({ "", "x", "" }, spans, halves).size(), 1);
}

// The flat label shows the percentage left over, 100 - 25 - 30 = 45. It is empty when that is zero
// or when both ramps are distances.
TEST_F(FluteDrawTest, LabelTexts)
{
    const struct
    {
        int designUnits;
        RampSettings entry, exit;
        QList<QString> texts;
    } cases[] = {
        { 0, percentRamp(25), percentRamp(30), { "25%", "45%", "30%" } },
        { 0, distanceRamp(10), distanceRamp(12.5f), { "10.00 mm", "", "12.50 mm" } },
        { 2, distanceRamp(25.4f), percentRamp(50), { "1.000 in", "50%", "50%" } },
        { 0, percentRamp(50), percentRamp(50), { "50%", "", "50%" } },
    };
    for (const auto& c : cases) {
        theApp.designUnits.SetType(c.designUnits);
        EXPECT_EQ(draw(c.entry, c.exit)->labelTexts(), c.texts);
    }
}

TEST_F(FluteDrawTest, TopShadingByDepthOfCut)
{
    // An empty radius table cuts nothing.
    cncToolDef bare = vBit();
    bare.depthTable.clear();
    const QImage empty = draw(percentRamp(25), percentRamp(25), 3.0f, bare)->topShading();
    // A null image has no rows, so the loops below would pass without checking anything.
    ASSERT_FALSE(empty.isNull());
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            ASSERT_EQ(empty.pixelIndex(x, y), 0);

    // With stock of no thickness every cut point is the deepest colour.
    openProject(0.0f);
    const QImage flat = draw(percentRamp(25), percentRamp(25))->topShading();
    std::set<int> indices;
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            indices.insert(flat.pixelIndex(x, y));
    // Index 0 remains where the tool does not reach; any value in between would mean the depth was
    // still being graded.
    EXPECT_EQ(indices, (std::set<int> { 0, 255 }));

    // On real stock the centre of the flat part is the deepest point.
    openProject(18.0f);
    const QImage shaded = draw(percentRamp(25), percentRamp(25))->topShading();
    const int centre = shaded.pixelIndex(shaded.width() / 2, shaded.height() / 2);
    // 3 mm of 18 mm gives 42.5, which the shading truncates to 42. The ramps take a quarter each,
    // so the middle column lies in the flat part.
    EXPECT_EQ(centre, int(3.0f * 255.0f / 18.0f));
    EXPECT_EQ(shaded.colorTable().size(), 256);
}

// At 90 degrees the half width equals the height above the tip, so it falls from 3 mm at the
// surface, index 255, towards 0 in the bottom row. The limits leave room for rounding and for rows
// sampled slightly off the ends.
TEST_F(FluteDrawTest, SideShadingIsWidestAtTheSurface)
{
    const QImage side = draw(percentRamp(25), percentRamp(25))->sideShading();
    ASSERT_FALSE(side.isNull());
    const int middle = side.width() / 2;
    // A 90 degree bit 3 mm deep is 3 mm wide at the top, the radius of a 6 mm bit.
    EXPECT_GE(side.pixelIndex(middle, 0), 254);
    EXPECT_LT(side.pixelIndex(middle, side.height() - 1), 30);
}

TEST_F(FluteDrawTest, BandsComputeEveryEdgeColumnOnce)
{
    // Up to 20 columns there is no interior, and at 15 the tail must start at 10 rather than 5 to
    // avoid computing columns twice. Width 31 has an odd interior, 10 to 20, whose last column
    // must not spill its copy into column 21.
    for (int width : { 1, 9, 15, 19, 20, 21, 31, 64 }) {
        SCOPED_TRACE(width);
        const int height = 40; // two bands
        // The rule runs on pool threads, so the counters are atomic; a row handed to two bands
        // would show up as a count of 2.
        std::vector<std::atomic<int>> calls(size_t(width * height));
        const QImage image = cncFluteDraw::_buildGradientImage(width, height, 1.0f, [&](int j, int i) {
            calls[size_t(j * width + i)].fetch_add(1);
            // Adding 1 keeps column 0 distinct from the bitmap's zero fill, and the largest value,
            // 64, stays below the clamp at 255.
            return float(i + 1);
        });
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                const bool edge = i < 10 || i >= std::max(width - 10, 10);
                const bool computed = edge || (i - 10) % 2 == 0;
                ASSERT_EQ(calls[size_t(j * width + i)].load(), computed ? 1 : 0) << j << "," << i;
                // Interior odd columns take their left neighbour's value.
                ASSERT_EQ(image.pixelIndex(i, j), computed ? i + 1 : i);
            }
        }
    }
}

TEST_F(FluteDrawTest, ShortRampsGetOneColumnLongerOnesAtLeastFive)
{
    const struct
    {
        float entryLength;
        int columns;
    } cases[] = { { 0.005f, 1 }, { 0.05f, 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entryLength);
        auto picture = draw(distanceRamp(c.entryLength), percentRamp(20));
        const cncFluteDraw::Positions p = picture->positions();
        const float s = (p.end - p.start) / picture->runLength();
        // Positions are in pixels while the plan's xs are millimetres, so the ramp's end is
        // converted back. The factor 0.999 below keeps a sample sitting on that end, which starts
        // the flat part, out of the count despite rounding.
        const float e = (p.entryEnd - p.start) / s;
        const cncFluteDraw::SamplePlan plan = picture->_planSamples(QRectF());
        int entryColumns = 0;
        for (float x : plan.xs)
            entryColumns += x >= 0.0f && x < e * 0.999f ? 1 : 0;
        EXPECT_EQ(entryColumns, c.columns);
    }
}

TEST_F(FluteDrawTest, StockThickerThanTheDepthKeepsTheDepthScale)
{
    // Replaces the 18 mm project from SetUp; the thickness must come through as 40, not limited to
    // the 3 mm cut.
    openProject(40.0f);
    auto picture = draw(percentRamp(25), percentRamp(25), 3.0f);
    EXPECT_FLOAT_EQ(picture->stockThickness(), 40.0f);
    EXPECT_FALSE(picture->render().isNull());
}
