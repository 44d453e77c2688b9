// Pack Wise's strip nester: which shapes become items and with what outline,
// budgets, and layouts turned back into one transform per shape.

#include "nesting/StripNester.h"

#include "NestingTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace testshapes;

namespace {

struct Shapes
{
    Shape* Add(std::unique_ptr<Shape> s)
    {
        owned.push_back(std::move(s));
        list.append(owned.back().get());
        return list.back();
    }
    std::vector<std::unique_ptr<Shape>> owned;
    QList<Shape*> list;
};

struct Extent
{
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    float Width() const { return maxX - minX; }
    float Height() const { return maxY - minY; }
};

Extent ExtentOf(const std::vector<Point2>& points)
{
    Extent e;
    for (const Point2& p : points) {
        e.minX = std::min(e.minX, p.x), e.maxX = std::max(e.maxX, p.x);
        e.minY = std::min(e.minY, p.y), e.maxY = std::max(e.maxY, p.y);
    }
    return e;
}

float Distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

class StripNesterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefs.DockPadding = 0;
        prefs.DockQuickNestLockRotation = false;
    }
    PreferencesScope scope;
    Preferences& prefs = scope.preferences;
};

} // namespace

TEST_F(StripNesterTest, NothingToNestFailsTheRun)
{
    struct Case
    {
        const char* what;
        std::function<void(Shapes&)> make;
    } cases[] = {
        { "no path shape", [](Shapes& s) { s.Add(Circle(0, 0, 5)); } },
        { "every part too tall",
            [](Shapes& s) {
                s.Add(Rect(0, 0, 80, 80));
                s.Add(Rect(0, 0, 60, 90));
            } },
        { "nothing at all", [](Shapes&) {} },
    };
    for (const Case& c : cases) {
        Shapes shapes;
        c.make(shapes);
        StripNester nester(prefs, 50, shapes.list, 90);
        EXPECT_EQ(nester.ItemCount(), 0) << c.what;
        const StripNestResult r = nester.Run({}, 2);
        EXPECT_EQ(r.status, StripNestFailed) << c.what;
        EXPECT_EQ(r.message, QStringLiteral("No valid shapes to nest")) << c.what;
        EXPECT_TRUE(r.transforms.isEmpty()) << c.what;
    }
}

TEST_F(StripNesterTest, RotationSteps)
{
    struct Case
    {
        float step;
        bool locked;
        std::vector<float> rotations;
    } cases[] = {
        { 90, false, { 0, 90, 180, 270 } },
        { 0, false, {} },
        { -5, false, {} },
        { 400, false, {} },
        { 0, true, { 0 } },
        { 45, true, { 0 } },
    };
    for (const Case& c : cases) {
        prefs.DockQuickNestLockRotation = c.locked;
        Shapes shapes;
        shapes.Add(Rect(0, 0, 10, 10));
        StripNester nester(prefs, 50, shapes.list, c.step);
        EXPECT_EQ(nester.Rotations(), c.rotations) << c.step;
        EXPECT_EQ(nester.ItemCount(), c.rotations.empty() ? 0 : 1) << c.step;
        EXPECT_EQ(nester.Skipped().contains(0), c.rotations.empty()) << c.step;
    }
    prefs.DockQuickNestLockRotation = false;
    Shapes shapes;
    shapes.Add(Rect(0, 0, 10, 10));
    EXPECT_EQ(StripNester(prefs, 50, shapes.list, 7).Rotations().size(), 51u);
}

TEST_F(StripNesterTest, OutlinesOfTheParts)
{
    struct Case
    {
        const char* what;
        float padding;
        std::function<std::unique_ptr<Shape>()> make;
        std::size_t points; // 0: more than four
        float width, height; // of the outline's extent, for unturned outlines
    } cases[] = {
        { "a square as it is", 0, [] { return Rect(0, 0, 10, 10); }, 4, 10, 10 },
        { "a square padded by half the padding", 2, [] { return Rect(0, 0, 10, 10); }, 0, 12, 12 },
        { "an open path grown by 0.5", 0,
            [] {
                return Polyline({ { 0, 0 }, { 10, 0 }, { 10, 6 } }, false);
            },
            0, 11, 7 },
        { "a sliver widened to 0.5", 0, [] { return Rect(0, 0, 0.2f, 10); }, 4, 0.5f, 10 },
        // A narrow mouth into a wide room: the offset closes the mouth and
        // leaves the room as a hole, so the rectangle serves instead.
        { "a C whose opening the padding closes", 2,
            [] {
                return Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 5.5f }, { 2, 5.5f },
                                    { 2, 8 }, { 8, 8 }, { 8, 2 }, { 2, 2 }, { 2, 4.5f }, { 0, 4.5f } },
                    true);
            },
            4, 12, 12 },
    };
    for (const Case& c : cases) {
        prefs.DockPadding = c.padding;
        Shapes shapes;
        shapes.Add(c.make());
        StripNester nester(prefs, 50, shapes.list, 90);
        ASSERT_EQ(nester.ItemCount(), 1) << c.what;
        const std::vector<Point2>& outline = nester.Outlines()[0];
        if (c.points)
            EXPECT_EQ(outline.size(), c.points) << c.what;
        else
            EXPECT_GT(outline.size(), 4u) << c.what;
        const Extent e = ExtentOf(outline);
        EXPECT_NEAR(e.Width(), c.width, 0.02f) << c.what;
        EXPECT_NEAR(e.Height(), c.height, 0.02f) << c.what;
        const StripNestItem& item = nester.Items()[0];
        EXPECT_EQ(item.id, 0u);
        EXPECT_EQ(item.demand, 1u);
        EXPECT_EQ(item.point_count, outline.size());
        EXPECT_EQ(item.points, &outline[0].x);
    }
}

TEST_F(StripNesterTest, TwoSegmentLoopBecomesItsOrientedRectangle)
{
    Shapes shapes;
    shapes.Add(Polyline({ { 0, 0 }, { 10, 5 } }, true));
    shapes.Add(Polyline({ { 0, 0 }, { 0.1f, 0.1f } }, true)); // a speck: skipped
    StripNester nester(prefs, 50, shapes.list, 90);
    ASSERT_EQ(nester.ItemCount(), 1);
    EXPECT_EQ(nester.Skipped(), QSet<int> { 1 });
    const std::vector<Point2>& r = nester.Outlines()[0];
    ASSERT_EQ(r.size(), 4u);
    // Along the line, as long as it, and 0.5 across.
    EXPECT_NEAR(std::max(Distance(r[0], r[1]), Distance(r[1], r[2])), std::hypot(10.0f, 5.0f), 0.01f);
    EXPECT_NEAR(std::min(Distance(r[0], r[1]), Distance(r[1], r[2])), 0.5f, 0.01f);
    EXPECT_NEAR(Distance(r[0], r[2]), Distance(r[1], r[3]), 0.01f);
}

TEST_F(StripNesterTest, APartThatFitsOnlyTurnedKeepsEveryTurn)
{
    Shapes shapes;
    shapes.Add(Rect(0, 0, 10, 80)); // fits a strip 50 high turned by 90 or 270
    shapes.Add(Rect(0, 0, 70, 60)); // fits at no turn
    shapes.Add(Circle(0, 0, 3)); // not a path: neither item nor skipped
    StripNester nester(prefs, 50, shapes.list, 90);
    ASSERT_EQ(nester.ItemCount(), 1);
    EXPECT_EQ(nester.ItemShapes(), std::vector<std::int64_t> { 0 });
    EXPECT_EQ(nester.Skipped(), QSet<int> { 1 });
    const StripNestItem& item = nester.Items()[0];
    ASSERT_EQ(item.rotation_count, 4u);
    EXPECT_EQ(
        std::vector<float>(item.rotations, item.rotations + 4), (std::vector<float> { 0, 90, 180, 270 }));
}

TEST_F(StripNesterTest, BudgetSplit)
{
    const std::pair<int, int> expected[] = { { 12, 3 }, { 36, 9 }, { 72, 18 }, { 192, 48 } };
    const int seconds[] = { 15, 45, 90, 240 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(StripNester::SplitSeconds(seconds[i]), expected[i]) << seconds[i];
}

TEST_F(StripNesterTest, LayoutsBecomeOneTransformPerShape)
{
    Shapes shapes;
    shapes.Add(Rect(0, 0, 10, 10));
    shapes.Add(Circle(0, 0, 3)); // no item
    shapes.Add(Rect(0, 0, 20, 5));
    StripNester nester(prefs, 50, shapes.list, 90);
    ASSERT_EQ(nester.ItemCount(), 2);
    StripNestPlacement placements[] = {
        { 1, 90.0f, 10.0f, 0.0f }, { 7, 0.0f, 1.0f, 1.0f }, // no such item
        { 0, 0.0f, 3.0f, 4.0f },
        { (std::uint64_t(1) << 32) | 9, 0.0f, 1.0f, 1.0f }, // low bits name no item either
    };
    const StripNestSolution solution { 30.0f, 0.25f, 0, placements, 4 };
    const StripNestResult r = nester.Convert(solution);
    EXPECT_EQ(r.status, StripNestDone);
    EXPECT_EQ(r.stripWidth, 30.0f);
    EXPECT_EQ(r.density, 0.25f);
    ASSERT_EQ(r.transforms.size(), 3);
    EXPECT_TRUE(r.transforms[0].placed);
    EXPECT_FALSE(r.transforms[1].placed);
    EXPECT_TRUE(r.transforms[2].placed);
    // A counter-clockwise quarter turn, then the move.
    const Point2 turned = r.transforms[2].transform.Map(Point2(1, 0));
    EXPECT_NEAR(turned.x, 10.0f, 1e-5f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-5f);
    const Point2 moved = r.transforms[0].transform.Map(Point2(1, 1));
    EXPECT_NEAR(moved.x, 4.0f, 1e-5f);
    EXPECT_NEAR(moved.y, 5.0f, 1e-5f);
}

TEST_F(StripNesterTest, ARunPlacesEveryPartWithinTheStrip)
{
    prefs.DockPadding = 1;
    Shapes shapes;
    for (int i = 0; i < 4; ++i)
        shapes.Add(Rect(100.0f * i, 0, 100.0f * i + 20, 12));
    shapes.Add(Polyline({ { 0, 0 }, { 30, 0 }, { 0, 25 } }, true));
    StripNester nester(prefs, 30, shapes.list, 90);
    ASSERT_EQ(nester.ItemCount(), 5);
    std::vector<int> phases;
    const StripNestResult r = nester.Run(
        [&](const StripNestResult& step, int phase) {
            phases.push_back(phase);
            EXPECT_EQ(step.transforms.size(), 5);
        },
        2);
    ASSERT_EQ(r.status, StripNestDone) << r.message.toStdString();
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), StripNestFinal);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(r.transforms[i].placed) << i;
        PathShape* path = shapes.list[i]->GetPath();
        for (const Vert& v : path->verts()) {
            const Point2 p = r.transforms[i].transform.Map(v.pos);
            // Half the padding of clearance around each part stays inside.
            EXPECT_GE(p.y, 0.5f - 1e-3f) << i;
            EXPECT_LE(p.y, 29.5f + 1e-3f) << i;
            EXPECT_GE(p.x, 0.5f - 1e-3f) << i;
            EXPECT_LE(p.x, r.stripWidth - 0.5f + 1e-3f) << i;
        }
    }
}

// A part is measured in its shape's own frame, from its own corner: a panel
// drawn at the origin and moved far away is as high in the outline handed
// over as it was drawn, whatever the floats where it lies would make of it.
// A layout's quarter turn moves it by exact quarters: a cosine of 90
// degrees rounded to float would leave it a hair turned, a tenth of a
// micrometre off at the far end of a sheet.
TEST_F(StripNesterTest, PartsAreMeasuredInTheirOwnFrameAndTurnedByExactQuarters)
{
    const float inches48 = 1219.2f;
    Shapes shapes;
    std::unique_ptr<PathShape> panel = Rect(0, 0, 79.375f, inches48);
    panel->SetTransform(Matrix2(Point2(3000.3f, 5000.7f)));
    shapes.Add(std::move(panel));
    StripNester nester(prefs, inches48, shapes.list, 90);
    ASSERT_EQ(nester.ItemCount(), 1);
    const Extent e = ExtentOf(nester.Outlines()[0]);
    EXPECT_EQ(e.minX, 0.0f);
    EXPECT_EQ(e.minY, 0.0f);
    EXPECT_EQ(e.Width(), 79.375f);
    EXPECT_EQ(e.Height(), inches48);
    ASSERT_EQ(nester.Offsets().size(), 1u);
    EXPECT_EQ(nester.Offsets()[0].x, double(3000.3f));
    EXPECT_EQ(nester.Offsets()[0].y, double(5000.7f));

    StripNestPlacement placements[] = { { 0, 90.0f, inches48, 0.0f } };
    const StripNestResult r = nester.Convert({ inches48, 1, 0, placements, 1 });
    ASSERT_TRUE(r.transforms[0].placed);
    const Matrix2& m = r.transforms[0].transform;
    EXPECT_EQ(m.m11, 0.0f);
    EXPECT_EQ(m.m12, 1.0f);
    EXPECT_EQ(m.m21, -1.0f);
    EXPECT_EQ(m.m22, 0.0f);
    // The outline's corner goes to the placement, its far corner to x 0.
    const Point2 corner = m.Map(Point2(3000.3f, 5000.7f));
    EXPECT_NEAR(corner.x, inches48, 1e-3f);
    EXPECT_NEAR(corner.y, 0.0f, 1e-3f);
    const Point2 far = m.Map(Point2(3000.3f + 79.375f, 5000.7f + inches48));
    EXPECT_NEAR(far.x, 0.0f, 1e-3f);
    EXPECT_NEAR(far.y, 79.375f, 1e-3f);
}
