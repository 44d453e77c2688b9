// Over random outlines with islands: every move a pocket makes below the
// material top, widened by the tool radius, stays inside the outline and
// clear of the islands.
#include "PocketRegionCheck.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <random>

using namespace pocketcheck;

namespace {

// A lobed outline around the origin and islands well inside it.
Layout RandomLayout(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Layout l;
    const int corners = 5 + int(u(rng) * 20);
    const double radius = 25.0 + u(rng) * 25.0;
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * M_PI * (i + 0.3 * u(rng)) / corners;
        const double r = radius * (0.55 + 0.45 * u(rng));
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

// Rings are sampled within the medial offsetter's tolerance (0.02) and then
// thinned by half of it again; the tool-centre region itself is offset with
// arcs within 4/2048 mm.
constexpr double Tolerance = 0.02 * 1.5 + 4.0 / 2048.0;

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
