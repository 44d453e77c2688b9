/*
 * These tests check the order in which nested paths become free to process, the lifetime of the
 * graph's nodes, and a timer that sums and logs named steps. In the graph an outer path waits for
 * the paths inside it: CollectReady finds the nodes that wait for nothing, and each RemovePath
 * then frees those whose last prerequisite has gone. Node lifetime is followed through a global
 * count, so tests compare differences and not absolute numbers. The timer tests swap in a message
 * handler and read back the lines the timer writes.
 */
#include "cnc/builder/PathDependencyGraph.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/builder/StepTimer.h"
#include "shapes/PathShape.h"

#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The shapes are declared before the graph and so outlive it, since its nodes point to them.
class GraphTest : public ::testing::Test
{
protected:
    PathShape a, b, c, d;
    PathDependencyGraph graph;

    // Returns a set, so the tests do not depend on the order of the ready list.
    QSet<Shape*> ReadyPaths() const
    {
        QSet<Shape*> out;
        for (auto* n : graph.Ready())
            out.insert(n->path);
        return out;
    }
};

TEST_F(GraphTest, WithoutContainmentEveryNodeIsReady)
{
    for (Shape* s : { (Shape*)&a, (Shape*)&b, (Shape*)&c })
        graph.AddNode(s, 0);
    graph.CollectReady();
    EXPECT_EQ(ReadyPaths(), (QSet<Shape*> { &a, &b, &c }));
}

// The first path given to AddDependency waits for the second, so a waits for b and b for c, and
// they come free as c, b, a.
TEST_F(GraphTest, NestedPathsBecomeReadyInsideOut)
{
    graph.AddNode(&a, 0);
    graph.AddNode(&b, 0);
    graph.AddNode(&c, 0);
    graph.AddDependency(&a, 0, &b, 0);
    graph.AddDependency(&b, 0, &c, 0);
    graph.AddDependency(&b, 0, &c, 0); // set semantics
    graph.CollectReady();
    EXPECT_EQ(ReadyPaths(), QSet<Shape*> { &c });
    EXPECT_EQ(graph.FindNode(&b)->prerequisites.size(), 1);

    QList<PathDependencyGraph::Node*> released;
    // The list receives the nodes whose last prerequisite was just removed. The ready list is
    // updated in the same call, without a second CollectReady.
    ASSERT_TRUE(graph.RemovePath(&c, &released));
    ASSERT_EQ(released.size(), 1);
    EXPECT_EQ(released[0]->path, &b);
    EXPECT_EQ(ReadyPaths(), QSet<Shape*> { &b });

    released.clear();
    graph.RemovePath(&b, &released);
    ASSERT_EQ(released.size(), 1);
    EXPECT_EQ(released[0]->path, &a);
    // A path already removed is reported with false, and the count stays at 1 for a.
    EXPECT_FALSE(graph.RemovePath(&b, &released));
    EXPECT_EQ(graph.NodeCount(), 1);
}

TEST_F(GraphTest, OuterWaitsForBothIslands)
{
    graph.AddDependency(&a, 0, &b, 0); // creates both nodes
    graph.AddDependency(&a, 0, &c, 0);
    graph.CollectReady();
    EXPECT_EQ(ReadyPaths(), (QSet<Shape*> { &b, &c }));
    QList<PathDependencyGraph::Node*> released;
    graph.RemovePath(&b, &released);
    // Node a had two prerequisites and still waits for c, so removing b releases nothing.
    EXPECT_TRUE(released.isEmpty());
    EXPECT_FALSE(ReadyPaths().contains(&a));
    graph.RemovePath(&c, &released);
    EXPECT_EQ(ReadyPaths(), QSet<Shape*> { &a });
}

TEST_F(GraphTest, RemovingTheOnlyPrerequisiteOfTwoReleasesBothButNotOneThatStillWaits)
{
    // b and c wait for a alone; d waits for a and for e.
    graph.AddDependency(&b, 0, &a, 0);
    graph.AddDependency(&c, 0, &a, 0);
    graph.AddDependency(&d, 0, &a, 0);
    PathShape e;
    graph.AddDependency(&d, 0, &e, 0);
    graph.CollectReady();
    ASSERT_EQ(ReadyPaths(), (QSet<Shape*> { &a, &e }));

    // The count covers live nodes of all graphs, so it is taken here and compared with live - 1
    // after one removal.
    const int live = PathDependencyGraph::LiveNodeCount();
    QList<PathDependencyGraph::Node*> released;
    PathShape missing;
    // Removing an unknown path must leave everything alone: no release, the same five nodes and
    // the same ready set.
    EXPECT_FALSE(graph.RemovePath(&missing, &released));
    EXPECT_TRUE(released.isEmpty());
    EXPECT_EQ(graph.NodeCount(), 5);
    EXPECT_EQ(ReadyPaths(), (QSet<Shape*> { &a, &e }));

    ASSERT_TRUE(graph.RemovePath(&a, &released));
    QSet<Shape*> releasedPaths;
    for (auto* n : released)
        releasedPaths.insert(n->path);
    EXPECT_EQ(releasedPaths, (QSet<Shape*> { &b, &c }));
    EXPECT_EQ(ReadyPaths(), (QSet<Shape*> { &b, &c, &e }));
    EXPECT_EQ(graph.FindNode(&a), nullptr);
    ASSERT_NE(graph.FindNode(&d), nullptr);
    // Only e is left for d to wait for, which is why d is missing from the released list.
    EXPECT_EQ(graph.FindNode(&d)->prerequisites.size(), 1);
    EXPECT_EQ(PathDependencyGraph::LiveNodeCount(), live - 1);
}

TEST_F(GraphTest, ReplacedNodeLeavesNoDanglingLinks)
{
    graph.AddDependency(&a, 0, &b, 0);
    const int live = PathDependencyGraph::LiveNodeCount();
    // Adding a path again replaces its node. The old one is unlinked but stays allocated until
    // Clear: the count goes from 2 to 3 for this graph, then to 0, which is live - 2.
    graph.AddNode(&b, 0);
    EXPECT_EQ(PathDependencyGraph::LiveNodeCount(), live + 1);
    EXPECT_TRUE(graph.FindNode(&a)->prerequisites.isEmpty());
    graph.CollectReady();
    EXPECT_EQ(ReadyPaths(), (QSet<Shape*> { &a, &b }));
    graph.Clear();
    EXPECT_EQ(PathDependencyGraph::LiveNodeCount(), live - 2);
    EXPECT_EQ(graph.NodeCount(), 0);
    EXPECT_TRUE(graph.Ready().isEmpty());
}

TEST(NodeTable, DestructionReleasesEveryNode)
{
    const int before = PathDependencyGraph::LiveNodeCount();
    {
        CutBuilder::NodeTable empty;
        EXPECT_EQ(empty.stamp, 0u);
    }
    EXPECT_EQ(PathDependencyGraph::LiveNodeCount(), before);
    // Declared outside the block, so the paths are still alive when the table releases its nodes.
    PathShape paths[5];
    {
        CutBuilder::NodeTable table;
        for (PathShape& p : paths)
            table.AddNode(&p, 0);
        EXPECT_EQ(PathDependencyGraph::LiveNodeCount(), before + 5);
    }
    EXPECT_EQ(PathDependencyGraph::LiveNodeCount(), before);
}

// The message handler is a plain function without an object, so it finds the current test's list
// through this pointer. While it is null, messages are dropped.
QStringList* captured = nullptr;

void Capture(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    if (captured) captured->append(msg);
}

class StepTimerTest : public ::testing::Test
{
protected:
    QStringList lines;
    QtMessageHandler previous = nullptr;
    void SetUp() override
    {
        captured = &lines;
        previous = qInstallMessageHandler(Capture);
    }
    // The old handler goes back before the pointer is cleared. The timing switch is global, so it
    // is turned off for the next test.
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        captured = nullptr;
        StepTimer::setTimingSwitch(false);
    }
};

TEST_F(StepTimerTest, SwitchOffOrDisabledRecordsNothing)
{
    struct Case
    {
        bool switchOn;
        bool enabled;
    };
    // Covers the three combinations in which the timer must stay silent; it records only when the
    // switch and its own flag are both on.
    for (Case c : { Case { false, true }, Case { false, false }, Case { true, false } }) {
        StepTimer::setTimingSwitch(c.switchOn);
        {
            // The inner block ends the timer before the lines are checked, because its destructor
            // reports as well.
            StepTimer t(c.enabled);
            t.lap("step");
            EXPECT_TRUE(t.stepNames().isEmpty());
        }
        EXPECT_TRUE(lines.isEmpty()) << c.switchOn << c.enabled;
    }
}

TEST_F(StepTimerTest, ReserveActsOnlyWhileTheTimerRecords)
{
    struct Case
    {
        bool switchOn;
        bool enabled;
        bool reserves;
    };
    for (Case c : { Case { false, true, false }, Case { true, false, false }, Case { true, true, true } }) {
        StepTimer::setTimingSwitch(c.switchOn);
        StepTimer t(c.enabled);
        t.reserve(100);
        // Capacity shows whether memory was set aside; a timer that does not record should not pay
        // for it.
        EXPECT_EQ(t.stepNames().capacity() >= 100, c.reserves) << c.switchOn << c.enabled;
        EXPECT_EQ(t.stepTimes().capacity() >= 100, c.reserves) << c.switchOn << c.enabled;
    }
}

TEST_F(StepTimerTest, RepeatedStepSumsIntoOneLine)
{
    StepTimer::setTimingSwitch(true);
    {
        StepTimer t(true);
        for (int i = 0; i < 3; ++i) {
            QThread::msleep(2);
            t.lap("walk");
        }
        t.lap("join");
        ASSERT_EQ(t.stepNames(), (QStringList { "walk", "join" }));
        // Times are kept in nanoseconds, and three sleeps of 2 ms sum to at least 6,000,000.
        EXPECT_GE(t.stepTimes()[0], 6'000'000);
        // Read before the report, which empties the steps. The division drops the remainder, so
        // 6,123,456 ns would be logged as 6123uSec.
        const qint64 walkUs = t.stepTimes()[0] / 1000;
        t.report();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("  walk:%1uSec").arg(walkUs));
        EXPECT_TRUE(lines[1].startsWith("  join:"));
        EXPECT_TRUE(t.stepNames().isEmpty());
        t.lap("tail");
    }
    // The destructor reports what was lapped since.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith("  tail:"));
}

} // namespace
