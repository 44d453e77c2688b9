// Builds whose offsets clean far-apart outlines group by group against
// builds that clean them in one run: the same toolpaths, point by point.
#include "PocketTestSupport.h"
#include "VCarveTestSupport.h"

#include "cnc/Cut_Chamfer.h"
#include "cnc/Cut_Profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A star of points tips around (cx, cy); clockwise for a hole.
PathShape* Star(float cx, float cy, int points, float outer, float inner, float turn, bool hole = false)
{
    // Corners alternate between the outer and inner radius in steps of pi / points: 4 points give
    // 8 corners, 45 degrees apart. Negating k keeps the same spacing but reverses the winding.
    QList<Point2> corners;
    for (int k = 0; k < 2 * points; ++k) {
        const float a = turn + float(M_PI) * float(hole ? -k : k) / float(points);
        const float r = k % 2 ? inner : outer;
        corners.append(Point2(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return MakePolyline(corners, true);
}

// A sheet of separate parts, some with a hole, and here and there two
// parts so close that their offsets meet, or whose boxes overlap while
// the parts stay apart.
QList<Shape*> Sheet()
{
    QList<Shape*> out;
    // Eight columns by six rows, 30 apart. A star reaches at most 9 from its centre, so neighbours
    // in the grid stay at least 12 apart.
    for (int i = 0; i < 48; ++i) {
        const float x = float(i % 8) * 30.0f, y = float(i / 8) * 30.0f;
        out.append(Star(x, y, 4 + i % 5, 9.0f, 5.0f, 0.2f * float(i)));
        if (i % 4 == 0) out.append(Star(x, y, 3, 2.5f, 1.5f, 0.1f * float(i), true));
        // The rectangle begins 9.5 from the centre, as little as 0.5 from a star's tip. Offsetting
        // both by the radius of a tool 3 wide makes them meet, so they must be cleaned together.
        if (i % 7 == 3)
            out.append(MakePolyline({ { x + 9.5f, y - 3.0f }, { x + 13.5f, y - 3.0f },
                                        { x + 13.5f, y + 3.0f }, { x + 9.5f, y + 3.0f } },
                true));
        // The centres are about 19.8 apart and the radii add up to 14, so the two stars never
        // touch, although their bounding boxes meet at the corner and overlap once they are
        // offset.
        if (i % 9 == 5) out.append(Star(x + 14.0f, y + 14.0f, 5, 5.0f, 2.0f, 0.3f));
    }
    return out;
}

void ExpectSameToolpaths(const OP_INFO& single, const OP_INFO& grouped)
{
    // Two empty results would otherwise pass as equal. A failed ASSERT leaves only this helper, so
    // the remaining cases still run.
    ASSERT_FALSE(single.toolpaths.isEmpty());
    ASSERT_EQ(single.toolpaths.size(), grouped.toolpaths.size());
    for (qsizetype i = 0; i < single.toolpaths.size(); ++i) {
        const QList<ToolpathVert>& a = single.toolpaths[i].verts;
        const QList<ToolpathVert>& b = grouped.toolpaths[i].verts;
        ASSERT_EQ(a.size(), b.size()) << "toolpath " << i;
        for (qsizetype k = 0; k < a.size(); ++k) {
            // A crossing may round a clipper unit (1/2048 mm) apart.
            EXPECT_NEAR(a[k].x, b[k].x, 1e-3f) << "toolpath " << i << " point " << k;
            // The tolerance is about two clipper units and applies to X and Y alone; heights and
            // feeds must match exactly.
            EXPECT_NEAR(a[k].y, b[k].y, 1e-3f) << "toolpath " << i << " point " << k;
            EXPECT_EQ(a[k].z, b[k].z) << "toolpath " << i << " point " << k;
            EXPECT_EQ(a[k].feed, b[k].feed) << "toolpath " << i << " point " << k;
        }
    }
}

struct Case
{
    const char* name;
    std::function<std::unique_ptr<CutSetting>()> make;
    std::function<void(CutBuilder&, std::shared_ptr<OP_INFO>)> run;
};

TEST(GroupedOffsets, GiveTheToolpathsOfOneCleanUpRun)
{
    const auto profile = [](int side) {
        // The side is captured by value because the returned factory outlives the call that made
        // it.
        return [side]() -> std::unique_ptr<CutSetting> {
            auto op = std::make_unique<Cut_Profile>();
            op->whichSide = side;
            op->ToolDef.type = ToolKind_EndMill;
            op->ToolDef.diameter = 3.0f;
            op->startDepth = 0.0f;
            op->finalDepth = 2.0f;
            op->passDepth = 1.0f;
            op->feedRate = 10.0f;
            op->plungeRate = 2.0f;
            op->spindleSpeed = 12000.0f;
            op->tabs = CNCTabs {};
            return op;
        };
    };
    const std::vector<Case> cases = {
        { "outside profile", profile(2),
            [](CutBuilder& b, std::shared_ptr<OP_INFO> info) { b.GenerateProfileOp(info, false); } },
        { "inside profile", profile(1),
            [](CutBuilder& b, std::shared_ptr<OP_INFO> info) { b.GenerateProfileOp(info, false); } },
        { "offset pocket", [] { return std::unique_ptr<CutSetting>(MakePocketOp<Cut_Pocket>(2.0f, 0.8f)); },
            [](CutBuilder& b, std::shared_ptr<OP_INFO> info) { b.GeneratePocketOp(info, false, nullptr); } },
        { "chamfer",
            [] {
                auto op = std::make_unique<Cut_Chamfer>();
                SetCutDefaults(*op);
                op->ToolDef = VBit(90.0f, 10.0f, 10.0f);
                op->passDepth = 1.0f;
                op->chamferWidth = 2.0f;
                op->whichSide = 2;
                return std::unique_ptr<CutSetting>(std::move(op));
            },
            [](CutBuilder& b, std::shared_ptr<OP_INFO> info) { b.GenerateChamferOp(info); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is given only a plain pointer, so the operation has to live until both builds
        // are done. Both use the same one, which rules out a difference in settings.
        const std::unique_ptr<CutSetting> op = c.make();
        std::shared_ptr<OP_INFO> results[2];
        // The flag doubles as the index: results[0] is the single run and results[1] the grouped
        // one. A new setup and builder for each keeps the first build from passing state, such as
        // its last position, to the second.
        for (const bool grouped : { false, true }) {
            CNCProjectSetup setup;
            CutBuilder builder;
            builder.projectSetup = &setup;
            builder.groupDisjointOffsets = grouped;
            // Sheet() computes its outlines from the loop index alone, so each build gets its own
            // shapes with identical corners.
            results[grouped] = MakePocketInfo(op.get(), Sheet());
            c.run(builder, results[grouped]);
        }
        ExpectSameToolpaths(*results[0], *results[1]);
    }
}

} // namespace
