#include "geometry/MedialOffsetter.h"
#include "geometry/PathTree.h"

#include "GeometryTestPaths.h"

#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct Offsetter : ::testing::Test
{
    ~Offsetter() override
    {
        // The offsetter never owns its shapes; whoever takes them deletes them.
        qDeleteAll(taken);
    }
    void take() { taken.append(off.shapes); }
    geotest::PathSet paths;
    MedialOffsetter off;
    QList<PathShape*> taken;
};

} // namespace

TEST(MedialOffsetterProgress, MovesTheReporter)
{
    MedialOffsetter::ProgressCB cb;
    cb.cancelled = true;
    EXPECT_FALSE(cb.Update(0.5f));
    EXPECT_TRUE(cb.cancelled); // without a reporter the last answer stays

    geotest::CountingProgress reporter;
    cb.reporter = &reporter;
    cb.base = 100;
    cb.span = 300;
    EXPECT_FALSE(cb.Update(0.5f));
    EXPECT_EQ(reporter.last, 250);
    EXPECT_FALSE(cb.cancelled);
    cb.Update(1.0f);
    EXPECT_EQ(reporter.last, 400);
}

TEST_F(Offsetter, BuildsPassesAndTree)
{
    EXPECT_EQ(off.walker.axis, nullptr);
    EXPECT_FALSE(off.AddOffsetPass(1.0, 1.0, 1.0)); // no axis yet
    paths.Square(0, 0, 20);
    paths.Square(14, 14, 2, true); // an island that only adds primitives
    EXPECT_EQ(off.Build(paths.list), 8);
    EXPECT_EQ(off.walker.axis, &off.axis);
    EXPECT_GT(off.walker.MaxRadius(nullptr), 5.0);

    EXPECT_TRUE(off.AddOffsetPass(1.0, 1.0, 1.0));
    EXPECT_TRUE(off.AddOffsetPass(2.0, 1.0, 1.0));
    EXPECT_FALSE(off.AddOffsetPass(50.0, 1.0, 1.0));
    const qsizetype produced = off.shapes.size();
    EXPECT_GE(produced, 3); // a loop around the outline and one around the island per level
    for (PathShape* s : off.shapes)
        EXPECT_TRUE(s->IsClosed());

    off.BuildPathTree();
    ASSERT_NE(off.pathTree, nullptr);
    EXPECT_EQ(off.pathTree->nodes.size(), produced);
    QList<Shape*> collected;
    off.CollectShapes(collected, 0);
    off.CollectShapes(collected, 1);
    EXPECT_TRUE(collected.isEmpty());

    take();
    off.Clear();
    EXPECT_EQ(off.pathTree, nullptr);
    EXPECT_TRUE(off.shapes.isEmpty());
    // The axis stays: passes run again without a new build.
    EXPECT_TRUE(off.AddOffsetPass(1.0, 1.0, 1.0));
    take();
}

TEST_F(Offsetter, RejectsShapesOutsideTheBoundsLimit)
{
    paths.Square(0, 0, 10);
    ASSERT_GT(off.Build(paths.list), 0);
    off.boundsLimit.width = 5.0f;
    off.boundsLimit.height = 5.0f;
    EXPECT_FALSE(off.AddOffsetPass(1.0, 1.0, 1.0));
    EXPECT_TRUE(off.shapes.isEmpty());
    EXPECT_FALSE(off.AddCenterPaths(1.0, 2.0, 0.5));
    EXPECT_TRUE(off.shapes.isEmpty());
}

TEST_F(Offsetter, CenterPathsAfterWidePasses)
{
    paths.Polyline({ Point2(0, 0), Point2(40, 0), Point2(40, 10), Point2(0, 10) }, true);
    ASSERT_GT(off.Build(paths.list), 0);
    EXPECT_FALSE(off.AddCenterPaths(1.0, 2.0, 2.0)); // c = b: the passes leave nothing
    EXPECT_TRUE(off.AddCenterPaths(1.0, 2.0, 0.5));
    EXPECT_EQ(off.shapes.size(), 1);
    take();
}

TEST_F(Offsetter, CancelledBuildReportsZero)
{
    paths.Square(0, 0, 10);
    geotest::CountingProgress reporter;
    reporter.cancelAfter = 1;
    off.progress.reporter = &reporter;
    off.progress.span = 100;
    EXPECT_EQ(off.Build(paths.list), 0);
    EXPECT_TRUE(off.progress.cancelled);
    EXPECT_EQ(off.walker.axis, nullptr);
}

// The outline of medial-radius0-tiny-edge.txt, whose two corners 1.4e-6 mm
// apart coincide as floats: here the second lies one float step (1.9e-6 mm)
// beyond the first. The offsetter hands the shape on as given; every vertex
// must still get its clearance.
TEST_F(Offsetter, OneFloatStepEdgeLeavesEveryRadiusAtItsClearance)
{
    const QList<Point2> corners { Point2(-63.552217386838883f, 30.914508699187465f),
        Point2(-83.895905288320847f, -49.144802253126571f), Point2(-26.71886506999218f, -71.960984032481747f),
        Point2(std::nextafter(-26.71886506999218f, 0.0f), -71.960984032481747f),
        Point2(-21.875960380156791f, -96.956903121086029f), Point2(22.534423815696726f, -97.196349881225885f),
        Point2(31.431165848757821f, -51.276528788487056f), Point2(49.563493445485129f, -19.515494934230428f),
        Point2(65.672727710067832f, -14.3339759520287f) };
    PathShape& outline = paths.store.emplace_back();
    for (const Point2& c : corners)
        outline.AddVert(c);
    for (int i = 0; i < corners.size(); ++i)
        outline.AddPrim(Prim::Line, i, (i + 1) % int(corners.size()));
    paths.list.append(&outline);
    ASSERT_EQ(off.Build(paths.list), 9);

    auto clearance = [&](const DPoint2& p) {
        double best = 1e300;
        for (qsizetype i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const double ax = corners[j].x, ay = corners[j].y;
            const double dx = corners[i].x - ax, dy = corners[i].y - ay;
            const double l2 = dx * dx + dy * dy;
            const double t = l2 > 0 ? std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(ax + t * dx - p.x, ay + t * dy - p.y));
        }
        return best;
    };
    int attached = 0;
    for (const MedialVertex& v : off.axis.vertices) {
        if (v.edges.isEmpty()) continue;
        ++attached;
        EXPECT_NEAR(v.radius, clearance(v.pos), 1e-3) << v.pos.x << ", " << v.pos.y;
    }
    EXPECT_GT(attached, 8);
}

// Loops under the 154.6-degree peak of a house reach the peak's bisector at
// their own distance from both roof slopes. With the corner spur pruned
// relative to the radius the loops cut across below the peak, the more so
// the closer they ran to the wall.
TEST_F(Offsetter, LoopsKeepTheCornerUnderAnObtusePeak)
{
    paths.Polyline({ Point2(0, 0), Point2(40, 0), Point2(40, 20), Point2(20, 24.5f), Point2(0, 20) }, true);
    ASSERT_GT(off.Build(paths.list), 0);
    const double slope = std::atan2(4.5, 20.0);
    for (const double a : { 0.0, 0.5, 2.0, 5.0 }) {
        SCOPED_TRACE(a);
        off.Clear();
        ASSERT_TRUE(off.AddOffsetPass(a, 0.2, 0.5));
        // Where the loops cross the peak's vertical, the highest.
        double top = -1e9;
        for (PathShape* s : off.shapes)
            for (const Prim& p : s->prims()) {
                const Point2& u = s->verts()[p.p0].pos;
                const Point2& w = s->verts()[p.p1].pos;
                if ((u.x < 20.0f) == (w.x < 20.0f)) continue;
                top = std::max(top, u.y + (20.0 - u.x) * (w.y - u.y) / (w.x - u.x));
            }
        take();
        EXPECT_NEAR(top, 24.5 - a / std::cos(slope), off.tolerance);
    }
}

// Loops round a reflex corner are flattened outside their true arc and
// thinned without cutting inside it: no point of any loop, between its
// vertices included, comes nearer the boundary than the level, and none
// strays beyond it by more than the walk's tolerance.
TEST_F(Offsetter, LoopsRoundAReflexCornerKeepTheirLevelFromTheBoundary)
{
    for (const double degrees : { 30.0, 60.0, 90.0, 120.0, 150.0, 170.0 }) {
        SCOPED_TRACE(testing::Message() << degrees << " degrees");
        // A square with a notch down from its top edge, its tip a reflex corner.
        const double w = 3.0, h = w / std::tan(degrees * M_PI / 360.0);
        const QList<Point2> corners { Point2(-20, -20), Point2(20, -20), Point2(20, 20), Point2(float(w), 20),
            Point2(0, float(20 - h)), Point2(float(-w), 20), Point2(-20, 20) };
        geotest::PathSet notch;
        notch.Polyline(
            { corners[0], corners[1], corners[2], corners[3], corners[4], corners[5], corners[6] }, true);
        MedialOffsetter offsetter;
        ASSERT_GT(offsetter.Build(notch.list), 0);
        auto distance = [&](double x, double y) {
            double best = 1e300;
            for (qsizetype i = 0; i < corners.size(); ++i) {
                const Point2& p = corners[i];
                const Point2& q = corners[(i + 1) % corners.size()];
                const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
                const double t
                    = std::clamp(((x - p.x) * dx + (y - p.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                best = std::min(best, std::hypot(p.x + t * dx - x, p.y + t * dy - y));
            }
            return best;
        };
        for (const double level : { 0.5, 1.5875, 3.0, 5.0 }) {
            for (const bool thinned : { true, false }) {
                QList<MedialWalker::ISLAND> islands;
                if (thinned)
                    offsetter.walker.WalkOffsetLoops(level, offsetter.tolerance, islands);
                else
                    offsetter.walker.WalkOffsetLevel(level, offsetter.tolerance, islands, -1.0, 0.0);
                ASSERT_FALSE(islands.isEmpty()) << level;
                double nearest = 1e300, farthest = 0.0;
                for (const MedialWalker::ISLAND& island : islands)
                    for (qsizetype i = 0; i + 1 < island.points.size(); ++i) {
                        const DPoint2& a = island.points[i];
                        const DPoint2& b = island.points[i + 1];
                        for (int s = 0; s <= 16; ++s) {
                            const double d
                                = distance(a.x + (b.x - a.x) * s / 16.0, a.y + (b.y - a.y) * s / 16.0);
                            nearest = std::min(nearest, d);
                            farthest = std::max(farthest, d);
                        }
                    }
                EXPECT_GE(nearest, level - 1e-6) << level << (thinned ? " thinned" : "");
                EXPECT_LE(farthest, level + offsetter.tolerance + 1e-6)
                    << level << (thinned ? " thinned" : "");
            }
        }
    }
}
