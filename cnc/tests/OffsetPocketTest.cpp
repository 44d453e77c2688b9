#include "PocketTestSupport.h"

#include "cnc/ClearedArea.h"

#include "CutBuildTestSupport.h"

#include <QSet>

#include <algorithm>

namespace {

double Radius(const ToolpathVert& v, float cx, float cy)
{
    return std::hypot(double(v.x) - cx, double(v.y) - cy);
}

// The distinct distances of the cutting moves' ends from the centre at one
// level, in cutting order, each within 0.05 of the last folded.
QList<double> RingRadii(const OP_INFO& info, float z, float cx, float cy, float feed)
{
    QList<double> out;
    for (const Toolpath& t : info.toolpaths)
        for (const ToolpathVert& v : t.verts) {
            if (v.z != z || (v.feed != feed && v.feed != feed * 0.5f)) continue;
            const double r = Radius(v, cx, cy);
            if (out.isEmpty() || std::fabs(out.last() - r) > 0.05) out.append(r);
        }
    return out;
}

class OffsetPocket : public ::testing::Test
{
protected:
    std::shared_ptr<OP_INFO> Run(Cut_Pocket& op, const QList<Shape*>& shapes)
    {
        auto info = MakePocketInfo(&op, shapes);
        builder.GeneratePocketOp(info, false, nullptr);
        return info;
    }

    CutBuilder builder;
};

} // namespace

TEST_F(OffsetPocket, CircularPocketCutsRingsAStepoverApartInnermostFirst)
{
    auto op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
    op->finalDepth = 1.0f;
    auto info = Run(*op, { MakeRing(0, 0, 10) });
    ASSERT_FALSE(info->toolpaths.isEmpty());
    const QList<double> radii = RingRadii(*info, -1.0f, 0, 0, 10.0f);
    // The tool centre runs 1.5 inside the wall, then every 1.2 further in,
    // the smallest ring first.
    ASSERT_GE(radii.size(), 6) << radii.size();
    for (qsizetype i = 1; i < radii.size(); ++i)
        EXPECT_NEAR(radii[i] - radii[i - 1], 1.2, 0.05) << i;
    EXPECT_NEAR(radii.last(), 8.5, 0.05);
    EXPECT_LT(radii.first(), 1.3);
    EXPECT_TRUE(op->messages.warnings.isEmpty()) << op->messages.warnings.join("|").toStdString();
}
