// Trochoidal profiles and pockets measured from outside against the drawn
// part: every cutting move, vertices and the points along it, stays on the
// side the tool belongs to and keeps the tool's radius from the part.
#include "PocketRegionCheck.h"

#include "cnc/Cut_Profile.h"
#include "cnc/trochoid/TrochoidState.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

using namespace pocketcheck;

namespace {

constexpr double Clearance = 1e-4;

// A part as the design fills it: even-odd over all its rings.
struct Part
{
    QList<Polygon> rings;

    bool Contains(double x, double y) const
    {
        bool in = false;
        for (const Polygon& r : rings)
            in = in != r.Contains(x, y);
        return in;
    }
    QList<Seg> Edges() const
    {
        QList<Seg> out;
        for (const Polygon& r : rings)
            out += r.Edges();
        return out;
    }
};

// A 40 mm square round the origin with a 10 x 10 mm hole whose left edge
// lies `gap` from the square's.
Part SquareWithHole(float gap)
{
    const float x0 = -20.0f + gap;
    return Part { { Polygon { { Point2(-20, -20), Point2(20, -20), Point2(20, 20), Point2(-20, 20) } },
        Polygon { { Point2(x0, -5), Point2(x0, 5), Point2(x0 + 10, 5), Point2(x0 + 10, -5) } } } };
}

struct Worst
{
    double intrusion = -1e30;
    QString where;
    int moves = 0;
    int bad = 0;
};

// How far the tool, widened by radius along each move below the material
// top, reaches into the part (side 2) or out of it (side 1).
Worst ProfileIntrusion(const OP_INFO& info, const Part& part, int side, double radius)
{
    const QList<Seg> edges = part.Edges();
    Worst w;
    for (const Move& m : CuttingMoves(info)) {
        const Seg s { m.from.x, m.from.y, m.to.x, m.to.y };
        double nearest = 1e30;
        for (const Seg& e : edges)
            nearest = std::min(nearest, SegmentSegment(s, e));
        const bool inside = part.Contains((s.ax + s.bx) / 2, (s.ay + s.by) / 2);
        const double intrusion = inside == (side == 1) ? radius - nearest : radius + nearest;
        ++w.moves;
        if (intrusion > Clearance) ++w.bad;
        if (intrusion > w.intrusion) {
            w.intrusion = intrusion;
            w.where = Describe(m);
        }
    }
    return w;
}

struct Loops
{
    float diameter;
    float step;
    bool halfCircle;
    int entry;
};

std::unique_ptr<Cut_Profile> MakeProfile(int side, float mill, const Loops& loops)
{
    auto op = std::make_unique<Cut_Profile>();
    op->whichSide = side;
    op->ToolDef.type = ToolKind_EndMill;
    op->ToolDef.diameter = mill;
    op->startDepth = 0;
    op->finalDepth = 2;
    op->passDepth = 1;
    op->cutDirection = 0;
    op->cutEntryType = loops.entry;
    op->feedRate = 10;
    op->plungeRate = 2;
    op->rampRate = 3;
    op->rampAngle = 10;
    op->spindleSpeed = 1000;
    op->stockToLeave = 0;
    op->reliefPass = false;
    op->tabs = CNCTabs {};
    op->useTrochoidal = true;
    op->trochoidDiameter = loops.diameter;
    op->trochoidStepSize = loops.step;
    op->halfCircle = loops.halfCircle;
    return op;
}

std::shared_ptr<OP_INFO> BuildProfile(Cut_Profile& op, const Part& part)
{
    QList<Shape*> shapes;
    for (const Polygon& r : part.rings)
        shapes.append(MakePolyline(r.pts, true));
    auto info = MakePocketInfo(&op, shapes);
    CutBuilder builder;
    builder.GenerateTrochoidalProfileOp(info);
    Trochoid() = TrochoidState {};
    return info;
}

// How near the tool centre comes to the ring at the final depth.
double Reach(const OP_INFO& info, const Polygon& ring, float finalZ)
{
    const QList<Seg> edges = ring.Edges();
    double nearest = 1e30;
    for (const Move& m : CuttingMoves(info)) {
        if (m.from.z > finalZ + 1e-4f || m.to.z > finalZ + 1e-4f) continue;
        const Seg s { m.from.x, m.from.y, m.to.x, m.to.y };
        for (const Seg& e : edges)
            nearest = std::min(nearest, SegmentSegment(s, e));
    }
    return nearest;
}

// A lobed outline with holes that may come close to its edge and to each
// other, never touching.
Part RandomPart(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Part part;
    Polygon outline;
    const int corners = 4 + int(u(rng) * 16);
    const double radius = 15.0 + u(rng) * 20.0;
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * M_PI * (i + 0.3 * u(rng)) / corners;
        const double r = radius * (0.6 + 0.4 * u(rng));
        outline.pts.append(Point2(float(r * std::cos(a)), float(r * std::sin(a))));
    }
    part.rings.append(outline);
    const int wanted = int(u(rng) * 5);
    QList<Point2> centres;
    QList<double> sizes;
    for (int tries = 0; tries < 200 && part.rings.size() - 1 < wanted; ++tries) {
        const double cx = (u(rng) * 2 - 1) * radius, cy = (u(rng) * 2 - 1) * radius;
        const double size = 1.5 + u(rng) * 6.0;
        Polygon hole;
        const int sides = u(rng) < 0.5 ? 4 : 3 + int(u(rng) * 10);
        const double turn = u(rng) * M_PI;
        for (int k = 0; k < sides; ++k) {
            const double a = turn + 2.0 * M_PI * k / sides;
            hole.pts.append(Point2(float(cx + size * std::cos(a)), float(cy + size * std::sin(a))));
        }
        bool fits = outline.Contains(cx, cy) && outline.Distance(cx, cy) > size + 0.05;
        for (qsizetype k = 0; k < centres.size(); ++k)
            fits = fits && std::hypot(cx - centres[k].x, cy - centres[k].y) > size + sizes[k] + 0.05;
        if (fits) {
            part.rings.append(hole);
            centres.append(Point2(float(cx), float(cy)));
            sizes.append(size);
        }
    }
    return part;
}

std::unique_ptr<Cut_Pocket> MakeTrochoidalPocket(
    float mill, float stepOver, float loopDiameter, float loopStep)
{
    auto op = MakePocketOp<Cut_Pocket>(mill, stepOver);
    op->useTrochoidal = true;
    op->trochoidDiameter = loopDiameter;
    op->trochoidStepSize = loopStep;
    op->halfCircle = true;
    op->rasterAngle = 0.0f;
    return op;
}

std::shared_ptr<OP_INFO> BuildPocket(Cut_Pocket& op, const Layout& layout, CutBuilder& builder)
{
    auto info = MakePocketInfo(&op, ShapesOf(layout));
    builder.GeneratePocketOp(info, false, nullptr);
    Trochoid() = TrochoidState {};
    return info;
}

Layout LayoutOf(const QList<Polygon>& rings)
{
    Layout l;
    if (!rings.isEmpty()) l.outline = rings.first();
    l.islands = rings.mid(1);
    return l;
}

} // namespace

// A hole 0.01 to 20 mm from the outer edge: closer than the tool's width
// the hole and the edge share one wall, and no loop of either reaches
// through the web or past the other side.
TEST(TrochoidClearance, ProfileOfASquareWithAHoleStaysOnItsSide)
{
    const QList<Polygon> drawn
        = ReadCaseRings(QStringLiteral(QM_TEST_DATA_DIR "/trochoid-inside-hole-near-edge.txt"));
    ASSERT_EQ(drawn.size(), 2);
    struct Setting
    {
        float mill;
        Loops loops;
    };
    const Setting settings[] = {
        { 6.0f, { 2.7f, 0.9f, false, 0 } },
        { 6.0f, { 4.5f, 1.5f, true, 2 } },
        { 1.0f, { 0.9f, 0.15f, true, 0 } },
        { 1.0f, { 0.6f, 0.3f, false, 3 } },
    };
    for (const float gap : { 0.01f, 1.0f, 5.0f, 20.0f }) {
        const Part part = gap == 1.0f ? Part { drawn } : SquareWithHole(gap);
        for (const Setting& s : settings)
            for (const int side : { 1, 2 }) {
                SCOPED_TRACE(testing::Message()
                    << "gap " << gap << " mill " << s.mill << " loops " << s.loops.diameter << " step "
                    << s.loops.step << " entry " << s.loops.entry << " side " << side);
                auto op = MakeProfile(side, s.mill, s.loops);
                auto info = BuildProfile(*op, part);
                const Worst w = ProfileIntrusion(*info, part, side, s.mill / 2.0);
                EXPECT_GT(w.moves, 100);
                EXPECT_LE(w.intrusion, Clearance)
                    << w.bad << " of " << w.moves << " moves, the worst " << w.where.toStdString();
                // The loops still finish both the outline and the hole.
                for (const Polygon& ring : part.rings) {
                    EXPECT_LE(Reach(*info, ring, -2.0f), s.mill / 2.0 + 0.02);
                }
            }
    }
}

// Outlines that cross themselves are cut as the simple loops that bound
// their area, as the plain profile cuts them: no lobe grows into the next,
// and the loops come no nearer the outline than the plain profile's path.
TEST(TrochoidClearance, ProfileOfAnOutlineCrossingItselfStaysOnItsSide)
{
    const QList<QList<Point2>> outlines {
        { { 74.2689209f, 163.591019f }, { 17.4498005f, 82.8889236f }, { -24.7374516f, 144.584717f },
            { -70.8801651f, 170.855057f }, { -85.2714462f, 77.4598694f } },
        { { 0, 0 }, { 30, 20 }, { 30, 0 }, { 0, 20 } },
    };
    for (const QList<Point2>& corners : outlines)
        for (const int side : { 1, 2 }) {
            SCOPED_TRACE(testing::Message() << corners.size() << " corners, side " << side);
            const Part part { { Polygon { corners } } };
            auto plain = MakeProfile(side, 3.175f, { 1.5f, 0.4f, true, 0 });
            plain->useTrochoidal = false;
            auto plainInfo = MakePocketInfo(plain.get(), { MakePolyline(corners, true) });
            CutBuilder builder;
            builder.GenerateProfileOp(plainInfo, false);
            const double plainWorst = ProfileIntrusion(*plainInfo, part, side, 3.175 / 2.0).intrusion;

            auto op = MakeProfile(side, 3.175f, { 1.5f, 0.4f, true, 0 });
            auto info = BuildProfile(*op, part);
            const Worst w = ProfileIntrusion(*info, part, side, 3.175 / 2.0);
            EXPECT_GT(w.moves, 100);
            EXPECT_LE(w.intrusion, std::max(Clearance, plainWorst + 1e-5))
                << w.bad << " of " << w.moves << " moves, the worst " << w.where.toStdString();
        }
}

// Over random parts with holes near their edges and each other, every
// mill, loop, entry, side and direction: no cutting move reaches into the
// part or out past its other side.
TEST(TrochoidClearance, RandomProfilesStayOnTheirSide)
{
    int moves = 0;
    double worstSeen = -1e30;
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 rng(seed);
        const Part part = RandomPart(rng);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const float mill = float(1.0 + u(rng) * 5.0);
        Loops loops { float(mill * (0.2 + u(rng) * 0.8)), 0.0f, u(rng) < 0.5, int(u(rng) * 4) };
        loops.step = loops.diameter * float(0.15 + u(rng) * 0.35);
        const int side = u(rng) < 0.5 ? 1 : 2;
        auto op = MakeProfile(side, mill, loops);
        op->cutDirection = u(rng) < 0.5 ? 0 : 1;
        SCOPED_TRACE(testing::Message()
            << "seed " << seed << " holes " << part.rings.size() - 1 << " mill " << mill << " loops "
            << loops.diameter << " step " << loops.step << " entry " << loops.entry << " side " << side);
        auto info = BuildProfile(*op, part);
        const Worst w = ProfileIntrusion(*info, part, side, mill / 2.0);
        moves += w.moves;
        worstSeen = std::max(worstSeen, w.intrusion);
        EXPECT_LE(w.intrusion, Clearance)
            << w.bad << " of " << w.moves << " moves, the worst " << w.where.toStdString();
    }
    EXPECT_GT(moves, 10000);
    RecordProperty("worst_intrusion_mm", QString::number(worstSeen).toStdString());
}

// The pocket whose outline pass crossed its island at full depth, and the
// same outline without the island: no move comes nearer a wall than the
// tool's radius.
TEST(TrochoidClearance, PocketMovesKeepTheRadiusFromOutlineAndIsland)
{
    const QList<Polygon> rings
        = ReadCaseRings(QStringLiteral(QM_TEST_DATA_DIR "/pocket-trochoidal-island-link-2.05.txt"));
    ASSERT_EQ(rings.size(), 2);
    struct Case
    {
        bool island;
        float mill, stepOver, loopDiameter, loopStep;
        int method, outline, direction;
    };
    const Case cases[] = {
        { true, 3.175f, 0.635f, 1.0f, 0.5f, 1, 1, 0 },
        { true, 3.175f, 0.635f, 1.5f, 1.0f, 1, 1, 1 },
        { true, 3.175f, 0.635f, 1.5f, 0.5f, 1, 2, 0 },
        { true, 3.175f, 0.635f, 1.5f, 0.2f, 0, 1, 1 },
        { false, 1.0f, 0.5f, 0.5f, 0.15f, 0, 1, 0 },
        { false, 1.0f, 0.5f, 0.8f, 0.3f, 1, 1, 1 },
        { false, 3.175f, 1.2f, 2.0f, 0.6f, 0, 2, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "island " << c.island << " mill " << c.mill << " loops "
                                        << c.loopDiameter << " step " << c.loopStep << " method " << c.method
                                        << " outline " << c.outline << " direction " << c.direction);
        const Layout layout = LayoutOf(c.island ? rings : rings.mid(0, 1));
        auto op = MakeTrochoidalPocket(c.mill, c.stepOver, c.loopDiameter, c.loopStep);
        op->pocketMethod = c.method;
        op->outlinePass = c.outline;
        op->cutDirection = c.direction;
        CutBuilder builder;
        auto info = BuildPocket(*op, layout, builder);
        ASSERT_GT(CuttingMoves(*info).size(), 100);
        QString where;
        EXPECT_LE(WorstIntrusion(*info, layout, c.mill / 2.0, where), Clearance) << where.toStdString();
        builder.DeleteGenerated();
    }
}

// Rows alone, without an outline pass, reach neither the narrow arms of the
// region nor the bands between them: whatever loops the pocket adds, it
// leaves nothing wider than the step-over, as the plain raster pocket.
TEST(TrochoidClearance, RasterPocketLeavesNothingWiderThanTheStepOver)
{
    const QList<Polygon> rings
        = ReadCaseRings(QStringLiteral(QM_TEST_DATA_DIR "/pocket-trochoidal-raster-uncut.txt"));
    ASSERT_EQ(rings.size(), 2);
    const Layout layout = LayoutOf(rings);
    const float stepOver = 2.4f;
    for (const float loopDiameter : { 1.0f, 2.0f, 3.0f }) {
        for (const float angle : { 0.0f, 35.0f }) {
            SCOPED_TRACE(testing::Message() << "loops " << loopDiameter << " angle " << angle);
            auto op = MakeTrochoidalPocket(6.0f, stepOver, loopDiameter, 0.5f);
            op->pocketMethod = 1;
            op->outlinePass = 0;
            op->rasterAngle = angle;
            CutBuilder builder;
            auto info = BuildPocket(*op, layout, builder);
            const double cell = 0.2;
            QString where;
            const double left
                = WorstUncovered(*info, layout, 3.0, -op->finalDepth, cell, 2.0 * stepOver, where);
            EXPECT_LE(left, stepOver + cell + 0.03) << "at " << where.toStdString();
            EXPECT_LE(WorstIntrusion(*info, layout, 3.0, where), Clearance) << where.toStdString();
            builder.DeleteGenerated();
        }
    }
}

// Over random pockets with and without islands, both methods and every
// outline pass: no move below the material top comes nearer a wall than
// the tool's radius, and the final level leaves nothing wider than the
// step-over.
TEST(TrochoidClearance, RandomPocketsKeepTheRadiusAndLeaveNoMoreThanTheStepOver)
{
    int pockets = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(1000 + seed);
        Part part = RandomPart(rng);
        // Half the size keeps the many loops of the finer mills quick.
        for (Polygon& ring : part.rings)
            for (Point2& p : ring.pts)
                p = p * 0.5f;
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const Layout layout = LayoutOf(seed % 4 == 0 ? part.rings.mid(0, 1) : part.rings);
        const float mill = float(1.5 + u(rng) * 4.5);
        const float stepOver = mill * float(0.2 + u(rng) * 0.6);
        auto op = MakeTrochoidalPocket(mill, stepOver, float(mill * (0.2 + u(rng) * 0.8)), 0.0f);
        op->trochoidStepSize = op->trochoidDiameter * float(0.15 + u(rng) * 0.35);
        op->halfCircle = u(rng) < 0.5;
        op->pocketMethod = int(seed % 2);
        op->outlinePass = int(seed / 2 % 3);
        op->cutDirection = int(seed / 3 % 2);
        // Pockets take no spiral entry.
        const int entries[] = { 0, 1, 3 };
        op->cutEntryType = entries[int(u(rng) * 3)];
        op->rasterAngle = float(u(rng) * 180.0);
        SCOPED_TRACE(testing::Message()
            << "seed " << seed << " islands " << layout.islands.size() << " mill " << mill << " step-over "
            << stepOver << " loops " << op->trochoidDiameter << " step " << op->trochoidStepSize << " method "
            << op->pocketMethod << " outline " << op->outlinePass << " entry " << op->cutEntryType);
        CutBuilder builder;
        auto info = BuildPocket(*op, layout, builder);
        ASSERT_FALSE(info->toolpaths.isEmpty());
        ++pockets;
        QString where;
        EXPECT_LE(WorstIntrusion(*info, layout, mill / 2.0, where), Clearance) << where.toStdString();
        const double cell = std::clamp(stepOver / 4.0, 0.08, 0.25);
        const double left
            = WorstUncovered(*info, layout, mill / 2.0, -op->finalDepth, cell, 1.5 * stepOver, where);
        EXPECT_LE(left, stepOver + cell + 0.03) << "at " << where.toStdString();
        builder.DeleteGenerated();
    }
    EXPECT_EQ(pockets, 12);
}

namespace {

// The moves of a build that run at a level (feed moves and plunges alike),
// or the parts of them below it, bucketed so the nearest of them to a point
// is found within a cap.
class MovesAtLevel
{
public:
    enum Reach
    {
        AtOrBelow,
        Below
    };

    MovesAtLevel(const OP_INFO& info, float z, double cap, Reach reach = AtOrBelow)
        : cap(cap)
    {
        const double below = double(z) - 1e-4;
        for (const Move& m : CuttingMoves(info)) {
            if (reach == AtOrBelow) {
                if (m.from.z <= z + 1e-4f && m.to.z <= z + 1e-4f)
                    segs.append({ m.from.x, m.from.y, m.to.x, m.to.y });
                continue;
            }
            const double za = m.from.z, zb = m.to.z;
            if (za >= below && zb >= below) continue;
            // The stretch of a sloping move below the level.
            double t0 = 0.0, t1 = 1.0;
            if (za >= below) t0 = (za - below) / (za - zb);
            if (zb >= below) t1 = (below - za) / (zb - za);
            const double dx = double(m.to.x) - m.from.x, dy = double(m.to.y) - m.from.y;
            segs.append({ m.from.x + t0 * dx, m.from.y + t0 * dy, m.from.x + t1 * dx, m.from.y + t1 * dy });
        }
        for (int i = 0; i < segs.size(); ++i) {
            const Seg& s = segs[i];
            for (long long cx = Cell(std::min(s.ax, s.bx)); cx <= Cell(std::max(s.ax, s.bx)); ++cx)
                for (long long cy = Cell(std::min(s.ay, s.by)); cy <= Cell(std::max(s.ay, s.by)); ++cy)
                    cells[Key(cx, cy)].append(i);
        }
    }

    // Rings of cells outwards, until the nearest move found lies nearer
    // than any cell farther out could.
    double Nearest(double x, double y) const
    {
        double best = cap;
        const long long cx = Cell(x), cy = Cell(y);
        for (long long k = 0; double(k - 1) * Size < std::min(best, cap); ++k)
            for (long long i = cx - k; i <= cx + k; ++i)
                for (long long j = cy - k; j <= cy + k; ++j) {
                    if (std::max(std::llabs(i - cx), std::llabs(j - cy)) != k) continue;
                    const auto it = cells.constFind(Key(i, j));
                    if (it == cells.constEnd()) continue;
                    for (int q : *it)
                        best = std::min(best, PointSegment(x, y, segs[q]));
                }
        return best;
    }

private:
    static constexpr double Size = 0.5;
    static long long Cell(double v) { return (long long)std::floor(v / Size); }
    static long long Key(long long cx, long long cy) { return cx * 1000003LL + cy; }

    double cap;
    QList<Seg> segs;
    QHash<long long, QList<int>> cells;
};

// How much farther than the tool's radius the points of the part's edge that
// the plain profile's tool touches at the final depth lie from every
// trochoidal move at that depth, at worst, sampled every 0.02 mm: the wall
// the plain profile cuts that the loops leave.
double WorstWallMiss(
    const Part& part, const OP_INFO& plain, const OP_INFO& trochoidal, float z, double radius, QString& where)
{
    const MovesAtLevel plainReach(plain, z, radius + 1.0);
    const MovesAtLevel reach(trochoidal, z, radius + 20.0);
    double worst = 0.0;
    for (const Seg& e : part.Edges()) {
        const double length = std::hypot(e.bx - e.ax, e.by - e.ay);
        const int steps = std::max(1, int(std::ceil(length / 0.02)));
        for (int k = 0; k <= steps; ++k) {
            const double t = double(k) / steps;
            const double x = e.ax + t * (e.bx - e.ax), y = e.ay + t * (e.by - e.ay);
            // The plain tool keeps its radius and a thousandth of a millimetre.
            if (plainReach.Nearest(x, y) > radius + 2e-3) continue;
            const double miss = reach.Nearest(x, y) - radius;
            if (miss > worst) {
                worst = miss;
                where = QString("(%1, %2)").arg(x).arg(y);
            }
        }
    }
    return worst;
}

std::shared_ptr<OP_INFO> BuildPlainProfile(Cut_Profile& op, const Part& part)
{
    QList<Shape*> shapes;
    for (const Polygon& r : part.rings)
        shapes.append(MakePolyline(r.pts, true));
    auto info = MakePocketInfo(&op, shapes);
    CutBuilder builder;
    builder.GenerateProfileOp(info, false);
    return info;
}

// How far the loops along a long straight wall stay from the plain tool's
// path beside it at most, between the loops in the middle of the wall: the
// scallop of loops of that size and step with that mill (where the loops of
// a later pass come short there, the plain cut that makes up for them says
// nothing of the loops; round loops give the least it can be).
double StraightWallScallop(float mill, const Loops& loops)
{
    const float w = 8.0f * mill;
    const Part box { { Polygon { { Point2(0, 0), Point2(3 * w, 0), Point2(3 * w, w), Point2(0, w) } } } };
    auto op = MakeProfile(1, mill, loops);
    auto info = BuildProfile(*op, box);
    const MovesAtLevel reach(*info, -op->finalDepth, mill + 5.0);
    double worst = 0.0;
    for (double x = w; x <= 2.0 * w; x += 0.01)
        worst = std::max(worst, reach.Nearest(x, mill / 2.0));
    // Never less than the scallop of round loops, a step apart.
    const double R = loops.diameter / 2.0, half = std::min(R, loops.step / 2.0);
    return std::max(worst, R - std::sqrt(R * R - half * half));
}

// The part's walls the plain profile reaches and the trochoidal one misses
// by more than the loops' scallop, for an inside profile of a part.
struct WallMiss
{
    double miss = 0.0;
    double scallop = 0.0;
    double intrusion = 0.0;
    QString where;
};

WallMiss InsideWallMiss(const Part& part, float mill, const Loops& loops, int direction = 0)
{
    WallMiss out;
    auto plain = MakeProfile(1, mill, loops);
    plain->useTrochoidal = false;
    plain->cutDirection = direction;
    auto plainInfo = BuildPlainProfile(*plain, part);
    auto op = MakeProfile(1, mill, loops);
    op->cutDirection = direction;
    auto info = BuildProfile(*op, part);
    out.scallop = StraightWallScallop(mill, loops);
    out.miss = WorstWallMiss(part, *plainInfo, *info, -op->finalDepth, mill / 2.0, out.where);
    out.intrusion = ProfileIntrusion(*info, part, 1, mill / 2.0).intrusion;
    return out;
}

} // namespace

// A body with a head behind a neck narrower than the 6 mm mill: the plain
// profile cuts a ring in the head. Whatever the loops' size, the trochoidal
// profile cuts every wall the plain one reaches, with loops where they fit
// and without where they do not, and never past the radius.
TEST(TrochoidClearance, KeyholeInsideProfileCutsEveryWallThePlainProfileCuts)
{
    const QList<Polygon> drawn
        = ReadCaseRings(QStringLiteral(QM_TEST_DATA_DIR "/trochoid-inside-keyhole-head-dropped.txt"));
    ASSERT_EQ(drawn.size(), 1);
    ASSERT_EQ(drawn[0].pts.size(), 12);
    const Part part { drawn };
    for (const float mill : { 3.0f, 6.0f })
        for (const float fraction : { 0.3f, 0.45f, 0.6f, 0.75f, 0.9f })
            for (const bool halfCircle : { true, false }) {
                const float diameter = mill * fraction;
                const Loops loops { diameter, diameter * 0.2f, halfCircle, halfCircle ? 0 : 2 };
                SCOPED_TRACE(testing::Message() << "mill " << mill << " loops " << diameter << " half circle "
                                                << halfCircle << " entry " << loops.entry);
                const WallMiss w = InsideWallMiss(part, mill, loops);
                EXPECT_LE(w.miss, w.scallop + 0.005)
                    << "scallop " << w.scallop << " at " << w.where.toStdString();
                EXPECT_LE(w.intrusion, Clearance);
            }
}

// Not run with the suite: random inside profiles of two lobes joined by a
// neck of 0.6 to 1.6 mills, some with holes, for the figures of how much
// wall the loops leave beyond their scallop.
TEST(TrochoidClearance, DISABLED_RandomInsideProfilesWithNecksAndHolesCutEveryWall)
{
    int cases = 0, over = 0, overHalf = 0, badClearance = 0;
    double worstExcess = 0.0, worstIntrusion = -1e30;
    const int count = qEnvironmentVariableIntValue("QM_SWEEP_CASES") > 0
        ? qEnvironmentVariableIntValue("QM_SWEEP_CASES")
        : 200;
    const int only = qEnvironmentVariableIntValue("QM_SWEEP_SEED");
    for (int seed = 1; seed <= count; ++seed) {
        if (only > 0 && seed != only) continue;
        std::mt19937 rng(7000 + unsigned(seed));
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const double mill = 1.0 + u(rng) * 5.0;
        const double neck = mill * (0.6 + u(rng) * 1.0);
        // Two star-shaped lobes, the second to the right, joined by a neck.
        const double ra = 4.0 * mill * (0.6 + u(rng)), rb = mill * (1.2 + u(rng) * 3.0);
        const double gap = mill * (0.5 + u(rng) * 3.0);
        const double cx = ra + gap + rb;
        const int corners = 5 + int(u(rng) * 12);
        const auto lobe = [&](double radius, double a) {
            return radius * (0.85 + 0.15 * std::sin(3.0 * a + seed) * (0.5 + 0.5 * std::cos(a)));
        };
        Polygon outline;
        const double ta = std::asin(std::min(0.9, neck / 2.0 / (0.85 * ra)));
        const double tb = std::asin(std::min(0.9, neck / 2.0 / (0.85 * rb)));
        for (int i = 0; i <= corners * 2; ++i) {
            const double a = ta + (2.0 * M_PI - 2.0 * ta) * i / (corners * 2);
            const double r = a == ta || i == corners * 2 ? 0.85 * ra : lobe(ra, a);
            outline.pts.append(Point2(float(r * std::cos(a)), float(r * std::sin(a))));
        }
        outline.pts.last() = Point2(float(0.85 * ra * std::cos(ta)), float(-neck / 2.0));
        outline.pts.first() = Point2(float(0.85 * ra * std::cos(ta)), float(neck / 2.0));
        const int bc = 3 + int(u(rng) * 8);
        for (int i = 0; i <= bc * 2; ++i) {
            const double a = M_PI + tb + (2.0 * M_PI - 2.0 * tb) * i / (bc * 2);
            const double r = i == 0 || i == bc * 2 ? 0.85 * rb : lobe(rb, a);
            Point2 p(float(cx + r * std::cos(a)), float(r * std::sin(a)));
            if (i == 0) p.y = float(-neck / 2.0);
            if (i == bc * 2) p.y = float(neck / 2.0);
            outline.pts.append(p);
        }
        Part part { { outline } };
        // Holes inside the larger lobe, clear of its edge and of each other.
        const int holes = int(u(rng) * 3);
        for (int h = 0, tries = 0; h < holes && tries < 50; ++tries) {
            const double hx = (u(rng) * 2 - 1) * ra * 0.6, hy = (u(rng) * 2 - 1) * ra * 0.6;
            const double size = mill * (0.3 + u(rng) * 1.5);
            Polygon hole;
            const int sides = 3 + int(u(rng) * 6);
            for (int k = 0; k < sides; ++k) {
                const double a = 2.0 * M_PI * k / sides;
                hole.pts.append(Point2(float(hx + size * std::cos(a)), float(hy + size * std::sin(a))));
            }
            bool fits = outline.Contains(hx, hy) && outline.Distance(hx, hy) > size + 0.3 * mill;
            for (qsizetype k = 1; k < part.rings.size(); ++k)
                fits = fits && part.rings[k].Distance(hx, hy) > size + 0.3 * mill;
            if (fits) {
                part.rings.append(hole);
                ++h;
            }
        }
        const float diameter = float(mill * (0.2 + u(rng) * 0.8));
        const Loops loops { diameter, diameter * float(0.15 + u(rng) * 0.35), u(rng) < 0.5, int(u(rng) * 4) };
        const int direction = u(rng) < 0.5 ? 0 : 1;
        const WallMiss w = InsideWallMiss(part, float(mill), loops, direction);
        const double excess = w.miss - w.scallop;
        ++cases;
        if (excess > 0.01) ++over;
        if (excess > 0.5) ++overHalf;
        if (w.intrusion > Clearance) ++badClearance;
        worstIntrusion = std::max(worstIntrusion, w.intrusion);
        if (excess > worstExcess) worstExcess = excess;
        if (excess > 0.01 || w.intrusion > Clearance)
            std::printf("seed %d mill %.3f neck %.3f holes %d loops %.3f step %.3f half %d entry %d dir %d: "
                        "miss %.4f scallop %.4f intrusion %.6f at %s\n",
                seed, mill, neck, int(part.rings.size() - 1), loops.diameter, loops.step,
                int(loops.halfCircle), loops.entry, direction, w.miss, w.scallop, w.intrusion,
                qPrintable(w.where));
    }
    std::printf("%d cases: %d leave wall beyond the scallop + 0.01 (%d beyond 0.5 mm), worst excess %.4f mm; "
                "%d come inside the radius, worst intrusion %.6f mm\n",
        cases, over, overHalf, worstExcess, badClearance, worstIntrusion);
}

namespace {

// Builds the profile of the part's outline with the given tab points, with
// loops or as the plain profile.
std::shared_ptr<OP_INFO> BuildWithTabs(Cut_Profile& op, const Part& part, const QList<Point2>& tabs)
{
    QList<Shape*> shapes;
    for (const Polygon& r : part.rings)
        shapes.append(MakePolyline(r.pts, true));
    shapes.first()->SetTabs(tabs, true);
    auto info = MakePocketInfo(&op, shapes);
    CutBuilder builder;
    if (op.useTrochoidal)
        builder.GenerateTrochoidalProfileOp(info);
    else
        builder.GenerateProfileOp(info, false);
    Trochoid() = TrochoidState {};
    return info;
}

// The lowest point any move of the build reaches.
double Lowest(const OP_INFO& info, QString& where)
{
    double lowest = 1e30;
    for (const Toolpath& t : info.toolpaths)
        for (const ToolpathVert& v : t.verts)
            if (v.x != Toolpath::NotGiven && v.z < lowest) {
                lowest = v.z;
                where = QString("(%1, %2, %3)").arg(v.x).arg(v.y).arg(v.z);
            }
    return lowest;
}

// As WorstWallMiss, leaving out the points of the edge within `skip` of a tab.
double WorstWallMissBesideTabs(const Part& part, const OP_INFO& plain, const OP_INFO& trochoidal, float z,
    double radius, const QList<Point2>& tabs, double skip, QString& where)
{
    const MovesAtLevel plainReach(plain, z, radius + 1.0);
    const MovesAtLevel reach(trochoidal, z, radius + 20.0);
    double worst = 0.0;
    for (const Seg& e : part.Edges()) {
        const double length = std::hypot(e.bx - e.ax, e.by - e.ay);
        const int steps = std::max(1, int(std::ceil(length / 0.02)));
        for (int k = 0; k <= steps; ++k) {
            const double t = double(k) / steps;
            const double x = e.ax + t * (e.bx - e.ax), y = e.ay + t * (e.by - e.ay);
            bool nearTab = false;
            for (const Point2& tab : tabs)
                nearTab = nearTab || std::hypot(x - tab.x, y - tab.y) <= skip;
            if (nearTab || plainReach.Nearest(x, y) > radius + 2e-3) continue;
            const double miss = reach.Nearest(x, y) - radius;
            if (miss > worst) {
                worst = miss;
                where = QString("(%1, %2)").arg(x).arg(y);
            }
        }
    }
    return worst;
}

// Positions along the rings of a part, as distances from each ring's first
// corner.
class RingWalk
{
public:
    explicit RingWalk(const Part& part)
        : part(part)
    {
        for (const Polygon& ring : part.rings) {
            QList<double> at { 0.0 };
            for (const Seg& e : ring.Edges())
                at.append(at.last() + std::hypot(e.bx - e.ax, e.by - e.ay));
            starts.append(at);
        }
    }

    struct Pos
    {
        int ring = 0;
        double along = 0.0;
    };

    // The position of the edge nearest p.
    Pos Foot(const Point2& p) const
    {
        Pos best;
        double nearest = 1e30;
        for (int q = 0; q < part.rings.size(); ++q) {
            const QList<Seg> edges = part.rings[q].Edges();
            for (int e = 0; e < edges.size(); ++e) {
                const Seg& s = edges[e];
                const double len = starts[q][e + 1] - starts[q][e];
                const double t = len > 0
                    ? std::clamp(
                        ((p.x - s.ax) * (s.bx - s.ax) + (p.y - s.ay) * (s.by - s.ay)) / (len * len), 0.0, 1.0)
                    : 0.0;
                const double d
                    = std::hypot(p.x - (s.ax + t * (s.bx - s.ax)), p.y - (s.ay + t * (s.by - s.ay)));
                if (d < nearest) {
                    nearest = d;
                    best = { q, starts[q][e] + t * len };
                }
            }
        }
        return best;
    }
    double Length(int ring) const { return starts[ring].last(); }
    Point2 At(const Pos& p) const
    {
        const QList<double>& at = starts[p.ring];
        const double along = std::fmod(std::fmod(p.along, Length(p.ring)) + Length(p.ring), Length(p.ring));
        const qsizetype e = std::clamp<qsizetype>(
            std::upper_bound(at.begin(), at.end(), along) - at.begin() - 1, 0, at.size() - 2);
        const Seg s = part.rings[p.ring].Edges()[e];
        const double len = at[e + 1] - at[e];
        const double t = len > 0 ? (along - at[e]) / len : 0.0;
        return Point2(float(s.ax + t * (s.bx - s.ax)), float(s.ay + t * (s.by - s.ay)));
    }
    // How far apart two positions on one ring lie along it, the shorter way.
    double Apart(const Pos& a, const Pos& b) const
    {
        if (a.ring != b.ring) return 1e30;
        const double d = std::fabs(a.along - b.along);
        return std::min(d, Length(a.ring) - d);
    }

private:
    const Part& part;
    QList<QList<double>> starts;
};

// Samples of the edge this far apart along it.
constexpr double EdgeSpacing = 0.02;
// A tab's wall stands where no move below the tab's top passes within the
// tool's radius and this: the plain profile keeps it there.
constexpr double StandsBeyond = 0.1;
// And the trochoidal profile keeps it where its moves stay this far beyond
// the radius from it.
constexpr double KeptBeyond = 0.03;

float TabTop(const Cut_Profile& op)
{
    const float z0 = -op.startDepth, zf = -op.finalDepth;
    return op.tabs.tabType == 0 || op.tabs.thickness >= z0 - zf ? z0 : zf + op.tabs.thickness;
}

// A tab's wall, the part's edge within half the tab's length of it, as the
// two profiles leave it below the tab's top: how much of it the plain
// profile keeps standing, how much of that the trochoidal one cuts, and
// how near the trochoidal tool comes to it there.
struct TabWallFigure
{
    double standing = 0.0;
    double cut = 0.0;
    double nearest = 1e30;
};

TabWallFigure TabWallAsLeft(const RingWalk& walk, const MovesAtLevel& plainBelow,
    const MovesAtLevel& trochoidalBelow, const Point2& tab, double tabLength, double radius)
{
    TabWallFigure out;
    const RingWalk::Pos foot = walk.Foot(tab);
    const int steps = int(std::floor(tabLength / 2.0 / EdgeSpacing));
    for (int k = -steps; k <= steps; ++k) {
        const Point2 p = walk.At({ foot.ring, foot.along + k * EdgeSpacing });
        if (plainBelow.Nearest(p.x, p.y) < radius + StandsBeyond) continue;
        out.standing += EdgeSpacing;
        const double d = trochoidalBelow.Nearest(p.x, p.y) - radius;
        out.nearest = std::min(out.nearest, d);
        if (d < KeptBeyond) out.cut += EdgeSpacing;
    }
    return out;
}

// How much farther than the radius the edge the plain tool reaches at the
// final depth lies from every trochoidal move there, at worst, leaving out
// each tab's own stretch: within `skip` along the edge of it.
double WallMissBeyondTabs(const RingWalk& walk, const Part& part, const MovesAtLevel& plainReach,
    const MovesAtLevel& reach, double radius, const QList<Point2>& tabs, double skip, QString& where)
{
    QList<RingWalk::Pos> feet;
    for (const Point2& t : tabs)
        feet.append(walk.Foot(t));
    double worst = 0.0;
    for (int q = 0; q < part.rings.size(); ++q)
        for (double along = 0.0; along < walk.Length(q); along += EdgeSpacing) {
            const RingWalk::Pos at { q, along };
            bool own = false;
            for (const RingWalk::Pos& f : feet)
                own = own || walk.Apart(f, at) <= skip;
            const Point2 p = walk.At(at);
            if (own || plainReach.Nearest(p.x, p.y) > radius + 2e-3) continue;
            if (const double miss = reach.Nearest(p.x, p.y) - radius; miss > worst) {
                worst = miss;
                where = QString("(%1, %2)").arg(p.x).arg(p.y);
            }
        }
    return worst;
}

bool DroppedOverlappedTabs(const Cut_Profile& op)
{
    for (const QString& w : op.messages.warnings)
        if (w.contains(QStringLiteral("overlapped tab"))) return true;
    return false;
}

} // namespace

// Parts a little wider than the mill, where the loops no longer fit across
// them: the 70.26 x 10.92 mm rectangle whose two tabs of every type the
// loops cut away over their whole length (with loops of 0.99 and 0.77 mill,
// beyond half its width with the mill), two rooms joined by a passage 1.2
// mills wide with tabs on both its walls, and a narrow L with tabs near its
// corners. For every tab type and entry: every tab's wall the plain profile
// keeps standing below the tab's top, the trochoidal one keeps too, along
// its whole length, and deletes none of these tabs; no move goes below the
// final depth or nearer the part than the radius; and beyond the tabs the
// walls are cut as well as without tabs.
TEST(TrochoidClearance, NarrowPartsKeepTheTabsThePlainProfileKeeps)
{
    const QList<Polygon> rectangle
        = ReadCaseRings(QStringLiteral(QM_TEST_DATA_DIR "/trochoid-tabs-narrow-rectangle.txt"));
    ASSERT_EQ(rectangle.size(), 1);
    const float mill = 6.2f, tabLength = 9.04f;
    const float y = rectangle[0].pts[2].y;
    const Polygon rooms { { Point2(0, 0), Point2(30, 0), Point2(30, 8.28f), Point2(48, 8.28f), Point2(48, 0),
        Point2(78, 0), Point2(78, 24), Point2(48, 24), Point2(48, 15.72f), Point2(30, 15.72f), Point2(30, 24),
        Point2(0, 24) } };
    const Polygon ell { { Point2(0, 0), Point2(60, 0), Point2(60, 11), Point2(11, 11), Point2(11, 40),
        Point2(0, 40) } };
    struct Case
    {
        const char* name;
        Part part;
        QList<Point2> tabs;
        int side;
        float loops;
    };
    const Case cases[] = {
        { "rectangle", Part { rectangle }, { Point2(-17.5f, -y), Point2(17.5f, y) }, 1, 0.99f * mill },
        { "rectangle", Part { rectangle }, { Point2(-17.5f, -y), Point2(17.5f, y) }, 1, 0.77f * mill },
        { "passage", Part { { rooms } }, { Point2(39, 8.28f), Point2(36, 15.72f), Point2(15, 0) }, 1,
            0.99f * mill },
        { "L", Part { { ell } }, { Point2(6, 0), Point2(60, 5.5f), Point2(11, 16), Point2(4, 40) }, 1,
            0.99f * mill },
    };
    for (const Case& c : cases) {
        const RingWalk walk(c.part);
        for (const int entry : { 0, 1, 2, 3 }) {
            const Loops loops { c.loops, 0.76f, true, entry };
            const auto setUp = [&](Cut_Profile& op) {
                op.cutEntryType = entry;
                op.finalDepth = 2.73f;
                op.passDepth = 0.91f;
                op.tabs.size = tabLength;
                op.tabs.thickness = 1.0f;
            };
            auto bare = MakeProfile(c.side, mill, loops);
            setUp(*bare);
            const auto bareInfo = BuildWithTabs(*bare, c.part, c.tabs);
            for (const int type : { 0, 1, 2 }) {
                SCOPED_TRACE(testing::Message()
                    << c.name << " loops " << c.loops << " entry " << entry << " tab type " << type);
                auto plain = MakeProfile(c.side, mill, loops);
                plain->useTrochoidal = false;
                setUp(*plain);
                plain->tabs.enabled = true;
                plain->tabs.tabType = type;
                const auto plainInfo = BuildWithTabs(*plain, c.part, c.tabs);
                auto op = MakeProfile(c.side, mill, loops);
                setUp(*op);
                op->tabs.enabled = true;
                op->tabs.tabType = type;
                const auto info = BuildWithTabs(*op, c.part, c.tabs);
                EXPECT_FALSE(DroppedOverlappedTabs(*op)) << op->messages.warnings.join(' ').toStdString();

                const float top = TabTop(*op), finalZ = -op->finalDepth;
                const MovesAtLevel plainBelow(*plainInfo, top, mill / 2.0 + 1.0, MovesAtLevel::Below);
                const MovesAtLevel below(*info, top, mill / 2.0 + 1.0, MovesAtLevel::Below);
                for (const Point2& tab : c.tabs) {
                    const TabWallFigure f
                        = TabWallAsLeft(walk, plainBelow, below, tab, tabLength, mill / 2.0);
                    EXPECT_GT(f.standing, 0.0) << "tab at " << tab.x << ", " << tab.y;
                    EXPECT_EQ(f.cut, 0.0) << "of " << f.standing << " mm of the wall of the tab at " << tab.x
                                          << ", " << tab.y << "; nearest " << f.nearest;
                }
                QString where;
                EXPECT_GE(Lowest(*info, where), finalZ - 1e-4) << where.toStdString();
                const Worst w = ProfileIntrusion(*info, c.part, c.side, mill / 2.0);
                EXPECT_LE(w.intrusion, Clearance) << w.where.toStdString();
                const double skip = 0.5 * tabLength + mill / 2.0 + c.loops / 2.0;
                const MovesAtLevel plainReach(*plainInfo, finalZ, mill / 2.0 + 1.0);
                const double missBare = WallMissBeyondTabs(walk, c.part, plainReach,
                    MovesAtLevel(*bareInfo, finalZ, mill / 2.0 + 2.0), mill / 2.0, c.tabs, skip, where);
                const double miss = WallMissBeyondTabs(walk, c.part, plainReach,
                    MovesAtLevel(*info, finalZ, mill / 2.0 + 2.0), mill / 2.0, c.tabs, skip, where);
                EXPECT_LE(miss, missBare + 0.005) << "at " << where.toStdString();
            }
        }
    }
}

// The 40 x 20 mm rectangle whose spiral entry over tabs kept descending past
// the final depth, and whose loops left wall far from any tab: inside and
// outside, 3 and 4 tabs of every type, every entry and 1 to 3 depth passes.
// No move goes below the final depth; the part is held by the tabs only, as
// the plain profile holds it, so every wall the plain profile's final pass
// reaches beyond the tab, the tool and a loop is reached at the final depth;
// and no move comes nearer the part than the tool's radius.
TEST(TrochoidClearance, TabsKeepTheFinalDepthAndThePlainProfilesWalls)
{
    const QList<Polygon> drawn
        = ReadCaseRings(QStringLiteral(QM_TEST_DATA_DIR "/trochoid-tabs-rectangle.txt"));
    ASSERT_EQ(drawn.size(), 1);
    const Part part { drawn };
    const RingWalk walk(part);
    const float mill = 6.0f, tabLength = 6.0f;
    const QList<Point2> four { Point2(11.1f, 0), Point2(40, 1.1f), Point2(28.9f, 20), Point2(0, 18.9f) };
    struct Setting
    {
        int tabs;
        Loops loops;
    };
    const Setting settings[] = {
        { 3, { 3.6f, 0.72f, false, 0 } },
        { 4, { 2.4f, 0.72f, false, 0 } },
    };
    for (const Setting& s : settings) {
        const QList<Point2> tabs = four.mid(0, s.tabs);
        const double skip = 0.5 * tabLength + mill / 2.0 + s.loops.diameter / 2.0;
        const double scallop = StraightWallScallop(mill, s.loops);
        for (const int side : { 1, 2 })
            for (const int type : { 0, 1, 2 })
                for (const int entry : { 0, 1, 2, 3 })
                    for (const int passes : { 1, 2, 3 }) {
                        SCOPED_TRACE(testing::Message()
                            << s.tabs << " tabs, loops " << s.loops.diameter << " side " << side
                            << " tab type " << type << " entry " << entry << " passes " << passes);
                        const auto setUp = [&](Cut_Profile& op) {
                            op.cutEntryType = entry;
                            op.passDepth = op.finalDepth / float(passes);
                            op.tabs.enabled = true;
                            op.tabs.size = tabLength;
                            op.tabs.thickness = 1.0f;
                            op.tabs.tabType = type;
                        };
                        auto plain = MakeProfile(side, mill, s.loops);
                        plain->useTrochoidal = false;
                        setUp(*plain);
                        auto plainInfo = BuildWithTabs(*plain, part, tabs);
                        auto op = MakeProfile(side, mill, s.loops);
                        setUp(*op);
                        auto info = BuildWithTabs(*op, part, tabs);
                        const float finalZ = -op->finalDepth;
                        QString where;
                        EXPECT_GE(Lowest(*info, where), finalZ - 1e-4) << where.toStdString();
                        // The tabs keep their material: nothing below
                        // their top comes within the radius of one.
                        const float tabTop = finalZ + op->tabs.thickness;
                        double nearestTab = 1e30;
                        for (const Move& m : CuttingMoves(*info)) {
                            if (m.from.z >= tabTop - 1e-4f && m.to.z >= tabTop - 1e-4f) continue;
                            const Seg seg { m.from.x, m.from.y, m.to.x, m.to.y };
                            for (const Point2& tab : tabs)
                                nearestTab = std::min(nearestTab, PointSegment(tab.x, tab.y, seg));
                        }
                        EXPECT_GE(nearestTab, mill / 2.0 - Clearance);
                        // And along their length, where the plain profile
                        // keeps them standing.
                        const MovesAtLevel plainBelow(
                            *plainInfo, tabTop, mill / 2.0 + 1.0, MovesAtLevel::Below);
                        const MovesAtLevel below(*info, tabTop, mill / 2.0 + 1.0, MovesAtLevel::Below);
                        for (const Point2& tab : tabs) {
                            const TabWallFigure f
                                = TabWallAsLeft(walk, plainBelow, below, tab, tabLength, mill / 2.0);
                            EXPECT_TRUE(f.cut == 0.0 || DroppedOverlappedTabs(*op))
                                << f.cut << " of " << f.standing << " mm of the wall of the tab at " << tab.x
                                << ", " << tab.y;
                        }
                        const double miss = WorstWallMissBesideTabs(
                            part, *plainInfo, *info, finalZ, mill / 2.0, tabs, skip, where);
                        EXPECT_LE(miss, scallop + 0.005)
                            << "scallop " << scallop << " at " << where.toStdString();
                        const Worst w = ProfileIntrusion(*info, part, side, mill / 2.0);
                        EXPECT_LE(w.intrusion, Clearance)
                            << w.bad << " of " << w.moves << " moves, the worst " << w.where.toStdString();
                    }
    }
}

namespace {

// A part a little wider than the mill for the sweep, turned at random: a
// slot, two rooms joined by a passage, or an L.
Part NarrowPart(std::mt19937& rng, double mill)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    QList<QPointF> pts;
    const int kind = int(u(rng) * 3);
    if (kind == 0) {
        const double w = mill * (1.05 + u(rng) * 1.6), l = 30.0 + u(rng) * 50.0;
        pts = { { 0, 0 }, { l, 0 }, { l, w }, { 0, w } };
    } else if (kind == 1) {
        const double a = 15.0 + u(rng) * 20.0, h = 15.0 + u(rng) * 15.0;
        const double w = mill * (1.05 + u(rng) * 1.0), l = 8.0 + u(rng) * 17.0;
        const double y0 = (h - w) / 2.0, y1 = (h + w) / 2.0;
        pts = { { 0, 0 }, { a, 0 }, { a, y0 }, { a + l, y0 }, { a + l, 0 }, { 2 * a + l, 0 },
            { 2 * a + l, h }, { a + l, h }, { a + l, y1 }, { a, y1 }, { a, h }, { 0, h } };
    } else {
        const double w = mill * (1.1 + u(rng) * 1.5), l = 25.0 + u(rng) * 35.0, k = 25.0 + u(rng) * 35.0;
        pts = { { 0, 0 }, { l, 0 }, { l, w }, { w, w }, { w, k }, { 0, k } };
    }
    const double turn = u(rng) * 2.0 * M_PI, c = std::cos(turn), s = std::sin(turn);
    Polygon ring;
    for (const QPointF& p : pts)
        ring.pts.append(Point2(float(p.x() * c - p.y() * s), float(p.x() * s + p.y() * c)));
    return Part { { ring } };
}

} // namespace

// Not run with the suite: random lobed outlines with holes and narrow parts
// (slots, passages between rooms, L shapes a little wider than the mill)
// with 2 to 6 tabs anywhere on the outline, near corners too, every tab
// type and entry, for the figures of how deep and how far from the walls
// the loops go beside tabs, and of how much of a tab's wall that the plain
// profile keeps standing the trochoidal one cuts (with or without a warning
// that it deleted overlapped tabs).
TEST(TrochoidClearance, DISABLED_RandomProfilesWithTabsKeepDepthTabsAndWalls)
{
    int cases = 0, deep = 0, cutTab = 0, missed = 0, intruding = 0;
    int cutWall[3] = {}, unwarned[3] = {};
    const int count = qEnvironmentVariableIntValue("QM_SWEEP_CASES") > 0
        ? qEnvironmentVariableIntValue("QM_SWEEP_CASES")
        : 60;
    const int only = qEnvironmentVariableIntValue("QM_SWEEP_SEED");
    for (int seed = 1; seed <= count; ++seed) {
        if (only > 0 && seed != only) continue;
        std::mt19937 rng(9000 + unsigned(seed));
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const bool narrow = seed % 3 != 0;
        const float mill = float(2.0 + u(rng) * 4.0);
        const Part part = narrow ? NarrowPart(rng, mill) : RandomPart(rng);
        Loops loops { float(mill * (0.3 + u(rng) * 0.69)), 0.0f, u(rng) < 0.5, int(u(rng) * 4) };
        loops.step = loops.diameter * float(0.15 + u(rng) * 0.35);
        const int side = u(rng) < 0.5 ? 1 : 2;
        const int type = int(u(rng) * 3);
        const int tabCount = 2 + int(u(rng) * 5);
        const float tabLength = float(2.0 + u(rng) * 4.0 * (narrow ? 2.0 : 1.0));
        const RingWalk walk(part);
        QList<Point2> tabs;
        for (int t = 0; t < tabCount; ++t)
            tabs.append(walk.At({ 0, u(rng) * walk.Length(0) }));
        const auto setUp = [&](Cut_Profile& op) {
            op.cutDirection = seed % 2;
            op.passDepth = op.finalDepth / float(1 + seed % 3);
            op.tabs.enabled = true;
            op.tabs.size = tabLength;
            op.tabs.thickness = 1.0f;
            op.tabs.tabType = type;
        };
        auto plain = MakeProfile(side, mill, loops);
        plain->useTrochoidal = false;
        setUp(*plain);
        auto plainInfo = BuildWithTabs(*plain, part, tabs);
        auto op = MakeProfile(side, mill, loops);
        setUp(*op);
        auto info = BuildWithTabs(*op, part, tabs);
        ++cases;
        QString where;
        const double lowest = Lowest(*info, where);
        double nearestTab = 1e30;
        for (const Move& m : CuttingMoves(*info)) {
            if (m.from.z >= -1.0f - 1e-4f && m.to.z >= -1.0f - 1e-4f) continue;
            const Seg seg { m.from.x, m.from.y, m.to.x, m.to.y };
            for (const Point2& tab : tabs)
                nearestTab = std::min(nearestTab, PointSegment(tab.x, tab.y, seg));
        }
        const double skip = 0.5 * tabLength + mill / 2.0 + loops.diameter / 2.0;
        QString missWhere;
        const double miss = WorstWallMissBesideTabs(
            part, *plainInfo, *info, -op->finalDepth, mill / 2.0, tabs, skip, missWhere);
        const double scallop = StraightWallScallop(mill, loops);
        const Worst w = ProfileIntrusion(*info, part, side, mill / 2.0);
        const float top = TabTop(*op);
        const MovesAtLevel plainBelow(*plainInfo, top, mill / 2.0 + 1.0, MovesAtLevel::Below);
        const MovesAtLevel below(*info, top, mill / 2.0 + 1.0, MovesAtLevel::Below);
        double wallCut = 0.0;
        for (const Point2& tab : tabs)
            wallCut
                = std::max(wallCut, TabWallAsLeft(walk, plainBelow, below, tab, tabLength, mill / 2.0).cut);
        const bool warned = DroppedOverlappedTabs(*op);
        const bool bad = lowest < -op->finalDepth - 1e-4 || nearestTab < mill / 2.0 - Clearance
            || miss > scallop + 0.005 || w.intrusion > Clearance || (wallCut > 0.1 && !warned);
        deep += lowest < -op->finalDepth - 1e-4;
        cutTab += nearestTab < mill / 2.0 - Clearance;
        missed += miss > scallop + 0.005;
        intruding += w.intrusion > Clearance;
        if (wallCut > 0.1) {
            ++cutWall[side];
            if (!warned) ++unwarned[side];
        }
        if (bad)
            std::printf(
                "seed %d %s side %d type %d entry %d tabs %d length %.2f mill %.2f loops %.2f step %.2f "
                "half %d: lowest %.4f at %s, tab distance %.4f, miss %.4f (scallop %.4f) at %s, "
                "intrusion %.6f, tab wall cut %.2f%s\n",
                seed, narrow ? "narrow" : "lobed", side, type, loops.entry, tabCount, tabLength, mill,
                loops.diameter, loops.step, int(loops.halfCircle), lowest, qPrintable(where), nearestTab,
                miss, scallop, qPrintable(missWhere), w.intrusion, wallCut, warned ? " (warned)" : "");
    }
    std::printf("%d cases: %d below the final depth, %d cut into a tab, %d leave wall, %d inside the radius; "
                "%d inside and %d outside profiles cut over 0.1 mm of a tab's wall the plain profile keeps, "
                "%d and %d of them with no warning\n",
        cases, deep, cutTab, missed, intruding, cutWall[1], cutWall[2], unwarned[1], unwarned[2]);
}
