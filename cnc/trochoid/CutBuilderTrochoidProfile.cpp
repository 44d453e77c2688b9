#include "cnc/builder/CutBuilder.h"

#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/ClearanceGuard.h"
#include "cnc/builder/PathOrderer.h"
#include "cnc/builder/ProfilePasses.h"
#include "cnc/trochoid/CentreRegion.h"
#include "cnc/trochoid/TabWallGuard.h"
#include "cnc/trochoid/TrochoidEntry.h"
#include "cnc/trochoid/TrochoidPass.h"
#include "cnc/trochoid/TrochoidProfile.h"
#include "cnc/trochoid/TrochoidSpans.h"
#include "cnc/trochoid/WallCoverage.h"
#include "core/DPoint2.h"
#include "core/GeometryMeasures.h"
#include "geometry/PathRTree.h"
#include "geometry/PathTree.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/PathShape.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int SideOn = 0;
constexpr int SideInside = 1;
constexpr int SideOutside = 2;
constexpr int EntryPlunge = 0;
constexpr int EntrySpiral = 2;
constexpr int EntryHelical = 3;
constexpr float KeepRelocatedTabs = -1.0f;
// How much farther than the loops' scallop a wall point may lie from every
// move at the final depth before its stretch counts as missed: the loops'
// float rounding and the sampling of the wall.
constexpr double WallReachSlack = 2e-3;

PathShape* AsPath(Shape* s)
{
    return s && s->GetType() == ShapeType::Path ? static_cast<PathShape*>(s) : nullptr;
}

std::shared_ptr<PathRTree> TreeOver(const PathShape& path)
{
    auto tree = std::make_shared<PathRTree>(8);
    const QList<Prim>& P = path.prims();
    for (int i = 0; i < P.size(); ++i)
        tree->Insert(path.verts()[P[i].p0].pos, path.verts()[P[i].p1].pos, i);
    return tree;
}

// Whether the primitives form one closed chain, each starting where the one
// before it ends.
bool IsOneClosedChain(const PathShape& path)
{
    const QList<Prim>& P = path.prims();
    if (P.isEmpty()) return false;
    for (qsizetype i = 0; i < P.size(); ++i)
        if (P[i].p0 != P[(i + P.size() - 1) % P.size()].p1) return false;
    return true;
}

int PassCount(float depth, float step)
{
    if (!(depth > 0.0f) || !(step > 0.0f)) return 0;
    return std::max(1, int(std::ceil(depth / step - 1e-6f)));
}

// Cuts one row in all depth passes into a new toolpath.
class TrochoidRowCutter
{
public:
    TrochoidRowCutter(CutBuilder& builder, OP_INFO& info, Cut_Profile& op, ToolpathWriter& writer, int passes)
        : builder(builder)
        , info(info)
        , op(op)
        , writer(writer)
        , passes(passes)
    {
    }

    void CutRow(PathShape* wall, PathShape* row, int rowIndex, bool last, const PathRTreeHolder& tree);

    bool firstRow = true;

private:
    CutBuilder& builder;
    OP_INFO& info;
    Cut_Profile& op;
    ToolpathWriter& writer;
    int passes;
};

void TrochoidRowCutter::CutRow(
    PathShape* wall, PathShape* row, int rowIndex, bool last, const PathRTreeHolder& tree)
{
    TrochoidState& T = Trochoid();
    if (!row || row->prims().isEmpty()) return;
    const float Z0 = info.stockTopZ - op.startDepth;
    const float Zf = info.stockTopZ - op.finalDepth;
    const Point2 first = row->verts()[row->prims().first().p0].pos;
    writer.BeginPath();
    writer.vert.x = first.x;
    writer.vert.y = first.y;
    writer.vert.spindle = op.spindleSpeed;
    writer.vert.z = firstRow ? info.safeZ : info.retractZ;
    writer.vert.feed = 0.0f;
    firstRow = false;
    writer.AddPoint();
    if (writer.vert.z > T.clearZ) {
        writer.vert.z = T.clearZ;
        writer.AddPoint();
    }
    writer.vert.z = Z0;
    writer.vert.feed = op.plungeRate;
    writer.AddPoint();
    float Zp = Z0;
    const bool open = !row->IsClosed();
    const QList<PathSpan> corners = T.cornerSpans;
    PathShape* entryContour = wall == row ? wall : nullptr;

    if (op.cutEntryType == EntrySpiral) {
        int g = 0, e = 0;
        for (int i = 1; i <= passes; ++i) {
            const float Zi = std::max(Zf, Z0 - float(i) * op.passDepth);
            writer.vert.feed = op.feedRate;
            if (i > 1 && T.tabSpans.isEmpty() && writer.path() && e > g) {
                // Later passes repeat the first one's points, descending evenly.
                const QList<ToolpathVert> firstPass = writer.path()->verts.mid(g, e - g);
                const float w = std::fabs(Zi - Zp) > 1e-6f ? (Zi - Zp) / float(e - g) : 0.0f;
                for (qsizetype m = 0; m < firstPass.size(); ++m) {
                    writer.vert.x = firstPass[m].x;
                    writer.vert.y = firstPass[m].y;
                    writer.vert.z = Zp + float(m + 1) * w;
                    writer.AddPoint();
                }
            } else {
                if (i > 1) T.cornerSpans = corners;
                g = writer.path() ? int(writer.path()->verts.size()) : 0;
                TrochoidPass(wall, row, rowIndex, writer, Zp, Zi, op, tree);
                e = writer.path() ? int(writer.path()->verts.size()) : 0;
            }
            if (open && i < passes) {
                const float level = writer.vert.z;
                writer.vert.z = info.retractZ;
                writer.vert.feed = 0.0f;
                writer.AddPoint();
                writer.vert.x = first.x;
                writer.vert.y = first.y;
                writer.AddPoint();
                writer.vert.z = level;
            }
            Zp = writer.vert.z;
        }
    } else {
        for (int i = 1; i <= passes; ++i) {
            const float Zi = std::max(Zf, Z0 - float(i) * op.passDepth);
            writer.vert.x = first.x;
            writer.vert.y = first.y;
            if (i == 1 && op.cutEntryType == EntryHelical && writer.path()) {
                TrochoidRow R = TrochoidRow::Of(row);
                const float a = NormalAngle(R.segmentDirections.value(0, Point2(1.0f, 0.0f)));
                const Point2 at = first + Point2(std::cos(a), std::sin(a)) * T.loopRadius;
                for (ToolpathVert& v : writer.path()->verts) {
                    v.x = at.x;
                    v.y = at.y;
                }
            }
            if (i > 1) T.cornerSpans = corners;
            TrochoidEntry(rowIndex, 0.0f, Zp, Zi, op, writer, entryContour);
            writer.vert.feed = op.feedRate;
            TrochoidPass(wall, row, rowIndex, writer, Zp, Zi, op, tree);
            if (open && i < passes) {
                writer.vert.z = info.retractZ;
                writer.vert.feed = 0.0f;
                writer.AddPoint();
                writer.vert.x = first.x;
                writer.vert.y = first.y;
                writer.AddPoint();
            }
            Zp = writer.vert.z;
        }
    }
    writer.vert.z = last ? info.safeZ : info.retractZ;
    writer.vert.feed = 0.0f;
    writer.AddPoint();
    builder.currentPoint = Point2(writer.vert.x, writer.vert.y);
}

void RebuildRows(const QList<PathShape*>& paths)
{
    QList<TrochoidRow>& rows = Trochoid().rows;
    rows.clear();
    for (PathShape* p : paths)
        rows.append(TrochoidRow::Of(p));
}

// Ordered as the plain profile orders its paths: containment first, then travel.
QList<PathShape*> OrderedPaths(CutBuilder& builder, const QList<PathShape*>& paths)
{
    PathTree tree;
    tree.Build(QList<Shape*>(paths.begin(), paths.end()), false, nullptr, 0, 0);
    builder.DependOnContainment(paths, tree);
    PathOrderer orderer;
    orderer.paths = paths;
    orderer.containment = &tree;
    orderer.dependencies = &builder.dependencies;
    orderer.options = int(PathOrderer::Containment | PathOrderer::Travel | PathOrderer::Reversal);
    orderer.AddPass(PathOrderer::ByScore);
    orderer.current = builder.currentPoint;
    orderer.OrderShapes();
    return orderer.paths;
}

float DistanceToPath(const PathShape& path, const Point2& p)
{
    float best = 3.4e38f;
    for (const Prim& prim : path.prims())
        best = std::min(best, PointSegmentDistance(p, path.verts()[prim.p0].pos, path.verts()[prim.p1].pos));
    return best;
}

// The wall a row of the joint offset follows: the one most of its
// primitives were made from, else the nearest one.
int WallOfRow(const PathShape& row, const QList<int32_t>& tags, const QList<PathShape*>& walls)
{
    if (tags.size() == row.prims().size()) {
        QHash<int, int> votes;
        for (int32_t t : tags)
            if (t >= 0 && (t >> 16) < walls.size()) ++votes[t >> 16];
        int best = -1;
        for (auto it = votes.constBegin(); it != votes.constEnd(); ++it)
            if (best < 0 || it.value() > votes.value(best)
                || (it.value() == votes.value(best) && it.key() < best))
                best = it.key();
        if (best >= 0) return best;
    }
    const Point2 p = row.verts()[row.prims().first().p0].pos;
    int nearest = 0;
    float bestDistance = 3.4e38f;
    for (int i = 0; i < walls.size(); ++i)
        if (const float d = DistanceToPath(*walls[i], p); d < bestDistance) {
            bestDistance = d;
            nearest = i;
        }
    return nearest;
}

// Whether a vertex of any row lies the loop radius from the wall: a loop
// there reaches it.
bool RowsReach(const PathShape& wall, const PathRTree& tree, const QList<PathShape*>& rows, float loopRadius)
{
    const float reach = loopRadius + 0.01f;
    Rect2 bounds = const_cast<PathShape&>(wall).GetBounds();
    bounds.Inflate(reach);
    for (const PathShape* row : rows)
        for (const Vert& v : row->verts()) {
            if (!bounds.Contains(v.pos)) continue;
            const Rect2 box
                = Rect2::FromCoords(v.pos.x - reach, v.pos.y - reach, v.pos.x + reach, v.pos.y + reach);
            float bestSq = reach * reach;
            TabRecord record;
            if (FindNearestOnPath(v.pos, box, tree, wall, bestSq, record)) return true;
        }
    return false;
}

bool Encloses(const PathShape& ring, const Point2& p)
{
    bool in = false;
    const QList<Vert>& V = ring.verts();
    for (const Prim& prim : ring.prims()) {
        const Point2 a = V[prim.p0].pos, b = V[prim.p1].pos;
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Whether another wall lies inside this one.
bool EnclosesAnother(const PathShape& wall, const QList<PathShape*>& walls)
{
    for (const PathShape* other : walls)
        if (other != &wall && !other->prims().isEmpty()
            && Encloses(wall, other->verts()[other->prims().first().p0].pos))
            return true;
    return false;
}

// How far along the wall, from its first vertex, its point nearest p lies.
double AlongWall(const PathShape& wall, const Point2& p)
{
    double along = 0.0, at = 0.0;
    float best = 3.4e38f;
    for (const Prim& prim : wall.prims()) {
        const Point2 a = wall.verts()[prim.p0].pos, b = wall.verts()[prim.p1].pos;
        const double length = std::sqrt(double((b - a).LengthSquared()));
        if (const float d = PointSegmentDistance(p, a, b); d < best) {
            best = d;
            const double t = length > 0.0 ? double((p - a).Dot(b - a)) / (length * length) : 0.0;
            at = along + std::clamp(t, 0.0, 1.0) * length;
        }
        along += length;
    }
    return at;
}

// Points of a closed wall by their distance along it from its first vertex.
class WallWalk
{
public:
    explicit WallWalk(const PathShape& wall)
        : wall(wall)
    {
        starts.reserve(wall.prims().size() + 1);
        starts.append(0.0);
        for (const Prim& prim : wall.prims())
            starts.append(starts.last()
                + std::sqrt(double((wall.verts()[prim.p1].pos - wall.verts()[prim.p0].pos).LengthSquared())));
    }

    double Length() const { return starts.last(); }

    // The point at the distance, taken round the wall, and the direction of
    // its primitive there.
    Point2 At(double along, Point2& direction) const
    {
        const double length = Length();
        if (!(length > 0.0)) return Point2();
        along = std::fmod(std::fmod(along, length) + length, length);
        const qsizetype i = std::clamp<qsizetype>(
            std::upper_bound(starts.begin(), starts.end(), along) - starts.begin() - 1, 0, starts.size() - 2);
        const Prim& prim = wall.prims()[i];
        const Point2 a = wall.verts()[prim.p0].pos, b = wall.verts()[prim.p1].pos;
        const double l = starts[i + 1] - starts[i];
        direction = l > 0.0 ? (b - a) / float(l) : Point2(1.0f, 0.0f);
        return Point2::Lerp(a, b, l > 0.0 ? float(std::clamp((along - starts[i]) / l, 0.0, 1.0)) : 0.0f);
    }

private:
    const PathShape& wall;
    QList<double> starts;
};

// Whether a wall is no longer than a tab and the tool: the plain passes
// lift over all of it, or over part of it with their warning.
bool IsTooShortForTabs(const PathShape& wall, const Cut_Profile& op)
{
    return wall.GetLength(nullptr) <= double(op.tabs.size) + double(op.ToolDef.diameter);
}

// Leaves each wall the tabs the plain profile cuts on it: it thins the
// tabs that would cut into each other along the walls as they are ordered.
// A wall too short for its tabs to stand apart keeps them all, to be cut as
// the plain profile cuts it. Returns how many tabs went.
int KeepPlainTabs(CutBuilder& builder, const Cut_Profile& op, const QList<PathShape*>& walls)
{
    QHash<Shape*, QList<float>> table;
    builder.CollectTabPositions(op, QList<Shape*>(walls.begin(), walls.end()), table);
    int thinned = 0;
    for (PathShape* W : walls) {
        const qsizetype count = W->GetTabs(false).size();
        if (count == 0 || IsTooShortForTabs(*W, op)) continue;
        QList<Point2> kept;
        const WallWalk walk(*W);
        for (const float a : table.value(W)) {
            Point2 direction;
            kept.append(walk.At(a, direction));
        }
        thinned += int(count - kept.size());
        if (kept.size() != count) W->SetTabs(kept, true);
    }
    return thinned;
}

// The tabs the profile keeps on each wall, as distances along it from its
// first vertex: the wall's tabs but the ones the loops deleted as
// overlapped. The others, and those the walls lost before (`thinned`),
// would have cut into another tab; one warning counts them all.
QHash<const PathShape*, QList<float>> HeldTabs(const QList<PathShape*>& walls, int thinned, Cut_Profile& op)
{
    const TrochoidState& T = Trochoid();
    struct WallTab
    {
        const PathShape* wall;
        Point2 at;
        bool kept;
    };
    QList<WallTab> onWalls;
    for (PathShape* W : walls) {
        if (IsTooShortForTabs(*W, op)) continue;
        const Matrix2 world = W->GetWorldTransform();
        for (const Point2& local : W->GetTabs(false))
            onWalls.append({ W, world.Map(local), true });
    }
    for (const Point2& p : T.droppedTabs) {
        qsizetype nearest = -1;
        for (qsizetype i = 0; i < onWalls.size(); ++i)
            if (nearest < 0
                || (onWalls[i].at - p).LengthSquared() < (onWalls[nearest].at - p).LengthSquared())
                nearest = i;
        if (nearest >= 0) onWalls[nearest].kept = false;
    }
    QHash<const PathShape*, QList<float>> held;
    int deleted = thinned;
    for (const WallTab& t : std::as_const(onWalls)) {
        if (t.kept)
            held[t.wall].append(float(AlongWall(*t.wall, t.at)));
        else
            ++deleted;
    }
    for (QList<float>& along : held)
        std::sort(along.begin(), along.end());
    const QString text = QCoreApplication::translate("CutBuilder", "Deleted %1 overlapped tab.");
    const QStringList parts = text.split(QStringLiteral("%1"));
    if (parts.size() == 2) {
        const QRegularExpression counted(
            QRegularExpression::anchoredPattern(QRegularExpression::escape(parts[0]) + QStringLiteral("\\d+")
                + QRegularExpression::escape(parts[1])));
        op.messages.warnings.removeIf([&](const QString& w) { return counted.match(w).hasMatch(); });
    }
    if (deleted > 0) op.messages.warnings.append(text.arg(deleted));
    return held;
}

// Every ring of the plain profile's path is cut: where the loops found no
// room beside a wall (a head behind a neck, a lobe narrower than a loop) or
// a clearing of theirs came short, the stretches of wall that no move at
// the final depth reaches within the loops' scallop are cut as the plain
// profile cuts them. A tab holds the part over its length, the tool and a
// loop either side, measured along its wall and, on the part, from where
// the tab was drawn (drawnTabs); the loops lift over that and no more of
// it. Where they lift over more (a tab moved onto a corner of the wall, a
// corner of the row inside a tab's lift, the far wall of a passage beside
// a tab), the part beyond is cut as the plain profile cuts it.
void CutWallsLoopsMissed(CutBuilder& builder, OP_INFO& info, Cut_Profile& op, ToolpathWriter& writer,
    const QList<PathShape*>& walls, const QSet<PathShape*>& partOnLeft, double offset,
    qsizetype firstToolpath, const QList<Point2>& drawnTabs,
    const QHash<const PathShape*, QList<float>>& heldTabs)
{
    const TrochoidState& T = Trochoid();
    const double scallop = LoopScallop(T.loopRadius, T.stepSize, T.toolRadius, T.halfCircle);
    // A move that passes the wall point within the scallop passes the part
    // within the radius and the scallop; only the points it does not are
    // asked of the part itself (round the corners of the part, where the
    // loops reach it from the side).
    const BottomReach near(info.toolpaths, firstToolpath, T.bottomZ, scallop + WallReachSlack, &info.budget);
    std::optional<BottomReach> farReach;
    const auto far = [&]() -> const BottomReach& {
        if (!farReach)
            farReach.emplace(
                info.toolpaths, firstToolpath, T.bottomZ, offset + scallop + WallReachSlack, &info.budget);
        return *farReach;
    };
    const double spacing = std::clamp(0.25 * double(T.stepSize), 0.005, 0.05);
    // A piece runs on a step into what the loops reach, and pieces closer
    // than a tool and a loop are cut as one.
    const double grow = std::max(2.0 * spacing, double(T.stepSize));
    const double join = 2.0 * (double(T.toolRadius) + double(T.loopRadius));
    const double skipRadius = 0.5 * double(T.tabLength) + double(T.toolRadius) + double(T.loopRadius);
    const bool tabsOn = op.tabs.enabled;
    // The plain passes know no helical entry: they would walk down along the
    // first stretch of a piece and never cut it at the final depth. The
    // pieces are plunged into instead.
    const int entry = op.cutEntryType;
    if (entry == EntryHelical) op.cutEntryType = EntryPlunge;
    const auto restoreEntry = qScopeGuard([&] { op.cutEntryType = entry; });
    for (PathShape* W : walls) {
        if (info.budget.StopRequested()) return;
        const bool wallTabs = tabsOn && !W->GetTabs(false).isEmpty();
        struct Held
        {
            double along;
            Point2 drawn;
        };
        QList<Held> held;
        if (wallTabs) {
            const Matrix2 world = W->GetWorldTransform();
            for (const Point2& local : W->GetTabs(false)) {
                // The drawn tab this one of the wall was moved from.
                const Point2 moved = world.Map(local);
                Point2 drawn = moved;
                float best = 3.4e38f;
                for (const Point2& d : drawnTabs)
                    if (const float sq = (d - moved).LengthSquared(); sq < best) {
                        best = sq;
                        drawn = d;
                    }
                held.append({ AlongWall(*W, moved), drawn });
            }
        }
        const double wallLength = W->GetLength(nullptr);
        const double skipSq = skipRadius * skipRadius;
        const auto skip = [&](double at, const Point2& part) {
            for (const Held& h : std::as_const(held)) {
                const double gap = std::fabs(at - h.along);
                if (std::min(gap, wallLength - gap) <= skipRadius
                    && double((part - h.drawn).LengthSquared()) <= skipSq)
                    return true;
            }
            return false;
        };
        const QList<WallStretch> stretches = UncoveredStretches(
            *W, offset, partOnLeft.contains(W), near, far, spacing, grow, join, skip, &info.budget);
        if (stretches.isEmpty()) continue;
        const QList<float> wallTabPositions = heldTabs.value(W);
        const double length = W->GetLength(nullptr);
        for (const WallStretch& s : stretches) {
            if (s.whole) {
                ProfilePasses plain(builder, info, op, writer);
                QList<float> tabs = wallTabPositions;
                plain.Cut(*W, tabs, false, false);
                continue;
            }
            // A spiral walks an open piece back and forth and, coming back
            // over a tab, climbs before the piece's end: pieces are plunged.
            const int pieceEntry = op.cutEntryType;
            if (pieceEntry == EntrySpiral) op.cutEntryType = EntryPlunge;
            const auto restorePieceEntry = qScopeGuard([&] { op.cutEntryType = pieceEntry; });
            ProfilePasses plain(builder, info, op, writer);
            const std::unique_ptr<PathShape> piece(WallPiece(*W, s));
            if (piece->prims().isEmpty()) continue;
            QList<float> tabs;
            for (const float t : std::as_const(wallTabPositions))
                for (const double shift : { 0.0, length })
                    if (double(t) + shift >= s.from && double(t) + shift <= s.to)
                        tabs.append(float(double(t) + shift - s.from));
            std::sort(tabs.begin(), tabs.end());
            plain.Cut(*piece, tabs, false, false);
        }
    }
    writer.EndPath();
}

// The tabs the profile keeps (heldTabs), for the guard over every move
// below their top. A tab holds the part's edge the plain tool touches from
// the stretch of wall where it stays at the tab's top (along a ramp tab
// only its top), and the tool keeps from each point of that edge what the
// plain tool keeps from it below the top, up to the tool's width beyond the
// wall: in front of the tab as far as the plain tool leaves standing where
// it passes by another stretch of wall, towards its ends as far as it
// keeps coming down from the top.
TabWallGuard GuardTabs(const QList<PathShape*>& walls, const QHash<const PathShape*, QList<float>>& heldTabs,
    const QSet<PathShape*>& partOnLeft, const Cut_Profile& op, double offset, ToolpathBudget& budget)
{
    const TrochoidState& T = Trochoid();
    TabWallGuard guard;
    const double r = T.toolRadius, d = op.ToolDef.diameter, L = op.tabs.size;
    // How far along the wall either way of a tab the plain tool stays at
    // its top (a ramp tab as wide as the tool keeps a top as wide as the
    // tool, a narrower one a peak).
    const double topHalf = T.tabType == 2 ? (d < L ? 0.5 * d : 0.0) : 0.5 * (L + d) - 0.01;
    // The walls and the edge are sampled as finely as the guard samples the
    // moves. What it keeps lies short of where the plain tool passes by the
    // margin, which the loops' touches of a wall do not come into.
    constexpr double Spacing = TabWallGuard::Spacing, Margin = 0.05;
    const double widest = offset + 2.0 * r;
    struct WallTab
    {
        PathShape* wall;
        double along;
    };
    QList<WallTab> onWalls;
    for (PathShape* W : walls)
        for (const float along : heldTabs.value(W))
            onWalls.append({ W, double(along) });
    for (const WallTab& t : std::as_const(onWalls)) {
        if (budget.StopRequested()) return guard;
        const double own = t.along;
        const WallWalk walk(*t.wall);
        const double ownLength = walk.Length();
        const float side = partOnLeft.contains(t.wall) ? 1.0f : -1.0f;
        QList<Point2> edge;
        const int half = int(std::floor(topHalf / Spacing));
        for (int k = -half; k <= half; ++k) {
            Point2 direction;
            const Point2 w = walk.At(own + double(k) * Spacing, direction);
            edge.append(w + Point2(-direction.y, direction.x) * (side * float(offset)));
        }
        if (edge.isEmpty()) continue;
        Rect2 box = Rect2::FromPoint(edge.first());
        for (const Point2& p : std::as_const(edge))
            box.AddPoint(p);
        box.x -= float(widest);
        box.y -= float(widest);
        box.width += float(2.0 * widest);
        box.height += float(2.0 * widest);
        // Where the plain tool passes below the top: every wall but the
        // stretch of this one it lifts over.
        QList<double> nearestSq(edge.size(), widest * widest);
        // Runs of the edge's points, each with a circle round them and the
        // farthest any of them still is from the plain tool: a position no
        // nearer than that to a run's circle brings none of them nearer.
        struct Run
        {
            Point2 centre;
            double radius = 0.0, farthestSq = 0.0;
            qsizetype first = 0, end = 0;
        };
        QList<Run> runs;
        for (qsizetype first = 0; first < edge.size(); first += 16) {
            Run run;
            run.first = first;
            run.end = std::min(first + 16, edge.size());
            for (qsizetype i = run.first; i < run.end; ++i)
                run.centre += edge[i] / float(run.end - run.first);
            for (qsizetype i = run.first; i < run.end; ++i)
                run.radius = std::max(run.radius, double((edge[i] - run.centre).Length()));
            run.farthestSq = widest * widest;
            runs.append(run);
        }
        const Point2* E = edge.constData();
        double* N = nearestSq.data();
        std::vector<Run*> live;
        for (const PathShape* W : walls) {
            double along = 0.0;
            for (const Prim& prim : W->prims()) {
                const Point2 a = W->verts()[prim.p0].pos, b = W->verts()[prim.p1].pos;
                const double length = std::sqrt(double((b - a).LengthSquared()));
                const double from = along;
                along += length;
                if (std::max(a.x, b.x) < box.x || std::min(a.x, b.x) > box.Right()
                    || std::max(a.y, b.y) < box.y || std::min(a.y, b.y) > box.Bottom())
                    continue;
                const int steps = std::max(1, int(std::ceil(length / Spacing)));
                // Samples of a long wall mostly lie outside the box, and a
                // run the whole primitive keeps farther from than the run's
                // edge already lies from the plain tool is passed over for
                // all of them. The bounds allow for the float rounding of
                // the samples, so that no sample the box or a run would
                // take is passed over.
                const double slack = 1e-3
                    + 1e-6
                        * (std::max({ std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y) })
                            + length);
                double f0 = 0.0, f1 = 1.0;
                const auto clip = [&](double p, double d, double lo, double hi) {
                    if (std::fabs(d) < 1e-12) return;
                    double u = (lo - slack - p) / d, v = (hi + slack - p) / d;
                    if (u > v) std::swap(u, v);
                    f0 = std::max(f0, u);
                    f1 = std::min(f1, v);
                };
                clip(a.x, double(b.x) - a.x, box.x, box.Right());
                clip(a.y, double(b.y) - a.y, box.y, box.Bottom());
                if (f0 > f1) continue;
                const int k0 = std::max(0, int(std::floor(f0 * steps)) - 1);
                const int k1 = std::min(steps, int(std::ceil(f1 * steps)) + 1);
                live.clear();
                for (Run& run : runs) {
                    const double gap = PointSegmentDistance(DPoint2(run.centre), DPoint2(a), DPoint2(b))
                        - run.radius - slack;
                    if (gap > 0.0 && gap * gap >= run.farthestSq) continue;
                    live.push_back(&run);
                }
                if (live.empty()) continue;
                for (int k = k0; k <= k1; ++k) {
                    const double f = double(k) / double(steps);
                    if (W == t.wall) {
                        const double gap = std::fabs(from + f * length - own);
                        if (std::min(gap, ownLength - gap) <= topHalf) continue;
                    }
                    const Point2 q = Point2::Lerp(a, b, float(f));
                    if (!box.Contains(q)) continue;
                    for (Run* run : live) {
                        const double least = double((q - run->centre).Length()) - run->radius;
                        if (least > 0.0 && least * least >= run->farthestSq) continue;
                        run->farthestSq = 0.0;
                        for (qsizetype i = run->first; i < run->end; ++i) {
                            N[i] = std::min(N[i], double((q - E[i]).LengthSquared()));
                            run->farthestSq = std::max(run->farthestSq, N[i]);
                        }
                    }
                }
            }
        }
        // Where the plain tool comes to the edge itself the tab holds
        // nothing, and the tool centre never comes nearer the part anyway.
        QList<Point2> standing;
        QList<double> reach;
        for (qsizetype i = 0; i < edge.size(); ++i)
            if (const double keep = std::sqrt(nearestSq[i]) - Margin; keep > offset + 1e-3) {
                standing.append(edge[i]);
                reach.append(keep);
            }
        guard.AddTab(standing, reach);
    }
    return guard;
}

// Where every primitive of a closed row meets a tab span (a row of few long
// sides with a tab near each corner), no vertex lies outside them all: the
// row is split in the middle of the longest stretch between two spans, and
// the spans and corners after the split move on by a primitive. Returns the
// primitive that starts at the new vertex, or -1 when no stretch lies
// outside every span.
int SplitRowInTabGap(int k)
{
    TrochoidState& T = Trochoid();
    TrochoidRow& R = T.rows[k];
    PathShape& path = *R.path;
    const int m = int(path.prims().size());
    if (m == 0 || !path.IsClosed() || R.segmentLengths.size() != m || !(R.length > 0.0f)) return -1;
    QList<float> before(m + 1, 0.0f);
    for (int i = 0; i < m; ++i)
        before[i + 1] = before[i] + R.segmentLengths[i];
    const auto along = [&](int segment, float fraction) {
        const int i = std::clamp(segment, 0, m - 1);
        return before[i] + fraction * R.segmentLengths[i];
    };
    QList<std::pair<float, float>> spans; // start, end along the row; end past the length when wrapping
    for (const PathSpan& s : std::as_const(T.tabSpans)) {
        if (s.row != k) continue;
        const float a = along(s.startSegment, s.startFraction);
        float b = along(s.endSegment, s.endFraction);
        if (b < a) b += R.length;
        spans.append({ a, b });
    }
    if (spans.isEmpty()) return -1;
    std::sort(spans.begin(), spans.end());
    // The free stretch after each span runs to the next start; a span that
    // another covers leaves none.
    float bestFrom = 0.0f, bestLength = 0.0f;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        float end = spans[i].second;
        for (const auto& other : std::as_const(spans))
            for (const float shift : { 0.0f, R.length })
                if (other.first + shift <= end && other.second + shift > end) end = other.second + shift;
        float next = spans[(i + 1) % spans.size()].first;
        while (next < end)
            next += R.length;
        if (next - end > bestLength && next - end < R.length) {
            bestLength = next - end;
            bestFrom = end;
        }
    }
    // Too short a stretch to start the loops in gains nothing.
    if (!(bestLength > 2.0f * T.minAdvance)) return -1;
    const float at = std::fmod(bestFrom + 0.5f * bestLength, R.length);
    int j = 0;
    while (j + 1 < m && at >= before[j + 1])
        ++j;
    const float length = R.segmentLengths[j];
    const float f = length > 0.0f ? (at - before[j]) / length : 0.0f;
    if (f < 1e-4f) return j;
    if (f > 1.0f - 1e-4f) return (j + 1) % m;

    QList<Vert> verts = path.verts();
    QList<Prim> prims = path.prims();
    const Prim split = prims[j];
    if (split.type != Prim::Line) return -1;
    Vert v = verts[split.p0];
    v.pos = Point2::Lerp(verts[split.p0].pos, verts[split.p1].pos, f);
    v.c0 = v.c1 = v.pos;
    v.flags = 0;
    const int added = int(verts.size());
    verts.append(v);
    prims[j].p1 = added;
    Prim rest = split;
    rest.p0 = added;
    prims.insert(j + 1, rest);
    path.Verts.Replace(verts);
    path.Prims.Replace(prims);
    path.UpdateBounds(0);
    const bool doublingBackDone = R.doublingBackDone;
    R = TrochoidRow::Of(&path);
    R.doublingBackDone = doublingBackDone;

    const auto moved = [&](int& segment, float& fraction) {
        if (segment > j) {
            ++segment;
        } else if (segment == j) {
            if (fraction < f) {
                fraction /= f;
            } else {
                fraction = std::clamp((fraction - f) / (1.0f - f), 0.0f, 1.0f);
                ++segment;
            }
        }
    };
    for (PathSpan& s : T.tabSpans)
        if (s.row == k) {
            moved(s.startSegment, s.startFraction);
            moved(s.endSegment, s.endFraction);
        }
    for (PathSpan& s : T.cornerSpans)
        if (s.row == k && s.corner > j) ++s.corner;
    return j + 1;
}

} // namespace

PathPos WalkRow(const TrochoidRow& row, int seg, float frac, float distance, bool forward)
{
    const int n = int(row.segmentLengths.size());
    PathPos p { seg, frac, {} };
    if (n == 0 || !row.path) return p;
    float left = distance;
    for (int guard = 0; guard < 4 * n + 4; ++guard) {
        const float len = row.segmentLengths[p.segment];
        const float room = forward ? len * (1.0f - p.fraction) : len * p.fraction;
        if (left <= room || len <= 0.0f) {
            if (len > 0.0f) p.fraction += (forward ? left : -left) / len;
            break;
        }
        left -= room;
        if (forward) {
            p.segment = (p.segment + 1) % n;
            p.fraction = 0.0f;
        } else {
            p.segment = (p.segment + n - 1) % n;
            p.fraction = 1.0f;
        }
    }
    p.fraction = std::clamp(p.fraction, 0.0f, 1.0f);
    if (p.fraction > 1.0f - 1e-6f) p.fraction = 1.0f;
    if (p.fraction < 1e-6f) p.fraction = 0.0f;
    p.point = PointOnPrim(*row.path, p.segment, p.fraction);
    return p;
}

bool BuildCornerSpan(int k, int j, const TrochoidRow& row, const PathShape& rowPath,
    const PathRTree& wallTree, const PathShape& wall, PathSpan& span)
{
    const TrochoidState& T = Trochoid();
    const int n = int(rowPath.prims().size());
    if (n == 0 || j < 0 || j >= n) return false;
    const Point2 c = rowPath.verts()[rowPath.prims()[j].p0].pos;
    const Point2 prev = row.segmentDirections[(j + n - 1) % n];
    const Point2 cur = row.segmentDirections[j];
    const float h = T.loopRadius * 1.1f;
    const Rect2 box = Rect2::FromCoords(c.x - h, c.y - h, c.x + h, c.y + h);
    TabRecord A, C;
    float best = 1.0e6f;
    if (!FindNearestOnPath(c, box, wallTree, wall, best, A, &prev, nullptr, true)) return false;
    if (std::fabs(std::sqrt(best) - T.loopRadius) > 0.01f) return false;
    best = 1.0e6f;
    if (!FindNearestOnPath(c, box, wallTree, wall, best, C, &cur, &A.pos, true)) return false;
    if (std::fabs(std::sqrt(best) - T.loopRadius) > 0.01f) return false;
    const Point2 dA = PrimDirection(wall, A.index), dC = PrimDirection(wall, C.index);
    const bool swap = prev.Dot(dC) > prev.Dot(dA) && cur.Dot(dA) > cur.Dot(dC);
    const TabRecord& s = swap ? C : A;
    const TabRecord& e = swap ? A : C;
    span = PathSpan {};
    span.SetStart({ s.index, s.value, s.pos });
    span.SetEnd({ e.index, e.value, e.pos });
    span.row = k;
    span.corner = j;
    span.next = -1;
    return true;
}

void BuildTabSpans(float distance, int k, const QList<TabRecord>* relocated, PathRTreeHolder& treeHolder)
{
    TrochoidState& T = Trochoid();
    if (k < 0 || k >= T.rows.size() || !T.rows[k].path) return;
    const TrochoidRow& row = T.rows[k];
    PathShape& path = *row.path;
    const QList<Point2> tabs = path.GetTabs(false);
    if (tabs.isEmpty() && !(relocated && !relocated->isEmpty())) return;
    if (row.length < 4.0f * (T.toolRadius + T.loopRadius) + T.tabLength) return;
    QList<PathPos> positions;
    if (relocated) {
        for (const TabRecord& r : *relocated)
            positions.append({ r.index, r.value, r.pos });
    } else {
        if (!treeHolder) treeHolder = TreeOver(path);
        const Matrix2 world = path.GetWorldTransform();
        const float half = std::max(1.0f, 1.5f * std::fabs(distance));
        for (const Point2& local : tabs) {
            const Point2 p = world.Map(local);
            const Rect2 box = Rect2::FromCoords(p.x - half, p.y - half, p.x + half, p.y + half);
            float best = 1.0e26f;
            TabRecord rec;
            if (FindNearestOnPath(p, box, *treeHolder, path, best, rec))
                positions.append({ rec.index, rec.value, rec.pos });
        }
    }
    std::sort(positions.begin(), positions.end(), [](const PathPos& a, const PathPos& b) {
        return a.segment != b.segment ? a.segment < b.segment : a.fraction < b.fraction;
    });
    const float t = T.tabLength * 0.5f + T.toolRadius + T.loopRadius;
    for (const PathPos& p : std::as_const(positions)) {
        PathSpan span;
        span.SetStart(WalkRow(row, p.segment, p.fraction, t, false));
        span.SetEnd(WalkRow(row, p.segment, p.fraction, t, true));
        span.row = k;
        span.corner = 0;
        span.next = -1;
        T.tabSpans.append(span);
    }
}

void MoveRowStartOutOfTabs(int k)
{
    TrochoidState& T = Trochoid();
    if (k < 0 || k >= T.rows.size() || !T.rows[k].path) return;
    const int m = int(T.rows[k].path->prims().size());
    if (m == 0) return;
    int wrapping = -1;
    QList<std::pair<int, int>> pairs;
    for (const PathSpan& s : std::as_const(T.tabSpans)) {
        if (s.row != k) continue;
        if (wrapping < 0 && s.Start() > s.End()) wrapping = int(pairs.size());
        pairs.append({ s.startSegment, s.endSegment });
    }
    if (wrapping < 0) return;
    int start = -1;
    if (pairs.size() == 1) {
        start = pairs[0].second + 1;
    } else {
        const std::pair<int, int> wrap = pairs[wrapping];
        pairs.removeAt(wrapping);
        std::sort(pairs.begin(), pairs.end());
        int covered = wrap.second;
        for (const auto& p : std::as_const(pairs)) {
            if (p.second < covered && p.first < covered) continue;
            if (p.first > covered + 1) {
                start = covered + 1;
                break;
            }
            covered = std::max(covered, p.second);
        }
        if (start < 0 && covered + 1 < wrap.first) start = covered + 1;
    }
    if (start < 0) start = SplitRowInTabGap(k);
    if (start < 0) return;
    start %= int(T.rows[k].path->prims().size());
    if (start != 0) RotateTrochoidRow(start, k, T.cornerSpans, T.tabSpans, T.rows);
}

void CutBuilder::GenerateTrochoidalProfileOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_Profile*>(info->operation);
    if (!op) return;
    TrochoidState& T = Trochoid();
    const cncToolDef& tool = op->ToolDef;
    const float r = tool.type == ToolKind_RoundOver ? tool.diameter * 0.5f - tool.radius
                                                    : tool.RadiusAtHeight(op->finalDepth);
    const float Z0 = info->stockTopZ - op->startDepth;
    const float Zf = info->stockTopZ - op->finalDepth;
    T.tabLength = op->tabs.size;
    T.bottomZ = Zf;
    if (op->tabs.thickness >= Z0 - Zf) {
        T.tabType = 0;
        T.tabTopZ = Z0;
    } else {
        T.tabType = op->tabs.tabType;
        T.tabTopZ = T.tabType != 0 ? Zf + op->tabs.thickness : Z0;
    }
    T.clearZ = Z0 + info->liftHeight;
    T.halfCircle = op->halfCircle;
    T.loopRadius = op->trochoidDiameter * 0.5f;
    T.stepSize = op->trochoidStepSize;
    T.minAdvance = op->trochoidStepSize * 0.1f;
    T.toolRadius = r;
    T.chordSine = TrochoidState::ChordSine(T.loopRadius);
    T.reverseLoops = op->cutDirection == 1;
    T.cornerSpans.clear();
    T.tabSpans.clear();
    T.islandSpans.clear();
    T.rows.clear();
    T.droppedTabs.clear();

    const int side = op->whichSide;
    if (side != SideOn && side != SideInside && side != SideOutside) {
        AddOperationWarning(op->messages, tr("Has the 'side' option set to 'None' and will be skipped"));
        return;
    }
    for (qsizetype i = info->workingShapes.size() - 1; i >= 0; --i) {
        PathShape* p = AsPath(info->workingShapes[i]);
        if (p && !p->prims().isEmpty() && !p->verts().isEmpty()) continue;
        delete info->workingShapes[i];
        info->workingShapes.removeAt(i);
    }
    if (side != SideOn) {
        DropOpenPaths(*info, tr("Contains one or more open shapes, but is not set to 'Along Line'"));
        if (info->workingShapes.isEmpty()) return;
    }

    const int passes = PassCount(op->finalDepth - op->startDepth, op->passDepth)
        + (op->cutEntryType == EntrySpiral ? 1 : 0);
    ToolpathWriter writer(info.get());
    TrochoidRowCutter cutter(*this, *info, *op, writer, passes);
    const bool tabsOn = op->tabs.enabled;

    if (side == SideOn) {
        QList<PathShape*> paths;
        for (Shape* s : std::as_const(info->workingShapes))
            paths.append(static_cast<PathShape*>(s));
        paths = OrderedPaths(*this, paths);
        info->workingShapes = QList<Shape*>(paths.begin(), paths.end());
        T.side = 0;
        RebuildRows(paths);
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (progress && progress->WasCanceled()) break;
            T.cornerSpans.clear();
            T.tabSpans.clear();
            if (tabsOn && !paths[i]->GetTabs(false).isEmpty()) {
                PathRTreeHolder rowTree;
                BuildTabSpans(0.0f, int(i), nullptr, rowTree);
                MoveRowStartOutOfTabs(int(i));
            }
            cutter.CutRow(nullptr, paths[i], int(i), i == paths.size() - 1, nullptr);
        }
        writer.EndPath();
        return;
    }

    // The contours are offset together, as the plain profile offsets them:
    // contours closer than the tool's width share one wall, and nothing the
    // loops do may leave the region those walls bound.
    ResolveSelfCrossings(info->workingShapes);
    const QList<Shape*> sources = info->workingShapes;
    bool sourceTabs = false;
    for (Shape* s : sources)
        sourceTabs = sourceTabs || (tabsOn && !s->GetTabs(false).isEmpty());
    const float sign = side == SideInside ? -1.0f : 1.0f;
    const float wallDistance = sign * (r + op->stockToLeave + ClearanceGuard);
    QList<Shape*> wallShapes;
    std::unique_ptr<CentreRegion> region;
    {
        ShapeOffsetter offsetter;
        offsetter.clipper.GroupDisjoint = groupDisjointOffsets;
        offsetter.inputs = sources;
        offsetter.arcTolerance = arcTolerance;
        offsetter.delta = wallDistance;
        QList<QList<int32_t>> tags;
        offsetter.Offset(false, false, sourceTabs ? &tags : nullptr);
        offsetter.TakeResultShapes(wallShapes);
        // The region comes from the offset itself: thinning the walls below
        // may merge the corners of a flattened arc into a chord nearer the part.
        QList<PathShape*> exact;
        for (Shape* s : std::as_const(wallShapes))
            if (PathShape* W = AsPath(s); W && !W->prims().isEmpty()) exact.append(W);
        region = std::make_unique<CentreRegion>(exact, side == SideInside);
        DropTinySegments(wallShapes, sourceTabs ? &tags : nullptr);
        CarryStartPoints(sources, wallShapes, 3.0f * r + op->stockToLeave, sourceTabs ? &tags : nullptr);
        if (sourceTabs)
            RelocateTabs(op->messages.warnings, wallDistance, KeepRelocatedTabs, sources, wallShapes, tags);
    }

    QList<Point2> drawnTabs;
    if (sourceTabs)
        for (Shape* s : sources) {
            const Matrix2 world = s->GetWorldTransform();
            for (const Point2& local : s->GetTabs(false))
                drawnTabs.append(world.Map(local));
        }
    qDeleteAll(sources);
    info->workingShapes.clear();

    QList<Shape*> made;
    QList<PathShape*> walls;
    for (Shape* s : std::as_const(wallShapes)) {
        made.append(s);
        if (PathShape* W = AsPath(s); W && !W->prims().isEmpty()) walls.append(W);
    }
    // The offset turns outer walls counter-clockwise and the walls round
    // holes clockwise; a hole's wall is cut from its other side.
    QSet<PathShape*> holeWalls;
    for (PathShape* W : std::as_const(walls))
        if (W->SignedArea(nullptr) < 0.0f) holeWalls.insert(W);

    // The loop centres keep the loop radius from every wall at once, so a
    // loop never reaches past a wall beside the one it follows.
    const float rowDistance = sign * T.loopRadius;
    QList<Shape*> rowShapes;
    QList<QList<int32_t>> rowTags;
    bool tagsFollowWalls = false;
    if (!walls.isEmpty()) {
        ShapeOffsetter offsetter;
        offsetter.clipper.GroupDisjoint = groupDisjointOffsets;
        offsetter.inputs = QList<Shape*>(walls.begin(), walls.end());
        offsetter.arcTolerance = arcTolerance;
        offsetter.delta = rowDistance;
        offsetter.Offset(false, false, &rowTags);
        // One outline a wall: the tags' source numbers are wall indices.
        tagsFollowWalls = offsetter.flatPaths.size() == walls.size();
        offsetter.TakeResultShapes(rowShapes);
        DropTinySegments(rowShapes, &rowTags);
        CarryStartPoints(offsetter.inputs, rowShapes, T.loopRadius, &rowTags);
    }
    QList<PathShape*> rows;
    QHash<PathShape*, QList<PathShape*>> rowsOf;
    for (qsizetype q = 0; q < rowShapes.size(); ++q) {
        made.append(rowShapes[q]);
        PathShape* row = AsPath(rowShapes[q]);
        if (!row || row->prims().isEmpty()) continue;
        rows.append(row);
        const QList<int32_t> tags
            = tagsFollowWalls && rowTags.size() == rowShapes.size() ? rowTags[q] : QList<int32_t>();
        rowsOf[walls[WallOfRow(*row, tags, walls)]].append(row);
    }

    const qsizetype firstToolpath = info->toolpaths.size();
    walls = OrderedPaths(*this, walls);
    const int thinnedTabs = sourceTabs && tabsOn ? KeepPlainTabs(*this, *op, walls) : 0;
    QSet<PathShape*> partOnLeft;
    for (qsizetype wi = 0; wi < walls.size(); ++wi) {
        if (progress && progress->WasCanceled()) break;
        PathShape* W = walls[wi];
        const bool lastWall = wi == walls.size() - 1;
        const bool hole = holeWalls.contains(W);
        const int wallSide = hole ? (side == SideInside ? SideOutside : SideInside) : side;
        T.side = wallSide;
        const bool wallTabs = tabsOn && !W->GetTabs(false).isEmpty();
        if (wallTabs && IsTooShortForTabs(*W, *op)) {
            // Its tabs hold all of it or, where the plain passes come down
            // beside them with their warning, part of it: it is cut as the
            // plain profile cuts it, and no loop runs there.
            QHash<Shape*, QList<float>> tabTable;
            CollectTabPositions(*op, { W }, tabTable);
            QList<float> tabs = tabTable.value(W);
            float area = W->SignedArea(nullptr);
            if (side == SideOutside) area = -area;
            if ((area > 0.0f && op->cutDirection == 1) || (area < 0.0f && op->cutDirection == 0)) {
                W->ReverseDirection();
                tabs = ProfilePasses::Mirrored(tabs, float(W->GetLength(nullptr)));
            }
            if ((W->SignedArea(nullptr) > 0.0f) == (wallSide == SideOutside)) partOnLeft.insert(W);
            ProfilePasses plain(*this, *info, *op, writer);
            plain.Cut(*W, tabs, cutter.firstRow, lastWall);
            cutter.firstRow = false;
            continue;
        }
        // Every wall is cut as a counter-clockwise path with its side; the
        // rows of a hole's wall turn with it.
        if (W->SignedArea(nullptr) < 0.0f) W->ReverseDirection();
        QList<PathShape*> wallRows = rowsOf.value(W);
        if (hole)
            for (PathShape* row : std::as_const(wallRows))
                row->ReverseDirection();
        const bool reversed = wallSide == SideInside ? op->cutDirection == 1 : op->cutDirection == 0;
        if (reversed) {
            W->ReverseDirection();
            for (PathShape* row : std::as_const(wallRows))
                row->ReverseDirection();
        }
        // Running counter-clockwise, a wall cut from inside has the part on
        // its right; the wall of a hole, cut from outside, on its left.
        if ((wallSide == SideOutside) != reversed) partOnLeft.insert(W);

        if (wallRows.isEmpty()) {
            const PathRTreeHolder wallTree = TreeOver(*W);
            // A row that follows another wall passes this one too.
            if (RowsReach(*W, *wallTree, rows, T.loopRadius)) continue;
            if (wallSide == SideInside && !EnclosesAnother(*W, walls) && IsOneClosedChain(*W)) {
                // Too small for loops: the wall is its own row and its inside is cleared.
                int start = 0;
                for (int i = 1; i < W->prims().size(); ++i)
                    if (W->verts()[W->prims()[i].p0].pos.x < W->verts()[W->prims()[start].p0].pos.x)
                        start = i;
                if (start > 0) W->SetStartPrim(start);
                RebuildRows({ W });
                T.cornerSpans.clear();
                T.tabSpans.clear();
                cutter.CutRow(W, W, -1, lastWall, TreeOver(*W));
            } else {
                // No room for a loop beside the wall anywhere: it is cut as
                // the plain profile cuts it.
                QHash<Shape*, QList<float>> tabTable;
                if (wallTabs) CollectTabPositions(*op, { W }, tabTable);
                QList<float> tabs = tabTable.value(W);
                ProfilePasses plain(*this, *info, *op, writer);
                plain.Cut(*W, tabs, cutter.firstRow, lastWall);
                cutter.firstRow = false;
            }
            continue;
        }

        RebuildRows(wallRows);
        const PathRTreeHolder wallTree = TreeOver(*W);
        T.cornerSpans.clear();
        const int T2 = reversed ? 1 : 2;
        for (int k = 0; k < wallRows.size(); ++k) {
            const TrochoidRow& R = T.rows[k];
            const int n = int(R.segmentDirections.size());
            const int first = int(T.cornerSpans.size());
            for (int j = 0; j < n; ++j) {
                const Point2 prev = R.segmentDirections[(j + n - 1) % n];
                const Point2 cur = R.segmentDirections[j];
                const float dot = prev.Dot(cur);
                const float cross = prev.Cross(cur);
                const bool corner = wallSide == T2 ? cross < 0.0f && (dot < 0.0f || cross < -T.chordSine)
                                                   : cross > 0.0f && (dot < 0.0f || cross > T.chordSine);
                if (!corner) continue;
                PathSpan span;
                if (BuildCornerSpan(k, j, R, *wallRows[k], *wallTree, *W, span)) T.cornerSpans.append(span);
            }
            FilterWallSpans(T.cornerSpans, first, *W);
        }

        T.tabSpans.clear();
        if (wallTabs) {
            TabRelocationMap map;
            QList<Shape*> rowList(wallRows.begin(), wallRows.end());
            // Positions on the rows as they now run; no origin tags follow them.
            QList<QList<int32_t>> noTags;
            PathTreeMap wallTrees;
            wallTrees.insert(W, wallTree);
            RelocateTabs(op->messages.warnings, rowDistance, KeepRelocatedTabs, { W }, rowList, noTags, &map,
                &wallTrees);
            // A tab no row passes within a loop's reach (in a passage too
            // narrow for loops) gets no span on a row far off, where it
            // would lift loops over nothing and crowd the tabs there: the
            // guard keeps it.
            const float reach = 2.0f * T.loopRadius + 0.01f;
            for (int k = 0; k < wallRows.size(); ++k) {
                QList<TabRecord> relocated;
                const QList<TabRecord> pairs = map.value(k);
                for (qsizetype q = 0; q + 1 < pairs.size(); q += 2)
                    if (pairs[q + 1].value <= reach) relocated.append(pairs[q]);
                PathRTreeHolder rowTree;
                BuildTabSpans(rowDistance, k, &relocated, rowTree);
            }
        }

        if (wallRows.size() == 1) {
            for (int i = 0; i < T.cornerSpans.size(); ++i)
                T.cornerSpans[i].next = i;
            MoveRowStartOutOfTabs(0);
            cutter.CutRow(W, wallRows[0], 0, lastWall, wallTree);
        } else {
            std::optional<QList<int>> order = ChainWallSpans(T.cornerSpans, int(wallRows.size()), true);
            QList<int> sequence = order ? *order : QList<int>();
            // Rows no chain put in order follow in list order.
            for (int k = 0; k < wallRows.size(); ++k)
                if (!sequence.contains(k)) sequence.append(k);
            for (qsizetype q = 0; q < sequence.size(); ++q) {
                const int k = sequence[q];
                MoveRowStartOutOfTabs(k);
                cutter.CutRow(W, wallRows[k], k, lastWall && q == sequence.size() - 1, wallTree);
            }
        }
    }
    writer.EndPath();
    // Loops are flattened for the tool's edge and corners cleared with their
    // own wall in view; where a move of either strays past a wall it follows
    // the wall instead.
    const double maxWalk = 4.0 * (double(T.loopRadius) + double(T.stepSize));
    // What follows reworks what was written, where no writer asks about
    // Cancel: the loops ask the budget themselves.
    ToolpathBudget& budget = info->budget;
    for (qsizetype i = firstToolpath; i < info->toolpaths.size() && !budget.StopRequested(); ++i)
        region->Confine(info->toolpaths[i], info->stockTopZ, T.clearZ, op->plungeRate, maxWalk, &budget);
    // The tabs hold the part below their top whichever way a move came to
    // them; what the lifted moves no longer reach of the walls is then cut
    // as the plain profile cuts it, and that too keeps off the tabs.
    const QHash<const PathShape*, QList<float>> heldTabs
        = sourceTabs && tabsOn ? HeldTabs(walls, thinnedTabs, *op) : QHash<const PathShape*, QList<float>>();
    const TabWallGuard guard = sourceTabs && T.tabTopZ > T.bottomZ && !budget.StopRequested()
        ? GuardTabs(walls, heldTabs, partOnLeft, *op, std::fabs(wallDistance), budget)
        : TabWallGuard();
    const auto guardFrom = [&](qsizetype first) {
        for (qsizetype i = first; i < info->toolpaths.size() && !guard.IsEmpty() && !budget.StopRequested();
             ++i)
            guard.Lift(info->toolpaths[i], T.tabTopZ, op->plungeRate, &budget);
    };
    guardFrom(firstToolpath);
    const qsizetype plainFrom = info->toolpaths.size();
    if (!budget.StopRequested())
        CutWallsLoopsMissed(*this, *info, *op, writer, walls, partOnLeft, std::fabs(wallDistance),
            firstToolpath, drawnTabs, heldTabs);
    guardFrom(plainFrom);
    // A wall that other walls' rows serve cuts nothing; when it came last,
    // the tool still leaves at the safe height.
    if (info->toolpaths.size() > firstToolpath) {
        Toolpath& last = info->toolpaths.last();
        if (!last.verts.isEmpty() && last.verts.last().z < info->safeZ) {
            ToolpathVert up = last.verts.last();
            up.z = info->safeZ;
            up.feed = 0.0f;
            const int at = last.AddVert(up);
            last.AddLine(at - 1, at);
        }
    }
    info->workingShapes = made;
    T.cornerSpans.clear();
    T.tabSpans.clear();
    T.droppedTabs.clear();
}
