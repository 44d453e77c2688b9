#include "NestingOracle.h"
#include "NestingTestRings.h"
#include "NestingTestShapes.h"

#include "nesting/PolygonKernels.h"
#include "nesting/ShapeOutlines.h"
#include "shapes/PathShapeList.h"

#include <gtest/gtest.h>

using FullNest::Contours;
using FullNest::EngineOptions;
using testrings::Rect;

namespace {

constexpr double Mm = 10000; // units per millimetre at the default scale
constexpr double Mm2 = Mm * Mm;

double AreaMm2(const Contours& c)
{
    return FullNest::ContoursArea(c) / Mm2;
}

Contours Outline(Shape& shape, const EngineOptions& options = {})
{
    return FullNest::ShapesToContours({ &shape }, options, FullNest::ContourMode::Combined);
}

int HoleCount(const Contours& c)
{
    int n = 0;
    for (const FullNest::Contour& k : c)
        n += static_cast<int>(k.holes.size());
    return n;
}

} // namespace

TEST(ShapeOutline, ARectangleIsOneCounterClockwiseRingAndAMirroredOneToo)
{
    auto rect = testshapes::Rect(0, 0, 20, 10);
    const Contours c = Outline(*rect);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].outer.size(), 4u);
    EXPECT_TRUE(c[0].holes.empty());
    EXPECT_NEAR(AreaMm2(c), 200, 1e-9);
    EXPECT_EQ(FullNest::ContoursBox(c), (FullNest::Box { 0, 0, 200000, 100000 }));

    // Drawn clockwise and mirrored by its transform: still the standard orientation.
    auto mirrored = testshapes::Polyline({ { 0, 0 }, { 0, 10 }, { 20, 10 }, { 20, 0 } }, true);
    mirrored->Transform = Matrix2(-1, 0, 0, 1, 50, 0);
    const Contours m = Outline(*mirrored);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_GT(FullNest::ContoursArea(m), 0);
    EXPECT_EQ(FullNest::ContoursBox(m), (FullNest::Box { 300000, 0, 500000, 100000 }));
}

TEST(ShapeOutline, ShapesOfOnePartSolveIntoHolesAndIslands)
{
    auto frame = testshapes::Rect(0, 0, 100, 100);
    auto circle = testshapes::Circle(50, 50, 30);
    auto island = testshapes::Rect(45, 45, 55, 55);
    EngineOptions options;
    const Contours holed
        = FullNest::ShapesToContours({ frame.get(), circle.get() }, options, FullNest::ContourMode::Combined);
    ASSERT_EQ(holed.size(), 1u);
    ASSERT_EQ(holed[0].holes.size(), 1u);
    EXPECT_LT(ClipperLib::Area(holed[0].holes[0]), 0);
    EXPECT_NEAR(AreaMm2(holed), 10000 - 3.14159265 * 900, 5);

    const Contours withIsland = FullNest::ShapesToContours(
        { frame.get(), circle.get(), island.get() }, options, FullNest::ContourMode::Combined);
    ASSERT_EQ(withIsland.size(), 2u);
    EXPECT_EQ(withIsland[0].holes.size(), 1u);
    EXPECT_EQ(FullNest::ContoursBox({ withIsland[1] }), (FullNest::Box { 450000, 450000, 550000, 550000 }));

    // Merged, every ring is united under the non-zero rule: no hole is left.
    const Contours merged
        = FullNest::ShapesToContours({ frame.get(), circle.get() }, options, FullNest::ContourMode::Merged);
    EXPECT_EQ(HoleCount(merged), 0);
    EXPECT_NEAR(AreaMm2(merged), 10000, 1e-6);
}

TEST(CombineOutlines, OverlappingShapesUniteTouchingOnesFuseAndNestedOnesBecomeHoles)
{
    struct Row
    {
        const char* what;
        std::vector<Contours> shapes;
        std::size_t contours;
        int holes;
        double area; // square units
    };
    const Row rows[] = {
        { "half overlap", { { { Rect(0, 0, 20, 10), {} } }, { { Rect(10, 0, 30, 10), {} } } }, 1, 0, 300 },
        { "shared edge", { { { Rect(0, 0, 10, 10), {} } }, { { Rect(10, 0, 20, 10), {} } } }, 1, 0, 200 },
        { "apart", { { { Rect(0, 0, 10, 10), {} } }, { { Rect(20, 0, 30, 10), {} } } }, 2, 0, 200 },
        { "inside", { { { Rect(0, 0, 30, 30), {} } }, { { Rect(10, 10, 20, 20), {} } } }, 1, 1, 800 },
        { "one", { { { Rect(0, 0, 30, 30), {} } } }, 1, 0, 900 },
        { "none", {}, 0, 0, 0 },
    };
    for (const Row& r : rows) {
        const Contours c = FullNest::CombineOutlines(r.shapes);
        EXPECT_EQ(c.size(), r.contours) << r.what;
        EXPECT_EQ(HoleCount(c), r.holes) << r.what;
        EXPECT_DOUBLE_EQ(FullNest::ContoursArea(c), r.area) << r.what;
    }
    // Without the grouping, the even-odd rule would turn the common part of two
    // overlapping shapes of one part into a hole.
    const Contours crossed = FullNest::UnionToContours(
        { Rect(0, 0, 20, 10), Rect(10, 0, 30, 10) }, ClipperLib::FillRule::EvenOdd);
    EXPECT_DOUBLE_EQ(FullNest::ContoursArea(crossed), 200);
}

TEST(ShapeOutline, OneShapeWithTwoConcentricCirclesIsARing)
{
    auto outer = testshapes::Circle(0, 0, 20);
    auto inner = testshapes::Circle(0, 0, 10);
    auto path = std::unique_ptr<PathShape>(outer->ToWorldPathShape(0.01f, Matrix2 {}));
    std::unique_ptr<PathShape> innerPath(inner->ToWorldPathShape(0.01f, Matrix2 {}));
    path->AppendPath(*innerPath);
    const Contours c = Outline(*path);
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[0].holes.size(), 1u);
    EXPECT_NEAR(AreaMm2(c), 3.14159265 * 300, 2);
}

TEST(ShapeOutline, AnOpenLineBecomesAStripAsWideAsTheTolerance)
{
    auto line = testshapes::Polyline({ { 0, 0 }, { 10, 0 } }, false);
    const Contours c = Outline(*line);
    ASSERT_EQ(c.size(), 1u);
    const FullNest::Box b = FullNest::ContoursBox(c);
    EXPECT_NEAR((b.right - b.left) / Mm, 10.1, 0.01);
    EXPECT_NEAR((b.bottom - b.top) / Mm, 0.1, 0.01);
    // Round ends: less than the full rectangle.
    EXPECT_LT(AreaMm2(c), 10.1 * 0.1);
    EXPECT_GT(AreaMm2(c), 10 * 0.1);

    // An open run next to a closed one of the same shape joins it.
    auto both = testshapes::Rect(0, 0, 10, 10);
    const int a = both->AddVert(Point2(20, 5));
    const int e = both->AddVert(Point2(30, 5));
    both->AddPrim(Prim::Line, a, e);
    const Contours joined = Outline(*both);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_NEAR(AreaMm2(joined), 100 + 1.0, 0.05);
}

TEST(SubPathToRing, StartVerticesAndTheLastEndOfAnOpenRun)
{
    auto open = testshapes::Polyline({ { 1.25f, -2.5f }, { 3, 4 } }, false);
    EXPECT_EQ(FullNest::SubPathToRing(*open, false, 10), (FullNest::Path64 { { 13, -25 }, { 30, 40 } }));
    auto closed = testshapes::Polyline({ { 0, 0 }, { 1, 0 }, { 1, 1 } }, true);
    EXPECT_EQ(
        FullNest::SubPathToRing(*closed, true, 10), (FullNest::Path64 { { 0, 0 }, { 10, 0 }, { 10, 10 } }));

    // A closed run of two segments has two points and no area: dropped.
    auto twoSegments = std::make_unique<PathShape>();
    twoSegments->AddVert(Point2(0, 0));
    twoSegments->AddVert(Point2(5, 0));
    twoSegments->AddPrim(Prim::Line, 0, 1);
    twoSegments->AddPrim(Prim::Line, 1, 0);
    ASSERT_TRUE(twoSegments->IsClosed());
    EXPECT_EQ(FullNest::SubPathToRing(*twoSegments, true, 10).size(), 2u);
    EXPECT_TRUE(Outline(*twoSegments).empty());
}

TEST(ShapeOutline, ABitmapGivesItsFrameWhateverItsPixels)
{
    auto bitmap = testshapes::Bitmap(50, 20, 40, 10);
    GroupShape group;
    group.Transform = Matrix2(Point2(100, 0));
    group.AddChild(bitmap.release(), false);
    const Contours c = Outline(group);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].outer.size(), 4u);
    EXPECT_EQ(FullNest::ContoursBox(c), (FullNest::Box { 1300000, 150000, 1700000, 250000 }));
}

TEST(ShapeOutline, TheCurveToleranceIsTheRunsAndIsRestoredAfterwards)
{
    auto circle = testshapes::Circle(0, 0, 50);
    const float before = ShapeListTolerance;
    EngineOptions coarse;
    coarse.tolerance = 2.0;
    EngineOptions fine;
    fine.tolerance = 0.01;
    const int coarsePoints = FullNest::CountVertices(Outline(*circle, coarse));
    const int finePoints = FullNest::CountVertices(Outline(*circle, fine));
    EXPECT_LT(coarsePoints * 4, finePoints);
    EXPECT_EQ(ShapeListTolerance, before);
    EXPECT_TRUE(FullNest::ContainerOutline(nullptr, fine).empty());
    EXPECT_EQ(ShapeListTolerance, before);
}

TEST(ContainerOutline, OnlyClosedRunsMakeAContainer)
{
    auto line = testshapes::Polyline({ { 0, 0 }, { 100, 0 }, { 100, 100 } }, false);
    EngineOptions options;
    EXPECT_TRUE(FullNest::ContainerOutline(line.get(), options).empty());
    EXPECT_FALSE(Outline(*line).empty()); // as a part it is a strip
    GroupShape group;
    group.AddChild(testshapes::Rect(0, 0, 10, 10).release(), false);
    group.AddChild(testshapes::Polyline({ { 20, 0 }, { 30, 0 } }, false).release(), false);
    const Contours c = FullNest::ContainerOutline(&group, options);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(AreaMm2(c), 100, 1e-9);
}

class MergedTextOutline : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(testshapes::SansFamily().isEmpty()); }

    testshapes::PreferencesScope scope;
};

TEST_F(MergedTextOutline, AWordMergesAndItsCountersStayOnlyForPartsInHoles)
{
    auto word = testshapes::Text(QStringLiteral("no"), 20);
    EngineOptions options;
    const Contours letters = Outline(*word, options);
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(HoleCount(letters), 1); // the counter of the o

    const Contours merged = FullNest::MergeOutlines(letters, options);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(HoleCount(merged), 0);
    EXPECT_GT(FullNest::ContoursArea(merged), FullNest::ContoursArea(letters));
    // The merged outline covers every letter.
    EXPECT_NEAR(
        testoracle::ClipArea(2, testoracle::ToRings(letters), testoracle::ToRings(merged)), 0, Mm2 * 1e-3);

    options.partsInHoles = true;
    const Contours keepsCounter = FullNest::MergeOutlines(letters, options);
    ASSERT_EQ(keepsCounter.size(), 1u);
    EXPECT_EQ(HoleCount(keepsCounter), 1);
    double counter = 0;
    for (const FullNest::Contour& k : letters)
        for (const FullNest::Path64& h : k.holes)
            counter += std::fabs(ClipperLib::Area(h));
    EXPECT_NEAR(std::fabs(ClipperLib::Area(keepsCounter[0].holes[0])), counter, Mm2 * 0.05);
}

TEST(MergeOutlines, AnOutlineWithoutExtentComesBackAsItIs)
{
    const Contours flat { { { { 0, 0 }, { 100, 0 }, { 200, 0 } }, {} } };
    EXPECT_EQ(FullNest::MergeOutlines(flat, {}), flat);
    EXPECT_TRUE(FullNest::MergeOutlines({}, {}).empty());
}
