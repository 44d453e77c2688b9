// The clearing tool in front of a V-carve or an inlay never reaches past the
// wall the V-bit leaves: at depth w its centre keeps radius(w) plus its own
// radius from the outline, on every move it makes (gap fillers and links
// included). Built through a whole job, as the machine would get it.
#include "CutBuildTestSupport.h"
#include "PocketRegionCheck.h"

#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/Cut_VCarveInlayPocket.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

using namespace pocketcheck;

namespace {

constexpr double Clearance = 1e-4;

enum class Partner
{
    VCarve,
    InlayPocket,
    InlayPlug
};

const char* NameOf(Partner p)
{
    switch (p) {
    case Partner::VCarve:
        return "V-carve";
    case Partner::InlayPocket:
        return "inlay pocket";
    case Partner::InlayPlug:
        return "inlay plug";
    }
    return "";
}

double SignedArea(const Polygon& p)
{
    double a = 0;
    for (qsizetype i = 0; i < p.pts.size(); ++i) {
        const Point2& u = p.pts[i];
        const Point2& v = p.pts[(i + 1) % p.pts.size()];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return a / 2;
}

// The parameter interval of the line a + t (b - a) inside the open capsule of
// radius d round the segment s; empty when lo >= hi.
void CapsuleInterval(
    double ax, double ay, double bx, double by, const Seg& s, double d, double& lo, double& hi)
{
    lo = std::numeric_limits<double>::max();
    hi = -lo;
    const double vx = bx - ax, vy = by - ay;
    const auto disc = [&](double cx, double cy) {
        const double px = ax - cx, py = ay - cy;
        const double A = vx * vx + vy * vy, B = 2 * (px * vx + py * vy), C = px * px + py * py - d * d;
        const double D = B * B - 4 * A * C;
        if (A <= 0 || D <= 0) return;
        const double r = std::sqrt(D);
        lo = std::min(lo, (-B - r) / (2 * A));
        hi = std::max(hi, (-B + r) / (2 * A));
    };
    disc(s.ax, s.ay);
    disc(s.bx, s.by);
    // The band beside the segment: |across| < d and 0 < along < length.
    const double ux = s.bx - s.ax, uy = s.by - s.ay;
    const double len = std::hypot(ux, uy);
    if (len <= 0) return;
    const double tx = ux / len, ty = uy / len;
    double t0 = -1e300, t1 = 1e300;
    const auto slab = [&](double p0, double dp, double min, double max) {
        if (std::abs(dp) < 1e-300) {
            if (p0 <= min || p0 >= max) t0 = 1e300;
            return;
        }
        double u0 = (min - p0) / dp, u1 = (max - p0) / dp;
        if (u0 > u1) std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
    };
    slab((ax - s.ax) * tx + (ay - s.ay) * ty, vx * tx + vy * ty, 0, len);
    slab(-(ax - s.ax) * ty + (ay - s.ay) * tx, -vx * ty + vy * tx, -d, d);
    if (t0 < t1) {
        lo = std::min(lo, t0);
        hi = std::max(hi, t1);
    }
}

// The part of a design that stands at least d inside its outline, as the
// plug keeps it at a level: the distance of a move from it, exactly along the
// straight pieces of its border and sampled finely round the arcs about the
// design's inner corners.
class Eroded
{
public:
    Eroded(const Polygon& design, double d)
        : design(design)
        , d(d)
    {
        Polygon ccw = design;
        if (SignedArea(ccw) < 0) std::reverse(ccw.pts.begin(), ccw.pts.end());
        edges = ccw.Edges();
        const qsizetype n = edges.size();
        for (qsizetype i = 0; i < n; ++i) {
            const Seg& e = edges[i];
            const double len = std::hypot(e.bx - e.ax, e.by - e.ay);
            if (len <= 0) continue;
            const double nx = -(e.by - e.ay) / len * d, ny = (e.bx - e.ax) / len * d;
            const Seg o { e.ax + nx, e.ay + ny, e.bx + nx, e.by + ny };
            // What of the offset line lies no nearer than d to any other edge.
            QList<std::pair<double, double>> cut;
            for (qsizetype j = 0; j < n; ++j) {
                if (j == i) continue;
                double lo, hi;
                CapsuleInterval(o.ax, o.ay, o.bx, o.by, edges[j], d, lo, hi);
                if (lo < hi) cut.append({ lo, hi });
            }
            std::sort(cut.begin(), cut.end());
            double t = 0;
            for (const auto& [lo, hi] : cut) {
                if (lo > t) AddPiece(o, t, std::min(lo, 1.0));
                t = std::max(t, hi);
                if (t >= 1) break;
            }
            if (t < 1) AddPiece(o, t, 1);

            // The arc round the corner at the end of edge i when it turns right.
            const Seg& f = edges[(i + 1) % n];
            const double cross = (e.bx - e.ax) * (f.by - f.ay) - (e.by - e.ay) * (f.bx - f.ax);
            if (cross >= 0) continue;
            const double a0 = std::atan2(ny, nx);
            const double flen = std::hypot(f.bx - f.ax, f.by - f.ay);
            double a1 = std::atan2((f.bx - f.ax) / flen, -(f.by - f.ay) / flen);
            while (a1 > a0)
                a1 -= 2 * M_PI;
            const int steps = std::max(2, int(std::ceil((a0 - a1) * d / 0.002)));
            for (int k = 0; k <= steps; ++k) {
                const double a = a0 + (a1 - a0) * k / steps;
                const double x = e.bx + d * std::cos(a), y = e.by + d * std::sin(a);
                bool clear = true;
                for (qsizetype j = 0; j < n && clear; ++j)
                    if (j != i && j != (i + 1) % n) clear = PointSegment(x, y, edges[j]) >= d;
                if (clear) arcPoints.append(Point2(float(x), float(y)));
            }
        }
    }

    // The distance of the move from what the plug keeps (0 when it runs into it).
    double From(const Seg& move) const
    {
        if (Keeps(move.ax, move.ay) || Keeps(move.bx, move.by)) return 0.0;
        double best = std::numeric_limits<double>::max();
        for (const Seg& p : pieces)
            best = std::min(best, SegmentSegment(move, p));
        for (const Point2& p : arcPoints)
            best = std::min(best, PointSegment(p.x, p.y, move));
        return best;
    }

private:
    bool Keeps(double x, double y) const
    {
        if (!design.Contains(x, y)) return false;
        for (const Seg& e : edges)
            if (PointSegment(x, y, e) < d) return false;
        return true;
    }
    void AddPiece(const Seg& o, double t0, double t1)
    {
        if (!(t1 > t0)) return;
        const double dx = o.bx - o.ax, dy = o.by - o.ay;
        pieces.append({ o.ax + dx * t0, o.ay + dy * t0, o.ax + dx * t1, o.ay + dy * t1 });
    }

    Polygon design;
    double d;
    QList<Seg> edges;
    QList<Seg> pieces;
    QList<Point2> arcPoints;
};

struct Setting
{
    Partner partner;
    float angle;
    float mill;
    float stepOver;
};

// One job: the partner over the layout (the plug over a border round the
// outline, the outline a hole), the clearing linked in front, 1 mm passes,
// plunge entry.
class ClearingJob
{
public:
    ClearingJob(const Layout& layout, const Setting& s)
        : layout(layout)
        , setting(s)
    {
        QList<Shape*> shapes;
        if (s.partner == Partner::InlayPlug) {
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (const Point2& p : layout.outline.pts) {
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
            const float gap = 12.0f;
            shapes.append(Own(MakeRect(x0 - gap, y0 - gap, x1 - x0 + 2 * gap, y1 - y0 + 2 * gap)));
            shapes.append(Own(MakePolygon(layout.outline.pts)));
        } else {
            shapes.append(Own(MakePolygon(layout.outline.pts)));
            for (const Polygon& island : layout.islands)
                shapes.append(Own(MakePolygon(island.pts)));
        }

        Cut_VCarve* partner = nullptr;
        switch (s.partner) {
        case Partner::VCarve:
            partner = new Cut_VCarve;
            break;
        case Partner::InlayPocket:
            partner = new Cut_VCarveInlayPocket;
            break;
        case Partner::InlayPlug:
            partner = new Cut_VCarveInlayPlug;
            break;
        }
        partner->ToolDef.type = ToolKind_VBit;
        partner->ToolDef.includedAngle = s.angle;
        partner->ToolDef.diameter = 20.0f;
        partner->ToolDef.length = 20.0f;
        partner->useMaxDepth = false;
        partner->passDepth = 1.0f;
        partner->startDepth = 0.0f;
        partner->feedRate = 20.0f;
        partner->plungeRate = 5.0f;
        partner->spindleSpeed = 16000.0f;
        if (s.partner == Partner::InlayPocket)
            static_cast<Cut_VCarveInlayPocket*>(partner)->inlayDepth = 5.0f;
        if (auto* plug = dynamic_cast<Cut_VCarveInlayPlug*>(partner)) {
            plug->inlayDepth = 5.0f;
            plug->glueGap = 0.5f;
            plug->surfaceGap = 0.5f;
        }
        partner->isLinkPrimary = true;

        clear = new Cut_VCarveClear;
        clear->ToolDef.type = ToolKind_EndMill;
        clear->ToolDef.diameter = s.mill;
        clear->stepOver = s.stepOver;
        clear->passDepth = 1.0f;
        clear->startDepth = 0.0f;
        clear->cutEntryType = 0;
        clear->feedRate = 30.0f;
        clear->plungeRate = 5.0f;
        clear->spindleSpeed = 16000.0f;

        registry.AddCut(clear);
        registry.AddCut(partner);
        EXPECT_TRUE(partner->LinkTo(clear));
        registry.AssignShapes(shapes, partner);
        registry.AssignShapes(shapes, clear);
        setup.MaxDepth = 50.0f;
        builder.Build(&registry, Point2(0, 0), &setup, nullptr, &reporter);
        for (const auto& r : builder.results)
            if (r->operation == clear) info = r;
    }

    // How far the worst move comes inside the distance it must keep; its
    // description in where. Counts the moves looked at.
    double WorstShortfall(QString& where, int& moves) const
    {
        moves = 0;
        double worst = -std::numeric_limits<double>::max();
        if (!info) return worst;
        const double tanHalf = std::tan(double(setting.angle) * M_PI / 360.0);
        const double c = setting.mill * 0.5;
        const QList<Seg> walls = layout.Walls();
        // The plug's walls meet the pocket's at the inlay depth less the glue
        // gap; its clearing shapes each level as the wall stands 1/512 mm
        // below that, so that the level at that depth keeps a wall. What the
        // plug keeps at each level depth:
        const double fit = 4.5 + 0.001953125;
        std::map<float, std::unique_ptr<Eroded>> kept;
        for (const Move& m : CuttingMoves(*info)) {
            // The deeper end decides: the wall only comes nearer with depth.
            const double w = info->stockTopZ - std::min(m.from.z, m.to.z);
            const Seg s { m.from.x, m.from.y, m.to.x, m.to.y };
            double shortfall;
            if (setting.partner == Partner::InlayPlug) {
                const double d = (fit - w) * tanHalf;
                if (d >= 0) {
                    auto& e = kept[float(w)];
                    if (!e) e = std::make_unique<Eroded>(layout.outline, d);
                    shortfall = c - e->From(s);
                } else {
                    double nearest = std::numeric_limits<double>::max();
                    for (const Seg& wall : layout.outline.Edges())
                        nearest = std::min(nearest, SegmentSegment(s, wall));
                    const bool outside = !layout.outline.Contains(s.ax, s.ay);
                    shortfall = outside ? c - d - nearest : c - d + nearest;
                }
            } else {
                double nearest = std::numeric_limits<double>::max();
                for (const Seg& wall : walls)
                    nearest = std::min(nearest, SegmentSegment(s, wall));
                const double required = w * tanHalf + c;
                shortfall = layout.Inside(s.ax, s.ay) ? required - nearest : required + nearest;
            }
            ++moves;
            if (shortfall > worst) {
                worst = shortfall;
                where = Describe(m);
            }
        }
        return worst;
    }

    // The widest distance from a place the clearing tool's centre may reach
    // at a level to the nearest move there, over every level.
    double WorstUncleared(QString& where) const
    {
        const double tanHalf = std::tan(double(setting.angle) * M_PI / 360.0);
        QList<float> levels;
        for (const Move& m : CuttingMoves(*info))
            if (m.from.z == m.to.z && m.to.feed > 0 && !levels.contains(m.to.z)) levels.append(m.to.z);
        double worst = 0;
        for (const float z : levels) {
            const double w = info->stockTopZ - z;
            QString at;
            const double d
                = WorstUncovered(*info, layout, w * tanHalf + setting.mill * 0.5, z, 0.1, setting.mill, at);
            if (d > worst) {
                worst = d;
                where = QString("%1 at z %2").arg(at).arg(z);
            }
        }
        return worst;
    }

    std::shared_ptr<OP_INFO> info;

private:
    Shape* Own(PathShape* p)
    {
        owned.emplace_back(p);
        return p;
    }

    Layout layout;
    Setting setting;
    std::vector<std::unique_ptr<Shape>> owned; // outlives the registry and the builder
    CutRegistry registry;
    CNCProjectSetup setup;
    FakeReporter reporter;
    CutBuilder builder;
    Cut_VCarveClear* clear = nullptr;
};

// A lobed outline round the origin, sometimes with islands well inside it.
Layout RandomLayout(std::mt19937& rng, bool islands)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Layout l;
    const int corners = 5 + int(u(rng) * 16);
    const double radius = 15.0 + u(rng) * 20.0;
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * M_PI * (i + 0.3 * u(rng)) / corners;
        const double r = radius * (0.5 + 0.5 * u(rng));
        l.outline.pts.append(Point2(float(r * std::cos(a)), float(r * std::sin(a))));
    }
    const int wanted = islands ? int(u(rng) * 4) : 0;
    for (int tries = 0; tries < 100 && l.islands.size() < wanted; ++tries) {
        const double cx = (u(rng) * 2 - 1) * radius * 0.6, cy = (u(rng) * 2 - 1) * radius * 0.6;
        const double size = 1.5 + u(rng) * 4.0;
        Polygon island;
        const int sides = 3 + int(u(rng) * 6);
        for (int k = 0; k < sides; ++k) {
            const double a = 2.0 * M_PI * k / sides;
            island.pts.append(Point2(float(cx + size * std::cos(a)), float(cy + size * std::sin(a))));
        }
        bool fits = l.outline.Contains(cx, cy) && l.outline.Distance(cx, cy) > size + 1.0;
        for (const Polygon& other : l.islands)
            fits = fits && other.Distance(cx, cy) > size + 1.0 && !other.Contains(cx, cy);
        if (fits) l.islands.append(island);
    }
    return l;
}

} // namespace

TEST(VCarveClearance, NotchGapIsLeftToTheVBit)
{
    const Layout notch = ReadCaseLayout(QStringLiteral(QM_TEST_DATA_DIR "/vcarve-clear-notch-gap.txt"));
    ASSERT_EQ(notch.outline.pts.size(), 5);
    for (const Partner partner : { Partner::VCarve, Partner::InlayPocket, Partner::InlayPlug })
        for (const float angle : { 60.0f, 90.0f })
            for (const float mill : { 3.0f, 6.0f })
                for (const float share : { 0.5f, 0.6f, 0.7f, 0.8f, 0.9f }) {
                    const Setting s { partner, angle, mill, mill * share };
                    SCOPED_TRACE(testing::Message() << NameOf(partner) << ", " << angle << " degrees, mill "
                                                    << mill << ", stepover " << s.stepOver);
                    ClearingJob job(notch, s);
                    ASSERT_TRUE(job.info);
                    QString where;
                    int moves = 0;
                    EXPECT_LE(job.WorstShortfall(where, moves), Clearance) << where.toStdString();
                    EXPECT_GT(moves, 10);
                    // Only the gap is left: wherever the mill's centre may go,
                    // a move passes within its radius.
                    if (partner != Partner::InlayPlug) {
                        EXPECT_LE(job.WorstUncleared(where), mill * 0.5) << where.toStdString();
                    }
                }
}

// Outlines with an island where a gap filler found its way back along the
// medial axis already walked and closed itself with a straight move across
// the island's wall.
TEST(VCarveClearance, GapFillersThatStopShortGoBackTheWayTheyCame)
{
    struct Case
    {
        const char* file;
        Setting setting;
    };
    const Case cases[] = {
        { "vcarve-clear-closing-move-0.86.txt", { Partner::VCarve, 60.0f, 6.746133f, 6.131893f } },
        { "inlay-clear-closing-move-2.5.txt", { Partner::InlayPocket, 60.0f, 7.326979f, 6.004816f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Layout layout = ReadCaseLayout(QStringLiteral(QM_TEST_DATA_DIR "/") + QLatin1String(c.file));
        ASSERT_EQ(layout.islands.size(), 1);
        ClearingJob job(layout, c.setting);
        ASSERT_TRUE(job.info);
        QString where;
        int moves = 0;
        EXPECT_LE(job.WorstShortfall(where, moves), Clearance) << where.toStdString();
        EXPECT_GT(moves, 10);
    }
}

TEST(VCarveClearance, RandomOutlinesKeepTheWall)
{
    double worstSeen = -1e30;
    int cuts = 0;
    // The first 24, and outlines where a ring began just before a corner
    // that was then left out (91, 158), where a corner less than a
    // micrometre off the line through its neighbours was merged away (214),
    // and where the plug's two offsets each rounded a corner inwards (183).
    std::vector<unsigned> seeds(24);
    std::iota(seeds.begin(), seeds.end(), 1u);
    seeds.insert(seeds.end(), { 91u, 158u, 183u, 214u });
    for (const unsigned seed : seeds) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const Partner partner = seed % 3 == 0 ? Partner::InlayPlug
            : seed % 3 == 1                   ? Partner::VCarve
                                              : Partner::InlayPocket;
        const Layout layout = RandomLayout(rng, partner != Partner::InlayPlug);
        const float angle = u(rng) < 0.5 ? 60.0f : 90.0f;
        const float mill = float(2.0 + u(rng) * 6.0);
        const Setting s { partner, angle, mill, mill * float(0.3 + u(rng) * 0.65) };
        SCOPED_TRACE(testing::Message()
            << "seed " << seed << ", " << NameOf(partner) << ", " << angle << " degrees, mill " << mill
            << ", stepover " << s.stepOver << ", islands " << layout.islands.size());
        ClearingJob job(layout, s);
        ASSERT_TRUE(job.info);
        QString where;
        int moves = 0;
        const double worst = job.WorstShortfall(where, moves);
        cuts += moves;
        worstSeen = std::max(worstSeen, worst);
        EXPECT_LE(worst, Clearance) << where.toStdString();
    }
    EXPECT_GT(cuts, 5000);
    RecordProperty("worst_shortfall_mm", QString::number(worstSeen).toStdString());
}
