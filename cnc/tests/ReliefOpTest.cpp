/*
 * Checks relief cutting, where the tool follows a surface given by a depth map. The sampling tests
 * take the parts singly: FillReliefGrid turns image values into a height grid, ReliefSampler rests
 * a tool stamp on it along a path, SimplifyHeights thins the samples and ReliefDescentFeed picks
 * the feed for a slope. The operation tests run GenerateReliefOp or a whole Build and judge the
 * toolpaths, the messages left in the operation and the cancel flag. The hook that makes bitmaps
 * from models is a static of CutBuilder, so a test that sets it must clear it again.
 */
#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_Relief.h"
#include "cnc/Cut_Roughing.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/builder/ReliefSampling.h"
#include "shapes/model/ModelShape.h"

#include "CutBuildTestSupport.h"
#include "GeneratorTestPaths.h"
#include "PocketTestSupport.h"
#include "ReliefTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr float CutFeed = 20.0f;
constexpr float PlungeFeed = 4.0f;
constexpr float RampFeed = 8.0f;

// Depth runs from 0 to 6, so the highest image value lies at z = 0 and the value 0 at z = -6.
// Method 0 clears with offset rings, method 1 with raster rows.
std::unique_ptr<Cut_Relief> MakeReliefOp(
    int method, float stepOver, int toolKind = ToolKind_BallMill, float diameter = 3.0f)
{
    auto op = std::make_unique<Cut_Relief>();
    op->ToolDef = ReliefTool(toolKind, diameter);
    op->pocketMethod = method;
    op->stepOver = stepOver;
    op->rasterAngle = 0.0f;
    op->startDepth = 0.0f;
    op->finalDepth = 6.0f;
    op->passDepth = 1.0f;
    op->cutDirection = 0;
    op->rampAngle = 22.5f;
    op->feedRate = CutFeed;
    op->plungeRate = PlungeFeed;
    op->rampRate = RampFeed;
    op->spindleSpeed = 15000.0f;
    return op;
}

// A vertex may leave x or y marked as NotGiven; reading that mark as a coordinate would spoil a
// distance or bounds check.
bool HasXY(const ToolpathVert& v)
{
    return v.x != Toolpath::NotGiven && v.y != Toolpath::NotGiven;
}

} // namespace

TEST(ReliefSamplingTest, SampleCountsAndPrimitiveJobs)
{
    // The quotient length / cell is cut to a whole number, but to no less than 1: 0.2 / 0.125 =
    // 1.6 gives 1 and 10.1 / 0.125 = 80.8 gives 80. A cell of 0 also gives 1 instead of a division
    // by zero.
    const struct
    {
        float length, cell;
        int steps;
    } cases[] = { { 0.0f, 0.125f, 1 }, { 0.2f, 0.125f, 1 }, { 0.25f, 0.125f, 2 }, { 10.0f, 0.125f, 80 },
        { 10.1f, 0.125f, 80 }, { 1.0f, 0.0f, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(ReliefStepCount(c.length, c.cell), c.steps) << c.length << " " << c.cell;

    std::unique_ptr<PathShape> path(MakePolyline({ { 0, 0 }, { 10, 0 }, { 10, 0.1f } }, false));
    int total = 0;
    // A count of n steps needs n + 1 samples. The first side holds samples 0 to 80 and the second
    // 81 and 82, so their shared corner is sampled twice and the total is 83.
    const QList<PrimJob> jobs = ReliefPrimJobs(*path, 0.125f, total);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0].count, 80);
    EXPECT_EQ(jobs[0].first, 0);
    // A primitive shorter than two cells still gets both ends.
    EXPECT_EQ(jobs[1].count, 1);
    EXPECT_EQ(jobs[1].first, 81);
    EXPECT_EQ(total, 83);
}

TEST(ReliefSamplingTest, SimplifyKeepsOnlyWhatLeavesTheChord)
{
    std::vector<float> flat(41, -2.0f);
    std::vector<char> keep(flat.size(), 0);
    // The caller marks the two ends; SimplifyHeights marks what else has to stay between them.
    keep.front() = keep.back() = 1;
    SimplifyHeights(flat.data(), 0, 40, keep);
    EXPECT_EQ(std::count(keep.begin(), keep.end(), 1), 2);

    // A straight slope is a chord too; a bump within the tolerance is dropped.
    std::vector<float> slope(41);
    for (int i = 0; i <= 40; ++i)
        slope[size_t(i)] = -0.1f * float(i) + (i == 17 ? 0.012f : 0.0f);
    keep.assign(slope.size(), 0);
    keep.front() = keep.back() = 1;
    SimplifyHeights(slope.data(), 0, 40, keep);
    EXPECT_EQ(std::count(keep.begin(), keep.end(), 1), 2);

    // A V: its bottom is kept, and a second dent on one side as well.
    std::vector<float> v(21);
    for (int i = 0; i <= 20; ++i)
        v[size_t(i)] = -float(10 - std::abs(i - 10)) * 0.1f;
    // Against the chord between the ends, flat at 0, sample 10 is off by 1. On the chord from 0 to
    // 10, sample 4 would be at -0.4 but lies at -0.45, further off than the tolerance allows.
    v[4] -= 0.05f;
    keep.assign(v.size(), 0);
    keep.front() = keep.back() = 1;
    SimplifyHeights(v.data(), 0, 20, keep);
    EXPECT_TRUE(keep[10]);
    EXPECT_TRUE(keep[4]);
    for (int i = 0; i <= 20; ++i) {
        if (keep[size_t(i)]) continue;
        // Every dropped sample lies within the tolerance of the polyline of the kept ones.
        int a = i, b = i;
        // Both searches stop at the ends at the latest, since those are kept. Sample i itself is
        // not kept, so b - a is at least 2 and the division below is never by zero.
        while (!keep[size_t(a)])
            --a;
        while (!keep[size_t(b)])
            ++b;
        const float chord = v[size_t(a)] + (v[size_t(b)] - v[size_t(a)]) * float(i - a) / float(b - a);
        EXPECT_LE(std::fabs(v[size_t(i)] - chord), ReliefSimplifyTolerance + 1e-6f) << i;
    }
}

TEST(ReliefSamplingTest, DescentFeeds)
{
    const float alpha = 22.5f * 0.017453292f;
    // A positive dz goes down. At 45 degrees the feed is (45 - 22.5) / (180 - 22.5) = 0.142857 of
    // the way from the ramp feed 8 to the plunge feed 4, about 7.43. Straight down is a case of
    // its own with the full plunge feed: the same formula at 90 degrees would give 6.29.
    const struct
    {
        float dz, d, feed;
    } cases[] = {
        { -1.0f, 1.0f, CutFeed }, // climbing
        { 0.0f, 1.0f, CutFeed }, // level
        { 0.0f, 0.0f, CutFeed }, // no move at all
        { 1.0f, 0.0f, PlungeFeed }, // straight down
        { 0.1f, 1.0f, CutFeed }, // flatter than the ramp angle
        { 1.0f, 1.0f, RampFeed + (PlungeFeed - RampFeed) * (45.0f - 22.5f) / (180.0f - 22.5f) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ReliefDescentFeed(c.dz, c.d, alpha, CutFeed, PlungeFeed, RampFeed), c.feed, 1e-4f)
            << c.dz << " " << c.d;
    EXPECT_NEAR(
        (ReliefDescentFeed(1, 1, alpha, CutFeed, PlungeFeed, RampFeed) - RampFeed) / (PlungeFeed - RampFeed),
        0.142857f, 1e-4f);
}

TEST(ReliefSamplingTest, GridFillReadsEveryLayout)
{
    // A 4 x 2 pixel image over 8 x 4 mm centred at (10, 10): one pixel per 2 mm.
    const Matrix2 world(Point2(10, 10));
    const Rect2 bounds = Rect2::FromCoords(6, 8, 14, 12);
    // At 0.5 cells per mm the grid has 8 * 0.5 + 1 = 5 columns and 4 * 0.5 + 1 = 3 rows, 2 mm
    // apart. Column 3 is at x = 12, which is pixel (12 - 6) / 2 = 3; column 4 at x = 14 would be
    // pixel 4 and is held at 3.
    auto fill = [&](const QImage& image, bool is16, quint16 expectAt00, quint16 expectAt30) {
        DepthBuffer grid;
        ASSERT_TRUE(grid.Init(Point3(bounds.x, bounds.y, -5), Point3(bounds.width, bounds.height, 5), 0.5f));
        ASSERT_EQ(grid.Columns(), 5);
        ASSERT_EQ(grid.Rows(), 3);
        ASSERT_TRUE(FillReliefGrid(grid, image, is16, world.Inverted(), 4, 2, bounds));
        EXPECT_EQ(grid.HeightAt(0, 0), expectAt00) << image.format();
        // Cell corners map to pixels by truncation; the far edge clamps to the last pixel.
        EXPECT_EQ(grid.HeightAt(3, 0), expectAt30) << image.format();
        EXPECT_EQ(grid.HeightAt(4, 2), grid.HeightAt(3, 1)) << image.format();
    };
    QImage grey8(4, 2, QImage::Format_Grayscale8);
    grey8.fill(0);
    grey8.scanLine(0)[0] = 128;
    grey8.scanLine(0)[3] = 255;
    // An 8-bit value is multiplied by 257 to fill 16 bits, so that 255 becomes exactly 65535.
    fill(grey8, false, 128 * 257, 65535);

    QImage grey16(4, 2, QImage::Format_Grayscale16);
    grey16.fill(0);
    reinterpret_cast<quint16*>(grey16.scanLine(0))[0] = 1234;
    reinterpret_cast<quint16*>(grey16.scanLine(0))[3] = 65535;
    fill(grey16, true, 1234, 65535);

    // Four channels: the first channel times alpha; transparent is the final depth.
    QImage argb(4, 2, QImage::Format_ARGB32);
    // White but fully transparent: if alpha were ignored, these pixels would be the highest ones
    // and not the deepest.
    argb.fill(qRgba(255, 255, 255, 0));
    argb.setPixel(0, 0, qRgba(200, 200, 200, 255));
    argb.setPixel(3, 0, qRgba(255, 255, 255, 51));
    // 255 * 51 * 257 / 255 = 13107, a fifth of the full height, as 51 is a fifth of 255.
    fill(argb, false, 200 * 257, quint16(255u * 51u * 257u / 255u));

    QImage rgba64(4, 2, QImage::Format_RGBA64);
    rgba64.fill(QColor::fromRgba64(65535, 65535, 65535, 0));
    reinterpret_cast<QRgba64*>(rgba64.scanLine(0))[0] = QRgba64::fromRgba64(40000, 40000, 40000, 65535);
    reinterpret_cast<QRgba64*>(rgba64.scanLine(0))[3] = QRgba64::fromRgba64(65535, 65535, 65535, 0);
    fill(rgba64, true, 40000, 0);

    // Three channels are read through grey.
    QImage rgb(4, 2, QImage::Format_RGB888);
    rgb.fill(QColor(0, 0, 0));
    rgb.setPixelColor(0, 0, QColor(100, 100, 100));
    rgb.setPixelColor(3, 0, QColor(255, 255, 255));
    fill(rgb, false, 100 * 257, 65535);

    DepthBuffer grid;
    // A null image makes the call return false, which tells the caller that the grid holds no
    // surface.
    EXPECT_FALSE(FillReliefGrid(grid, QImage(), false, Matrix2(), 1, 1, bounds));
}

TEST(ReliefSamplingTest, ThreadsAgreeAndCancelStopsAtTheNextSample)
{
    QImage image = HemisphereImage(200, 5.0f, 15.0f);
    std::unique_ptr<BitmapShape> map(MakeDepthMap(image, Point2(20, 20)));
    std::unique_ptr<DepthBuffer> grid = ReferenceGrid(*map, 6.0f);
    cncToolDef ball = ReliefTool(ToolKind_BallMill, 3.0f);
    const DepthBuffer* stamp = ball.toolMap()->Stamp(7.0f);
    ASSERT_NE(stamp, nullptr);
    const float cell = 1.0f / grid->Resolution();

    std::unique_ptr<PathShape> path(MakePolyline({ { 0, 0 }, { 40, 40 }, { 0, 40 }, { 40, 0 } }, false));
    std::vector<float> one, four;
    // The results are compared for exact equality: how a path is shared out among threads may not
    // change a height.
    ASSERT_TRUE(ReliefSampler(*grid, *stamp, cell, 1).Sample(*path, one));
    ASSERT_TRUE(ReliefSampler(*grid, *stamp, cell, 4).Sample(*path, four));
    ASSERT_EQ(one.size(), four.size());
    for (size_t i = 0; i < one.size(); ++i)
        ASSERT_EQ(one[i], four[i]) << i;
    // The dome's top: the ball's tip sits on it.
    ReliefSampler sampler(*grid, *stamp, cell, 1);
    EXPECT_NEAR(sampler.HeightAt(20, 20), 0.0f, 0.01f);
    // This place is 25.5 mm from the dome's centre, beyond the dome's 15 and the ball's 1.5
    // together, so the tool stands on the floor.
    EXPECT_NEAR(sampler.HeightAt(2, 2), -6.0f, 0.01f);

    // A long path, cancelled at the first poll: the workers stop early.
    QList<Point2> zigzag;
    for (int i = 0; i < 400; ++i)
        zigzag.append(Point2(i % 2 ? 40.0f : 0.0f, 0.1f * float(i)));
    std::unique_ptr<PathShape> longPath(MakePolyline(zigzag, false));
    std::vector<float> cut;
    int polls = 0;
    // The callback asks to stop at once. Sample then returns false, does not ask again and leaves
    // NaN where no height was taken, so after a false return the vector is not a complete set of
    // heights.
    EXPECT_FALSE(ReliefSampler(*grid, *stamp, cell, 2)
                     .Sample(
                         *longPath, cut, [&](int, int) { return ++polls > 0; }, 0));
    EXPECT_EQ(polls, 1);
    const auto missing = std::count_if(cut.begin(), cut.end(), [](float v) { return std::isnan(v); });
    EXPECT_GT(missing, 0);
}

class ReliefOpTest : public ::testing::Test
{
protected:
    CutBuilder builder;
    // The operations are given plain pointers to these shapes, so the fixture keeps them until it
    // is destroyed and frees them there.
    QList<Shape*> owned;

    ~ReliefOpTest() override { qDeleteAll(owned); }

    BitmapShape* Map(const QImage& image, const Point2& centre = Point2(20, 20))
    {
        BitmapShape* map = MakeDepthMap(image, centre);
        owned.append(map);
        return map;
    }
    Shape* Own(Shape* s)
    {
        owned.append(s);
        return s;
    }
};

TEST_F(ReliefOpTest, FlatImageGivesStraightMovesWithOnlyPrimitiveEnds)
{
    for (int method : { 0, 1 }) {
        SCOPED_TRACE(method);
        BitmapShape* map = Map(DepthImage(100, 5.0f, [](float, float) { return 128; }));
        auto op = MakeReliefOp(method, 1.0f);
        auto info = MakeReliefInfo(op.get(), { map });
        builder.currentPoint = Point2();
        builder.GenerateReliefOp(info);
        EXPECT_TRUE(op->messages.warnings.isEmpty()) << op->messages.warnings.join("; ").toStdString();
        // The generator has replaced the pass depth of 1 by the whole depth: a relief goes down to
        // its surface in one pass.
        EXPECT_FLOAT_EQ(op->passDepth, 6.0f);
        ASSERT_FALSE(info->toolpaths.isEmpty());
        // Grey 128 is 128 * 257 / 65535 = 0.502 of the range, so the level is -6 + 3.012 = -2.988.
        const float level = -6.0f + 128.0f * 257.0f / 65535.0f * 6.0f;
        int cutting = 0;
        for (const Toolpath& t : info->toolpaths) {
            QList<ToolpathVert> cut;
            for (const ToolpathVert& v : t.verts)
                if (HasXY(v) && v.feed == CutFeed) cut.append(v);
            for (const ToolpathVert& v : cut)
                EXPECT_NEAR(v.z, level, 1e-3f);
            cutting += int(cut.size());
            // No point between two others on one straight line.
            for (qsizetype i = 1; i + 1 < cut.size(); ++i) {
                const Point2 a(cut[i - 1].x, cut[i - 1].y), b(cut[i].x, cut[i].y),
                    c(cut[i + 1].x, cut[i + 1].y);
                // A cross product near zero means the three points lie on one line. The positive
                // dot product limits the check to points passed in one direction, because a
                // reversal on the line needs its turning point.
                const Point2 ab = b - a, bc = c - b;
                const float cross = ab.x * bc.y - ab.y * bc.x;
                const float dot = ab.x * bc.x + ab.y * bc.y;
                EXPECT_FALSE(std::fabs(cross) < 1e-4f && dot > 0.0f) << i;
            }
        }
        EXPECT_GT(cutting, 4);
    }
}

TEST_F(ReliefOpTest, HemisphereIsFollowedOnTheToolCompensatedSurface)
{
    BitmapShape* map = Map(HemisphereImage(200, 5.0f, 15.0f));
    std::unique_ptr<DepthBuffer> reference = ReferenceGrid(*map, 6.0f);
    for (int method : { 1, 0 }) {
        SCOPED_TRACE(method);
        auto op = MakeReliefOp(method, 0.5f);
        auto info = MakeReliefInfo(op.get(), { map });
        builder.GenerateReliefOp(info);
        ASSERT_FALSE(info->toolpaths.isEmpty());
        const DepthBuffer* stamp = op->ToolDef.toolMap()->Stamp(7.0f);
        // The expected heights come from a reference grid built apart from the operation, but with
        // the operation's own tool stamp. The cell of 0.2 matches an image of 5 pixels per mm.
        ReliefSampler surface(*reference, *stamp, 0.2f, 1);
        int below = 0, onSurface = 0, checked = 0;
        for (const Toolpath& t : info->toolpaths) {
            for (qsizetype i = 0; i < t.verts.size(); ++i) {
                const ToolpathVert& v = t.verts[i];
                if (!HasXY(v)) continue;
                const float h = surface.HeightAt(v.x, v.y);
                // Applies to rapids as well: a point below the surface would have the tool cut
                // into the finished part.
                EXPECT_GE(v.z, h - 1e-3f) << v.x << "," << v.y;
                // Only fed points below the stock top have to lie on the surface itself; approach
                // points may be above it.
                if (v.z < -1e-4f && v.feed != 0.0f) {
                    ++checked;
                    if (std::fabs(v.z - h) <= 1e-3f) ++onSurface;
                }
                // Between two cutting points the move stays within the tolerance of the surface.
                if (i > 0 && v.feed != 0.0f && HasXY(t.verts[i - 1])) {
                    const ToolpathVert& u = t.verts[i - 1];
                    // The end points can both be right while the line between them cuts through a
                    // crest, so the middle is sampled too. Only a line that dips more than 0.05
                    // below the surface counts; over a hollow it may pass higher.
                    const float mx = 0.5f * (u.x + v.x), my = 0.5f * (u.y + v.y), mz = 0.5f * (u.z + v.z);
                    if (mz - surface.HeightAt(mx, my) < -0.05f) ++below;
                }
            }
        }
        EXPECT_GT(checked, 100);
        EXPECT_EQ(onSurface, checked);
        EXPECT_EQ(below, 0);
        // The ball reaches the final depth beside the dome and the top on it.
        float lowest = 0.0f;
        for (const Toolpath& t : info->toolpaths)
            for (const ToolpathVert& v : t.verts)
                lowest = std::min(lowest, v.z);
        EXPECT_NEAR(lowest, -6.0f, 1e-3f);
    }
}

TEST_F(ReliefOpTest, RasterRetractsAndEndsAtTheSafeHeight)
{
    // Two circles, two regions of one connected raster each.
    BitmapShape* map = Map(HemisphereImage(100, 5.0f, 8.0f));
    // Both rings have a radius of 3 and their centres are 10 apart, which leaves 4 mm between them
    // that belongs to neither region.
    Shape* left = Own(MakeRing(15, 20, 3, 48));
    Shape* right = Own(MakeRing(25, 20, 3, 48));
    auto op = MakeReliefOp(1, 1.0f);
    auto info = MakeReliefInfo(op.get(), { map, left, right });
    builder.GenerateReliefOp(info);
    ASSERT_EQ(info->toolpaths.size(), 2);
    for (qsizetype i = 0; i < info->toolpaths.size(); ++i) {
        const Toolpath& t = info->toolpaths[i];
        EXPECT_EQ(t.verts.first().feed, 0.0f);
        // The first path starts and the last one ends at the safe height of 20; between the
        // regions the tool lifts only to 5.
        EXPECT_FLOAT_EQ(t.verts.first().z, i == 0 ? 20.0f : 5.0f);
        EXPECT_FLOAT_EQ(t.verts.last().z, i + 1 == info->toolpaths.size() ? 20.0f : 5.0f);
        EXPECT_EQ(t.verts.last().feed, 0.0f);
    }
}

TEST_F(ReliefOpTest, BoundariesLimitTheAreaOrAreReported)
{
    const QImage image = HemisphereImage(100, 5.0f, 8.0f);
    // A circle inside the image: only it is machined.
    {
        BitmapShape* map = Map(image);
        PathShape* circle = MakeRing(20, 20, 5, 48);
        Own(circle);
        // An open shape encloses no area: it is reported, and the circle goes on limiting the cut.
        PathShape* line = MakePolyline({ { 16, 16 }, { 18, 18 } }, false);
        Own(line);
        auto op = MakeReliefOp(1, 1.0f);
        auto info = MakeReliefInfo(op.get(), { map, circle, line });
        builder.GenerateReliefOp(info);
        EXPECT_TRUE(op->messages.warnings.contains("contains one or more open shapes"));
        EXPECT_TRUE(op->messages.troubleshoot);
        ASSERT_FALSE(info->toolpaths.isEmpty());
        for (const Toolpath& t : info->toolpaths)
            for (const ToolpathVert& v : t.verts)
                if (HasXY(v)) {
                    // The points are tool centres and may go out as far as the ring itself, with
                    // 0.01 for rounding.
                    EXPECT_LE(std::hypot(v.x - 20.0f, v.y - 20.0f), 5.01f);
                }
    }
    // Entirely outside: a warning and nothing else.
    {
        BitmapShape* map = Map(image);
        Shape* square = Own(MakeRectangle(100, 100, 110, 110));
        auto op = MakeReliefOp(1, 1.0f);
        auto info = MakeReliefInfo(op.get(), { map, square });
        builder.GenerateReliefOp(info);
        EXPECT_EQ(op->messages.warnings,
            QStringList { "has a user-supplied boundary that doesn't overlap the depth map image" });
        EXPECT_TRUE(info->toolpaths.isEmpty());
    }
    // Without a bitmap, or with two.
    {
        Shape* square = Own(MakeRectangle(0, 0, 10, 10));
        auto op = MakeReliefOp(1, 1.0f);
        auto info = MakeReliefInfo(op.get(), { square });
        builder.GenerateReliefOp(info);
        EXPECT_EQ(op->messages.warnings, QStringList { "has no bitmap shape" });
        EXPECT_TRUE(info->toolpaths.isEmpty());

        auto op2 = MakeReliefOp(1, 1.0f);
        auto info2 = MakeReliefInfo(op2.get(), { Map(image), Map(image) });
        builder.GenerateReliefOp(info2);
        EXPECT_EQ(op2->messages.warnings,
            QStringList { "has more than one bitmap applied. This is not supported." });
        // A message alone does not set this flag: the open shape above did, the second bitmap does
        // not.
        EXPECT_FALSE(op2->messages.troubleshoot);
    }
}

TEST_F(ReliefOpTest, CloseOffsetGroupsAreLinkedWithoutRetract)
{
    // Rings of a 20 mm image at 1 mm stepover: the rings chain or link down,
    // and every link stays on the surface.
    BitmapShape* map = Map(DepthImage(100, 5.0f, [](float, float) { return 200; }));
    auto op = MakeReliefOp(0, 1.0f, ToolKind_EndMill, 3.0f);
    auto info = MakeReliefInfo(op.get(), { map });
    builder.GenerateReliefOp(info);
    ASSERT_EQ(info->toolpaths.size(), 1);
    // The surface is 200 * 257 / 65535 * 6 = 4.706 above the floor, at z = -1.294.
    const float level = -6.0f + 200.0f * 257.0f / 65535.0f * 6.0f;
    int retracts = 0;
    for (const ToolpathVert& v : info->toolpaths.first().verts)
        if (v.z > 0.0f) ++retracts;
    // In at the safe height, down through the lift, out at the safe height.
    EXPECT_LE(retracts, 3);
    for (const ToolpathVert& v : info->toolpaths.first().verts)
        if (v.feed == CutFeed) {
            EXPECT_NEAR(v.z, level, 1e-3f);
        }
}

TEST_F(ReliefOpTest, CancelWritesNothingMore)
{
    BitmapShape* map = Map(HemisphereImage(200, 5.0f, 15.0f));
    FakeReporter reporter;
    reporter.cancelAtPoll = 1;
    // The builder belongs to the fixture and outlives this local reporter, so the pointer is
    // cleared before the test ends.
    builder.progress = &reporter;
    auto op = MakeReliefOp(1, 0.3f);
    auto info = MakeReliefInfo(op.get(), { map });
    builder.GenerateReliefOp(info);
    EXPECT_TRUE(builder.cancelled);
    // A cancelled relief leaves no partial path behind.
    EXPECT_TRUE(info->toolpaths.isEmpty());
    builder.progress = nullptr;
}

TEST_F(ReliefOpTest, ModelsComeThroughTheirDepthMapBitmap)
{
    ModelShape model;
    // A lambda without captures can use the image only if it has static storage.
    static QImage image;
    image = DepthImage(40, 5.0f, [](float, float) { return 100; });
    CutBuilder::makeDepthMapBitmap
        = [](ModelShape*, Layer*) -> BitmapShape* { return MakeDepthMap(image, Point2()); };
    model.SetTransform(Matrix2(Point2(30, 10)));
    auto op = MakeReliefOp(1, 1.0f);
    auto info = MakeReliefInfo(op.get(), { &model });
    BitmapShape* found = builder.FindDepthMap(info);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(info->tempShapes.size(), 1);
    // At 5 pixels per mm, 40 pixels make a map 8 mm wide. The hook centres it on the origin and
    // the model's transform carries it to x = 30, so its left edge is at 30 - 4 = 26.
    EXPECT_NEAR(found->GetBounds().x, 26.0f, 1e-3f);
    builder.GenerateReliefOp(info);
    EXPECT_FALSE(info->toolpaths.isEmpty());

    // Without the hook a model is no depth map.
    CutBuilder::makeDepthMapBitmap = nullptr;
    auto op2 = MakeReliefOp(1, 1.0f);
    auto info2 = MakeReliefInfo(op2.get(), { &model });
    EXPECT_EQ(builder.FindDepthMap(info2), nullptr);
    // The search itself adds the warning; no generator has run for this operation.
    EXPECT_EQ(op2->messages.warnings, QStringList { "has no bitmap shape" });
}

class ReliefBuildTest : public CutBuildTest
{
};

TEST_F(ReliefBuildTest, BuildRunsReliefAndRoughingAndMachinesModelsThroughTheHook)
{
    static QImage image;
    image = HemisphereImage(60, 5.0f, 5.0f);
    BitmapShape* map = Own(MakeDepthMap(image, Point2(20, 20)));
    auto* relief = AddOp<Cut_Relief>({ map });
    relief->ToolDef = ReliefTool(ToolKind_BallMill, 2.0f);
    relief->stepOver = 0.5f;
    relief->feedRate = CutFeed;
    relief->plungeRate = PlungeFeed;
    relief->rampRate = RampFeed;
    auto* roughing = AddOp<Cut_Roughing>({ map });
    roughing->ToolDef = ReliefTool(ToolKind_EndMill, 2.0f);
    roughing->stepOver = 0.8f;
    roughing->cutEntryType = 0;
    roughing->feedRate = CutFeed;
    roughing->plungeRate = PlungeFeed;

    ModelShape* model = Own(new ModelShape);
    model->SetTransform(Matrix2(Point2(50, 20)));
    CutBuilder::makeDepthMapBitmap
        = [](ModelShape*, Layer*) -> BitmapShape* { return MakeDepthMap(image, Point2()); };
    auto* fromModel = AddOp<Cut_Relief>({ model });
    fromModel->ToolDef = ReliefTool(ToolKind_BallMill, 2.0f);
    fromModel->stepOver = 1.0f;
    fromModel->feedRate = CutFeed;
    fromModel->plungeRate = PlungeFeed;
    fromModel->rampRate = RampFeed;

    Build();
    // Cleared right after Build and ahead of the first ASSERT, which could leave the test early
    // and let the hook reach later tests.
    CutBuilder::makeDepthMapBitmap = nullptr;
    // The results follow the order in which the operations were added, which is why index 2 below
    // is the relief of the model.
    ASSERT_EQ(builder.results.size(), 3);
    for (const auto& info : builder.results) {
        EXPECT_GT(info->toolpaths.size(), 1) << info->operation->TypeKey().toStdString();
        EXPECT_TRUE(info->operation->messages.warnings.isEmpty())
            << info->operation->messages.warnings.join("; ").toStdString();
    }
    // The model's relief lies over the model, 50 mm across.
    for (const Toolpath& t : builder.results[2]->toolpaths)
        for (const ToolpathVert& v : t.verts)
            if (HasXY(v)) {
                // The image is 60 pixels at 5 per mm, 12 mm wide, so the tool centre stays within
                // 6 of the model's x = 50.
                EXPECT_NEAR(v.x, 50.0f, 6.01f);
            }
}

TEST_F(ReliefOpTest, AGridOrStampThatCannotBeMadeFailsTheOperation)
{
    // No depth range gives the grid no height scale; a tool of no length no stamp.
    for (int c = 0; c < 2; ++c) {
        auto op = MakeReliefOp(1, 1.0f);
        if (c == 0)
            op->finalDepth = op->startDepth;
        else
            op->ToolDef.length = 0.0f;
        auto info = MakeReliefInfo(op.get(), { Map(HemisphereImage(60, 5.0f, 4.0f)) });
        builder.GenerateReliefOp(info);
        // Both failures give the same message, as an error and not a warning, and no path is
        // written.
        EXPECT_EQ(op->messages.errors, QStringList { "could not make the height grid of its depth map" })
            << c;
        EXPECT_TRUE(info->toolpaths.isEmpty()) << c;
    }
}
