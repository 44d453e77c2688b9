// The V-bit kinds through a whole build: dispatch, and the intersection error
// that stops the job.
#include "CutBuildTestSupport.h"

#include "cnc/Cut_Chamfer.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Texturing.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveInlayPocket.h"
#include "cnc/ToolKind.h"

namespace {

// Sets the bit and feeds on the operation it is given and returns the same pointer, so it can wrap
// AddOp and the caller keeps the concrete type for its own fields.
template<typename T> T* WithVBit(T* op)
{
    op->ToolDef.type = ToolKind_VBit;
    // At 90 degrees the cone cuts as deep as half its width, so the 8-wide V-carve shape below
    // needs at most 4 of depth, well inside its pass depth of 20.
    op->ToolDef.includedAngle = 90.0f;
    op->ToolDef.diameter = 12.0f;
    op->ToolDef.length = 12.0f;
    op->feedRate = 20.0f;
    op->plungeRate = 5.0f;
    return op;
}

// Cutting moves below the stock top.
int CuttingPoints(const OP_INFO& info, float top)
{
    // Counts vertices, not moves; the 1e-4 margin keeps points lying on the stock top from
    // counting as cuts.
    int n = 0;
    for (const Toolpath& t : info.toolpaths)
        for (const ToolpathVert& v : t.verts)
            if (v.x != Toolpath::NotGiven && v.z < top - 1e-4f) ++n;
    return n;
}

TEST_F(CutBuildTest, EveryVBitKindIsGenerated)
{
    auto* chamfer = WithVBit(AddOp<Cut_Chamfer>({ Rect(0, 0, 20, 10) }));
    chamfer->chamferWidth = 1.0f;
    chamfer->tipOffset = 0.0f;
    auto* texture = WithVBit(AddOp<Cut_Texturing>({ Rect(30, 0, 40, 30) }));
    texture->stepOver = 3.0f;
    auto* vcarve = WithVBit(AddOp<Cut_VCarve>({ Rect(0, 40, 30, 8) }));
    vcarve->passDepth = 20.0f;
    auto* pocket = WithVBit(AddOp<Cut_VCarveInlayPocket>({ Rect(0, 60, 30, 12) }));
    pocket->inlayDepth = 2.0f;
    Build();

    ASSERT_EQ(builder.results.size(), 4);
    for (const auto& info : builder.results) {
        SCOPED_TRACE(info->type);
        EXPECT_GT(CuttingPoints(*info, setup.StockTopZ), 4);
        EXPECT_TRUE(info->operation->messages.errors.isEmpty());
    }
}

TEST_F(CutBuildTest, CrossingShapesOfAVCarveStopTheJob)
{
    // The squares span 0 to 10 and 5 to 15 on both axes, so their borders cross at (10, 5) and (5,
    // 10), the two intersections the message reports.
    auto* vcarve = WithVBit(AddOp<Cut_VCarve>({ Rect(0, 0, 10, 10), Rect(5, 5, 10, 10) }));
    vcarve->name = QStringLiteral("Sign");
    Record({ OpType_Pocket });
    // Added after the V-carve, so its absence from `generated` shows that the build stopped before
    // reaching it.
    auto* after = AddOp<Cut_Pocket>({ Rect(40, 0) });
    Build();

    ASSERT_EQ(vcarve->messages.errors.size(), 1);
    EXPECT_TRUE(vcarve->messages.errors.first().startsWith(
        QStringLiteral("The V-Carving operation 'Sign' (#1) contains 2 intersection(s)")));
    // The failed operation still leaves a result, but one without a point below the stock top.
    ASSERT_FALSE(builder.results.isEmpty());
    EXPECT_EQ(CuttingPoints(*builder.results.first(), setup.StockTopZ), 0);
    EXPECT_FALSE(generated.contains(after));
}

} // namespace
