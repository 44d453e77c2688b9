#include "NestingTestRings.h"

#include "nesting/ContourHelpers.h"
#include "nesting/Orientations.h"
#include "nesting/PolygonKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using FullNest::Contours;
using FullNest::Path64;
using testrings::Rect;

namespace {

std::vector<std::pair<double, int>> Angles(
    const Contours& c, double step, const FullNest::EngineOptions& o, double range)
{
    std::vector<std::pair<double, int>> out;
    for (const FullNest::OrientationAngle& a : FullNest::OrientationAngles(c, step, o, range))
        out.emplace_back(a.angle, a.level);
    return out;
}

Path64 RegularPolygon(int n, double radius)
{
    Path64 ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        ring.emplace_back(std::llround(radius * std::cos(a)), std::llround(radius * std::sin(a)));
    }
    return ring;
}

Path64 Scaled(Path64 ring, std::int64_t by)
{
    for (FullNest::Point64& p : ring)
        p = FullNest::Point64(p.x * by, p.y * by);
    return ring;
}

const Contours Box { { Rect(0, 0, 40000, 10000), {} } };

} // namespace

TEST(RotationStepLadder, CoarserStepsAreMultiplesThatDivide360UpTo90)
{
    struct Row
    {
        double step;
        bool progressive;
        std::vector<double> ladder;
    };
    const Row rows[] = {
        { 1, true, { 36, 9, 3, 1 } },
        { 5, true, { 45, 15, 5 } },
        { 2, true, { 72, 18, 6, 2 } },
        { 7, true, { 7 } },
        { 90, true, { 90 } },
        { 45, true, { 45 } },
        { 0, true, { 0 } },
        { 1, false, { 1 } },
        { -5, true, { -5 } },
        { 15, true, { 45, 15 } },
        { 22.5, true, { 90, 22.5 } },
    };
    for (const Row& r : rows)
        EXPECT_EQ(FullNest::rotationStepLadder(r.step, r.progressive), r.ladder) << r.step;
}

TEST(OrientationAngles, TheStepFillsTheSymmetryRangeWithLevelsFromTheLadder)
{
    FullNest::EngineOptions o;
    using V = std::vector<std::pair<double, int>>;
    EXPECT_EQ(Angles(Box, 90, o, 360), (V { { 0, 0 }, { 90, 0 }, { 180, 0 }, { 270, 0 } }));
    EXPECT_EQ(Angles(Box, 90, o, 180), (V { { 0, 0 }, { 90, 0 } }));
    EXPECT_EQ(Angles(Box, 0, o, 360), (V { { 0, 0 } }));
    EXPECT_EQ(Angles(Box, 400, o, 360), (V { { 0, 0 } }));
    // Step 15 on a ladder 45, 15: every third angle is open at the coarse level.
    EXPECT_EQ(
        Angles(Box, 15, o, 90), (V { { 0, 0 }, { 15, 1 }, { 30, 1 }, { 45, 0 }, { 60, 1 }, { 75, 1 } }));
    o.progressiveRotation = false;
    EXPECT_EQ(
        Angles(Box, 15, o, 90), (V { { 0, 0 }, { 15, 0 }, { 30, 0 }, { 45, 0 }, { 60, 0 }, { 75, 0 } }));
    // A range the step does not divide still covers it.
    EXPECT_EQ(Angles(Box, 50, o, 120).size(), 3u);
}

TEST(OrientationAngles, PreRotationStartsAtThePrimeAngleAndBothAddsTheUnturnedSeriesFirst)
{
    const Contours tilted = FullNest::RotateContours(Box, 20, false);
    const double prime = FullNest::PrimeAngle(tilted);
    ASSERT_NEAR(prime, 70, 1e-3);
    FullNest::EngineOptions o;
    o.prime = true;
    auto a = Angles(tilted, 90, o, 180);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].first, prime);
    EXPECT_NEAR(a[1].first, prime + 90, 1e-9);
    o.both = true;
    a = Angles(tilted, 90, o, 180);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].first, 0);
    EXPECT_EQ(a[1].first, 90);
    EXPECT_EQ(a[2].first, prime);
    // A prime angle already listed (modulo the range) is not repeated.
    EXPECT_EQ(Angles(Box, 90, o, 180).size(), 2u);
    // No rotation, no pre-rotation.
    EXPECT_EQ(Angles(tilted, 0, o, 360), (std::vector<std::pair<double, int>> { { 0, 0 } }));
}

TEST(DetectSymmetry, FoldAndMirrorOfCommonOutlines)
{
    struct Row
    {
        const char* what;
        Contours contours;
        int fold;
        bool mirror;
    };
    const Path64 triangle = RegularPolygon(3, 100000);
    const Row rows[] = {
        { "square", { { Rect(0, 0, 100000, 100000), {} } }, 4, true },
        { "rectangle", { { Rect(0, 0, 200000, 100000), {} } }, 2, true },
        { "triangle", { { triangle, {} } }, 3, true },
        { "L", { { Scaled(testrings::LHexagon(), 10000), {} } }, 1, true }, // about its diagonal
        { "parallelogram", { { { { 0, 0 }, { 100000, 0 }, { 150000, 80000 }, { 50000, 80000 } }, {} } }, 2,
            false },
        { "100-gon", { { RegularPolygon(100, 500000), {} } }, 50, true },
        { "holed",
            { { Rect(0, 0, 100000, 100000), { testrings::Reversed(Rect(40000, 40000, 60000, 60000)) } } }, 1,
            false },
        { "two", { { Rect(0, 0, 10, 10), {} }, { Rect(20, 0, 30, 10), {} } }, 1, false },
        { "flat", { { { { 0, 0 }, { 100, 0 }, { 200, 0 } }, {} } }, 1, false },
        { "none", {}, 1, false },
    };
    for (const Row& r : rows) {
        const FullNest::Symmetry s = FullNest::DetectSymmetry(r.contours, 100);
        EXPECT_EQ(s.fold, r.fold) << r.what;
        EXPECT_EQ(s.mirror, r.mirror) << r.what;
    }
    // A turned square is still a square; the tolerance absorbs the rounding.
    const Contours turned = FullNest::RotateContours({ { Rect(0, 0, 100000, 100000), {} } }, 33, false);
    EXPECT_EQ(FullNest::DetectSymmetry(turned, 100).fold, 4);
    EXPECT_TRUE(FullNest::DetectSymmetry(turned, 100).mirror);
}

TEST(GeometryLevels, CumulativeListsWithEmptyLevelsFilledFromAbove)
{
    const auto withLevels = [](std::initializer_list<int> levels) {
        FullNest::Geometry g;
        for (const int level : levels) {
            FullNest::Orientation o;
            o.level = level;
            g.orientations.push_back(o);
        }
        g.BuildLevels();
        return g;
    };
    using L = std::vector<std::vector<int>>;
    const FullNest::Geometry g = withLevels({ 2, 1, 2, 3 });
    // Level 0 has no orientation: it takes level 1's list.
    EXPECT_EQ(g.levels, (L { { 1 }, { 1 }, { 0, 1, 2 }, { 0, 1, 2, 3 } }));
    EXPECT_EQ(g.levelOrientations(7), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(g.levelOrientations(2), (std::vector<int> { 0, 1, 2 }));
    EXPECT_TRUE(g.levelOrientations(-1).empty());
    EXPECT_EQ(withLevels({ 3, 3 }).levels, (L { { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 } }));

    FullNest::Geometry three;
    for (const int level : { 0, 1, 2 }) {
        FullNest::Orientation o;
        o.level = level;
        three.orientations.push_back(o);
    }
    three.BuildLevels();
    EXPECT_EQ(three.levelOrientations(7), three.levels[2]);

    FullNest::Geometry empty;
    empty.BuildLevels();
    EXPECT_TRUE(empty.levels.empty());
    EXPECT_TRUE(empty.levelOrientations(0).empty());
}
