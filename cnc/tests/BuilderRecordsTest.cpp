/*
 * Three independent tests check how a tool is picked for an operation, which step a job playback
 * reports, and how shapes are counted per layer. Each builds its data in memory and compares the
 * results with values worked out by hand. Output arguments are filled with recognisable values
 * first, so a call that returns false can also be shown to have left them alone.
 */
#include "cnc/Cut_Pocket.h"
#include "cnc/LayerUseCounts.h"
#include "cnc/Toolpath.h"
#include "cnc/cncToolLibrary.h"
#include "cnc/sim/JobTimeEstimator.h"
#include "core/MinList.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

namespace {

cncToolDef Tool(const QString& name, int kind)
{
    cncToolDef t;
    t.name = name;
    t.type = kind;
    t.diameter = 3.0f;
    t.UpdateHash();
    return t;
}

TEST(ToolLibraryFirstFit, FirstToolWhoseKindIsNotRefused)
{
    // The same out tool is passed to every call, so each failing lookup is checked against what
    // the previous step left in it.
    cncToolLibrary lib;
    cncToolDef out = Tool("keep", ToolKind_Drill);
    EXPECT_FALSE(lib.FirstToolNotOfKinds(0x20, out)); // no groups
    EXPECT_EQ(out.name, "keep");
    lib.AddGroup("B");
    lib.AddGroup("A");
    cncToolDef drill = Tool("drill", ToolKind_Drill);
    cncToolDef vbit = Tool("vbit", ToolKind_VBit);
    cncToolDef mill = Tool("mill", ToolKind_EndMill);
    lib.AddTool("A", drill);
    lib.AddTool("B", vbit);
    lib.AddTool("B", mill);
    // Profile refuses drills: group A holds only the drill, so B's first fit.
    ASSERT_TRUE(lib.FirstToolNotOfKinds(unsigned(ExcludedToolKindsForOperation(0)), out));
    // Both tools in B pass the mask, so either is accepted and the order within a group stays
    // open.
    EXPECT_TRUE(out.name == "vbit" || out.name == "mill");
    EXPECT_EQ(out.category, "B");
    // V-carving takes only the V-bit and the tapered tools.
    ASSERT_TRUE(lib.FirstToolNotOfKinds(unsigned(ExcludedToolKindsForOperation(15)), out));
    EXPECT_EQ(out.name, "vbit");
    cncToolDef before = out;
    // With every bit set no kind is left to choose, so the lookup fails and out still holds the
    // V-bit.
    EXPECT_FALSE(lib.FirstToolNotOfKinds(0xFFFFFFFFu, out));
    EXPECT_EQ(out.name, before.name);
    // Dogbone slots take a scribe but no V-bit; unknown types refuse nothing.
    EXPECT_EQ(ExcludedToolKindsForOperation(4) & (1 << ToolKind_Scribe), 0);
    EXPECT_NE(ExcludedToolKindsForOperation(4) & (1 << ToolKind_VBit), 0);
    EXPECT_EQ(ExcludedToolKindsForOperation(19), 0);
    EXPECT_EQ(ExcludedToolKindsForOperation(-1), 0);
}

TEST(JobPlayback, CurrentStepOfThePendingMove)
{
    Toolpath path;
    for (float x : { 10.0f, 20.0f, 30.0f }) {
        ToolpathVert v;
        v.x = x;
        v.feed = 25;
        path.AddVert(v);
    }
    // The lines refer to vertices by index: 0 to 1 runs from x 10 to 20, and 1 to 2 from 20 to 30.
    path.AddLine(0, 1);
    path.AddLine(1, 2);
    Cut_Pocket pocket;
    JobTimeEstimator e;
    e.Init(nullptr);
    int index = -7, pass = -7, vertex = -7;
    EXPECT_FALSE(e.CurrentStep(index, pass, vertex));
    EXPECT_EQ(index, -7);
    e.paths = { { &path, &pocket }, { &path, &pocket } };
    e.Rewind(true);
    // This must stop the test on failure, because the checks below read the oldest queued block.
    ASSERT_GT(e.QueuedBlocks(), 0);
    ASSERT_TRUE(e.CurrentStep(index, pass, vertex));
    EXPECT_EQ(index, e.OldestBlock().PathIndex());
    EXPECT_EQ(pass, e.OldestBlock().pass);
    EXPECT_EQ(vertex, e.OldestBlock().primitive);
}

TEST(LayerUses, GroupsAreDescendedAndNeverCount)
{
    Layer a, b;
    MinList list;
    auto* p1 = new PathShape;
    p1->SetLayer(&a);
    auto* p2 = new PathShape;
    auto* inner = new GroupShape;
    inner->SetLayer(&b);
    auto* p3 = new PathShape;
    p3->SetLayer(&b);
    auto* p4 = new PathShape;
    p4->SetLayer(&b);
    auto* outer = new GroupShape;
    outer->SetLayer(&a);
    inner->Children.InsertAfter(inner->Children.tail, p3);
    outer->Children.InsertAfter(outer->Children.tail, inner);
    outer->Children.InsertAfter(outer->Children.tail, p4);
    list.InsertAfter(list.tail, p1);
    list.InsertAfter(list.tail, p2);
    list.InsertAfter(list.tail, outer);
    QHash<const Layer*, int> counts;
    CountLayerUses(list, counts);
    // Only p1 counts for a, since outer is a group; b gets p3 from the nested group and p4 from
    // outer, but nothing for inner.
    EXPECT_EQ(counts.value(&a), 1);
    EXPECT_EQ(counts.value(&b), 2);
}

} // namespace
