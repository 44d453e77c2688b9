/*
 * Runs the insertion test on snapshots of the engine and checks that it returns true and writes a
 * picture just when an insertion failed. A trial supplies one container and three parts, a
 * snapshot tells which of them are placed and where, and the outcome is read from the return value
 * and from the file on disk.
 */
#include "SeparatorFixture.h"

#include "nesting/InsertTestRun.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using FullNest::EngineSnapshot;
using FullNest::Layout;
using separatortest::MakeLayout;
using separatortest::Problem;

namespace {

// A square in the middle of a 300 x 300 container, a 250 x 250 part that cannot
// join it and a small square that can.
struct Trial
{
    // 100 + 250 exceeds the side of 300, so the square and the large part exclude each other. 250
    // + 40 is 290, so the small square fits beside the large one.
    Trial()
    {
        p.problem.options.seed = 3;
        const int square = p.Rectangle(100, 100);
        const int large = p.Rectangle(250, 250);
        const int small = p.Rectangle(40, 40);
        p.Container(300, 300);
        a = p.Item(square);
        b = p.Item(large);
        c = p.Item(small);
        // Called for its effect: Test dereferences p.cache, which has to be set by then.
        p.Cache();
    }

    bool Test(const EngineSnapshot& snapshot, const QString& path)
    {
        return FullNest::RunInsertTest(p.problem, *p.cache, snapshot, 1, path);
    }

    Problem p;
    int a = 0, b = 0, c = 0;
};

TEST(InsertTestRun, DrawsTheClosestFailureOnlyWhenAnInsertionFailed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("FullNestInsertClosest.png"));
    using Make = EngineSnapshot (*)(const Trial&);
    // The snapshot is built by a function because it needs the item indices of a trial, which
    // exist only once the trial has been constructed.
    struct Case
    {
        const char* what;
        Make make;
        bool drawn;
    } cases[] = {
        { "nothing placed anywhere", [](const Trial&) { return EngineSnapshot {}; }, false },
        { "the large part fails next to the square",
            [](const Trial& r) {
                EngineSnapshot s;
                s.current = MakeLayout(r.p.problem, { { r.a, 0, 100, 100 } });
                return s;
            },
            true },
        { "an empty current stage falls back on the last finished one",
            [](const Trial& r) {
                EngineSnapshot s;
                s.current.container = 0;
                s.finished.push_back(MakeLayout(r.p.problem, { { r.a, 0, 100, 100 } }));
                return s;
            },
            true },
        { "placed on a finished sheet counts as placed; the small one fits beside the large",
            [](const Trial& r) {
                EngineSnapshot s;
                s.finished.push_back(MakeLayout(r.p.problem, { { r.a, 0, 0, 0 } }));
                s.current = MakeLayout(r.p.problem, { { r.b, 0, 0, 0 } });
                return s;
            },
            false },
    };
    for (const Case& k : cases) {
        Trial run;
        // The cases share one path, so a picture left by an earlier case would make the check for
        // a missing file fail.
        QFile::remove(path);
        EXPECT_EQ(run.Test(k.make(run), path), k.drawn) << k.what;
        EXPECT_EQ(QFile::exists(path), k.drawn) << k.what;
    }
}

TEST(InsertTestRun, AnExistingPictureIsReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("FullNestInsertClosest.png"));
    {
        // The inner block closes the file, and so flushes it, before the test run replaces it.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    Trial run;
    EngineSnapshot snapshot;
    snapshot.current = MakeLayout(run.p.problem, { { run.a, 0, 100, 100 } });
    ASSERT_TRUE(run.Test(snapshot, path));
    // The stale bytes are not an image, so loading them would give a null picture; a valid one
    // shows that the file was really rewritten.
    const QImage picture(path);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 1620);
    EXPECT_EQ(picture.height(), 1620);
}

} // namespace
