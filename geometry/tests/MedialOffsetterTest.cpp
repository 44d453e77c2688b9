#include "geometry/MedialOffsetter.h"
#include "geometry/PathTree.h"

#include "GeometryTestPaths.h"

#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Offsetter : ::testing::Test
{
    ~Offsetter() override
    {
        // The offsetter never owns its shapes; whoever takes them deletes them.
        qDeleteAll(taken);
    }
    void take()
    {
        taken.append(off.shapes);
    }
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
