// Over random outlines with islands: every move a pocket makes below the
// material top, widened by the tool radius, stays inside the outline and
// clear of the islands, and the passes at the final depth leave no more
// than the stepover uncut.
#include "PocketRegionCheck.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <random>

using namespace pocketcheck;

namespace {

// A lobed outline around the origin and islands well inside it. A rounded
// one has more corners and less variation in their distance from the
// centre: many obtuse corners, as a flattened curve has.
Layout RandomLayout(std::mt19937& rng, bool rounded = false)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Layout l;
    const int corners = rounded ? 12 + int(u(rng) * 24) : 5 + int(u(rng) * 20);
    const double radius = 25.0 + u(rng) * 25.0;
    const double spread = rounded ? 0.15 : 0.45;
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * M_PI * (i + 0.3 * u(rng)) / corners;
        const double r = radius * (1.0 - spread + spread * u(rng));
        l.outline.pts.append(Point2(float(r * std::cos(a)), float(r * std::sin(a))));
    }
    const int wanted = int(u(rng) * 9);
    QList<Point2> centres;
    QList<double> sizes;
    for (int tries = 0; tries < 200 && l.islands.size() < wanted; ++tries) {
        const double cx = (u(rng) * 2 - 1) * radius, cy = (u(rng) * 2 - 1) * radius;
        const double size = 2.0 + u(rng) * 6.0;
        Polygon island;
        const int sides = u(rng) < 0.5 ? 4 : 3 + int(u(rng) * 12);
        const double turn = u(rng) * M_PI;
        for (int k = 0; k < sides; ++k) {
            const double a = turn + 2.0 * M_PI * k / sides;
            island.pts.append(Point2(float(cx + size * std::cos(a)), float(cy + size * std::sin(a))));
        }
        // Islands may stand close to the wall and to each other, never touch.
        bool fits = l.outline.Contains(cx, cy) && l.outline.Distance(cx, cy) > size + 0.3;
        for (qsizetype k = 0; k < l.islands.size(); ++k)
            fits = fits && std::hypot(cx - centres[k].x, cy - centres[k].y) > size + sizes[k] + 0.3;
        if (fits) {
            l.islands.append(island);
            centres.append(Point2(float(cx), float(cy)));
            sizes.append(size);
        }
    }
    return l;
}

struct Variant
{
    const char* name;
    int method;
    int direction;
    int entry;
    int depthOrder;
    int outline;
};

// Rings, raster lines and the chords between their points keep the radius:
// what is left is the rounding of single-precision coordinates.
constexpr double Tolerance = 1e-4;

} // namespace

TEST(PocketProperty, CuttingMovesStayInsideTheOutlineAndClearOfIslands)
{
    const Variant variants[] = {
        { "offset climb area by area", 0, 0, 0, 0, 0 },
        { "offset conventional depth by depth ramped", 0, 1, 1, 1, 0 },
        { "raster outline after", 1, 0, 0, 0, 2 },
        { "raster outline before, depth by depth, ramped", 1, 1, 1, 1, 1 },
    };
    double worstSeen = 0.0;
    int cuts = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        const Layout layout = RandomLayout(rng);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const float diameter = float(2.0 + u(rng) * 6.0);
        const float stepOver = diameter * float(0.2 + u(rng) * 0.7);
        const float angle = float(u(rng) * 180.0);
        const Variant& v = variants[seed % 4];
        SCOPED_TRACE(testing::Message() << "seed " << seed << " " << v.name << " tool " << diameter
                                        << " stepover " << stepOver << " islands " << layout.islands.size());

        auto op = MakePocketOp<Cut_Pocket>(diameter, stepOver);
        op->pocketMethod = v.method;
        op->cutDirection = v.direction;
        op->cutEntryType = v.entry;
        op->depthOrder = v.depthOrder;
        op->outlinePass = v.outline;
        op->rasterAngle = angle;
        op->rampAngle = 10.0f;
        op->finalDepth = 3.0f;
        op->passDepth = 1.5f;
        auto info = MakePocketInfo(op.get(), ShapesOf(layout));
        CutBuilder builder;
        builder.GeneratePocketOp(info, false, nullptr);
        ASSERT_FALSE(info->toolpaths.isEmpty());
        cuts += int(CuttingMoves(*info).size());
        QString where;
        const double worst = WorstIntrusion(*info, layout, diameter / 2.0, where);
        worstSeen = std::max(worstSeen, worst);
        EXPECT_LE(worst, Tolerance) << where.toStdString();
    }
    EXPECT_GT(cuts, 1000);
    RecordProperty("worst_intrusion_mm", QString::number(worstSeen).toStdString());
    std::printf("worst intrusion %.5f mm over %d cutting moves\n", worstSeen, cuts);
}

TEST(PocketProperty, RestPocketMovesStayInsideTheOutlineAndClearOfIslands)
{
    double worstSeen = 0.0;
    int cuts = 0;
    for (unsigned seed = 101; seed <= 130; ++seed) {
        std::mt19937 rng(seed);
        const Layout layout = RandomLayout(rng);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const float large = float(4.0 + u(rng) * 8.0);
        const float small = large * float(0.2 + u(rng) * 0.4);
        const int method = seed % 2;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " method " << method << " tools " << large
                                        << " and " << small << " islands " << layout.islands.size());

        auto before = MakePocketOp<Cut_Pocket>(large, large * 0.4f);
        auto rest = MakePocketOp<Cut_RestPocket>(small, small * 0.4f);
        rest->SetPrevLink(before.get());
        rest->pocketMethod = method;
        rest->outlinePass = int(seed % 3);
        rest->useClearedPocket = true;
        rest->cutEntryType = int(seed / 2 % 2);
        rest->rasterAngle = float(u(rng) * 180.0);
        rest->finalDepth = 3.0f;
        rest->passDepth = 1.5f;
        auto info = MakePocketInfo(rest.get(), ShapesOf(layout));
        CutBuilder builder;
        builder.GenerateRestPocketOp(info);
        cuts += int(CuttingMoves(*info).size());
        QString where;
        const double worst = WorstIntrusion(*info, layout, small / 2.0, where);
        worstSeen = std::max(worstSeen, worst);
        EXPECT_LE(worst, Tolerance) << where.toStdString();
        rest->SetPrevLink(nullptr);
    }
    EXPECT_GT(cuts, 1000);
    std::printf("rest pockets: worst intrusion %.5f mm over %d cutting moves\n", worstSeen, cuts);
}

// Over random outlines, with and without islands, three mills, offset and
// raster: the passes at the final depth leave no point of the region the
// tool centre may reach farther than the stepover from a pass, and no move
// below the material top, links and entries included, takes the tool
// centre out of that region.
TEST(PocketProperty, FinalDepthPassesLeaveAtMostTheStepoverAndNoMoveCutsTheWall)
{
    struct Method
    {
        const char* name;
        int method;
        int outline;
    };
    const Method methods[] = { { "offset", 0, 0 }, { "raster", 1, 0 }, { "raster with outline", 1, 2 } };
    const float mills[] = { 1.0f, 3.175f, 6.0f };
    double worstRatio = 0.0, worstIntrusion = 0.0;
    int pockets = 0;
    // Four outlines, two of them rounded, keep the 72 pockets to seconds
    // under the sanitizers.
    for (unsigned seed = 201; seed <= 204; ++seed) {
        std::mt19937 rng(seed);
        Layout drawn = RandomLayout(rng, seed % 2 == 0);
        // Half the size keeps the finest mill quick.
        for (Point2& p : drawn.outline.pts)
            p = p * 0.5f;
        for (Polygon& island : drawn.islands)
            for (Point2& p : island.pts)
                p = p * 0.5f;
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (const bool islands : { true, false }) {
            Layout layout = drawn;
            if (!islands) layout.islands.clear();
            for (const float mill : mills) {
                const float stepOver = mill * float(0.2 + u(rng) * 0.7);
                const float angle = float(u(rng) * 180.0);
                for (const Method& m : methods) {
                    SCOPED_TRACE(testing::Message()
                        << "seed " << seed << " " << m.name << " islands " << layout.islands.size()
                        << " mill " << mill << " stepover " << stepOver << " angle " << angle);
                    auto op = MakePocketOp<Cut_Pocket>(mill, stepOver);
                    op->pocketMethod = m.method;
                    op->outlinePass = m.outline;
                    op->rasterAngle = angle;
                    op->cutEntryType = int(seed % 2);
                    op->rampAngle = 10.0f;
                    auto info = MakePocketInfo(op.get(), ShapesOf(layout));
                    CutBuilder builder;
                    builder.GeneratePocketOp(info, false, nullptr);
                    ASSERT_FALSE(info->toolpaths.isEmpty());
                    ++pockets;
                    const double radius = mill / 2.0;
                    const double cell = std::clamp(stepOver / 5.0, 0.05, 0.2);
                    QString where;
                    const double left
                        = WorstUncovered(*info, layout, radius, -op->finalDepth, cell, 1.5 * stepOver, where);
                    worstRatio = std::max(worstRatio, left / stepOver);
                    EXPECT_LE(left, stepOver + cell + Tolerance) << "at " << where.toStdString();
                    const double intrusion = WorstIntrusion(*info, layout, radius, where);
                    worstIntrusion = std::max(worstIntrusion, intrusion);
                    EXPECT_LE(intrusion, Tolerance) << where.toStdString();
                }
            }
        }
    }
    std::printf("%d pockets: material left at most %.3f stepovers from a pass, worst intrusion %.5f mm\n",
        pockets, worstRatio, worstIntrusion);
}
