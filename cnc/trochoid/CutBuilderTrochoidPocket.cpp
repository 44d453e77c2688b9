/*
 * Clears pockets and faces with a looping tool instead of straight cuts. Shapes are offset to
 * walls for the tool centre, then inset by the loop radius to centre boundaries; walls with no
 * room for a loop go to narrow clearing first. The rest is cut by raster rows or chained offset
 * rings, level by level: level 1 computes the loops and deeper levels replay its vertices at their
 * own Z. The passes share the state behind Trochoid(), so its fields are set before a pass runs
 * and its rows swapped to match the paths being cut. Pinches follow, then moves are confined to
 * the walls.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Face.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/BuilderProgress.h"
#include "cnc/builder/ClearanceGuard.h"
#include "cnc/builder/OrderRunsByNearest.h"
#include "cnc/builder/RegionLinks.h"
#include "cnc/trochoid/CentreRegion.h"
#include "cnc/trochoid/TrochoidEntry.h"
#include "cnc/trochoid/TrochoidPass.h"
#include "cnc/trochoid/TrochoidPocket.h"
#include "geometry/Clipper.h"
#include "geometry/ClipperUtils.h"
#include "geometry/MedialOffsetter.h"
#include "geometry/PathTree.h"
#include "geometry/ScanlineHatch.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

constexpr int EntryHelical = 3;
constexpr int MethodOffset = 0;
constexpr int MethodRaster = 1;
constexpr int OutlineBefore = 1;
constexpr int OutlineAfter = 2;

// Null entries, other shape types and paths without prims are dropped, so callers may read
// prims().first() of a returned path unchecked. The pointers are borrowed: whoever owned the
// shapes still does.
QList<PathShape*> PathsOf(const QList<Shape*>& shapes)
{
    QList<PathShape*> out;
    for (Shape* s : shapes)
        if (s && s->GetType() == ShapeType::Path && !static_cast<PathShape*>(s)->prims().isEmpty())
            out.append(static_cast<PathShape*>(s));
    return out;
}

// Row i describes path i. The passes are given that index beside the path, so the rows put in
// T.rows have to come from the same list, in the same order.
QList<TrochoidRow> RowsOf(const QList<PathShape*>& paths)
{
    QList<TrochoidRow> rows;
    for (PathShape* p : paths)
        rows.append(TrochoidRow::Of(p));
    return rows;
}

// Where a pass's loops lie in the level-1 toolpath, to repeat them deeper.
struct Replay
{
    // An index and a vertex range rather than pointers, since the toolpath list and its vertex
    // lists grow while deeper levels are written. The range is half open, [first, end), and -1
    // means nothing was recorded.
    int toolpath = -1;
    int first = 0;
    int end = 0;
    bool link = false;
};

// One run over one operation. It borrows the builder, the info and the operation by reference, so
// all three have to outlive it, and its members carry the height and ownership bookkeeping between
// the stages of Run.
class TrochoidPocketRun
{
public:
    TrochoidPocketRun(CutBuilder& builder, OP_INFO& info, Cut_Pocket& op)
        : builder(builder)
        , info(info)
        , op(op)
        , T(Trochoid())
        , writer(&info)
    {
    }

    void Run();

private:
    int Count() { return writer.path() ? int(writer.path()->verts.size()) : 0; }
    int PathIndex() { return writer.path() ? int(writer.path() - info.toolpaths.data()) : -1; }
    // Leaves x and y as the last vertex set them, so a lift or plunge made this way is vertical.
    void Emit(float z, float feed)
    {
        writer.vert.z = z;
        writer.vert.feed = feed;
        writer.AddPoint();
    }
    // Appends the recorded level-1 vertices with the level's Z.
    void Repeat(const Replay& r, float z)
    {
        if (r.toolpath < 0 || r.toolpath >= info.toolpaths.size()) return;
        // Copied out first: AddPoint may append to the very toolpath being read, which could move
        // its vertices while they are walked.
        const QList<ToolpathVert> verts = info.toolpaths[r.toolpath].verts.mid(r.first, r.end - r.first);
        // The whole recorded vertex is taken over except Z, so a feed chosen on level 1 returns on
        // deeper levels. The writer is left on the last vertex, from where the following Emit
        // lifts.
        for (ToolpathVert v : verts) {
            v.z = z;
            writer.vert = v;
            writer.AddPoint(true);
        }
    }
    void StartPath(const Point2& at, bool level1)
    {
        writer.BeginPath();
        writer.vert.spindle = op.spindleSpeed;
        writer.vert.x = at.x;
        writer.vert.y = at.y;
        // Only the first start of the run is placed at safeZ. Later ones keep the Z the previous
        // pass lifted to, so the travel to the new start happens at that height.
        if (level1 && firstMove) {
            writer.vert.z = info.safeZ;
            firstMove = false;
        }
        Emit(writer.vert.z, 0.0f);
    }
    float LevelZ(int l) const
    {
        // The clamp keeps rounding in step from cutting below the final depth. With the stock top
        // at 0, a start depth of 0, a final depth of 10 and a step of 2.5, levels 1 to 4 give
        // -2.5, -5, -7.5 and -10.
        return std::max(info.stockTopZ - op.finalDepth, info.stockTopZ - op.startDepth - float(l) * step);
    }
    // False when the operation stopped: cancelled, or its output would not fit.
    bool Raster(const QList<PathShape*>& m);
    bool RowsLeaveUncut(const QList<PathShape*>& m, const QList<PathShape*>& lines) const;
    void OutlinePass(const QList<PathShape*>& m, const QList<TrochoidRow>& outlineRows,
        const QList<PathShape*>& lines, int level, QList<Replay>& records, bool before);
    bool Offset(ShapePathTree::Region& group, int k, int share, int base);
    // After the first level, whose loops every deeper one repeats: false
    // (and the budget refused) when the levels left would not fit.
    bool DeeperLevelsFit(qsizetype levelStart);
    bool Stopped() { return builder.ShouldStop(info); }

    CutBuilder& builder;
    OP_INFO& info;
    Cut_Pocket& op;
    // A reference to state that outlives this run and is also used by the pass functions, which
    // are not handed it. Leftovers from an earlier operation are therefore reset in Run.
    TrochoidState& T;
    ToolpathWriter writer;
    PocketMapping mapping;
    RingContext rings;
    QList<PathShape*> walls;
    QList<PathShape*> centres;
    // The centre boundaries this run created. Those that end up in info.workingShapes have changed
    // owner; Run deletes the others.
    QSet<PathShape*> ownCentres;
    bool firstMove = true;
    int levels = 0;
    float step = 0.0f;
    // The floor left by the level above, or the lift height over the start depth before level 1.
    // Entries descend from it and low links are measured from it, so it may change only once a
    // level is complete.
    float previousZ = 0.0f;
    // The vertices of the centre rings of every region so far.
    qsizetype ringVertices = 0;
};

// Cuts along the centre boundaries themselves, one toolpath per boundary. Level 1 goes through
// PocketRingPass, which works from the wall mapping, and fills records; deeper levels only read
// them, so level 1 has to come first.
void TrochoidPocketRun::OutlinePass(const QList<PathShape*>& m, const QList<TrochoidRow>& outlineRows,
    const QList<PathShape*>& lines, int level, QList<Replay>& records, bool before)
{
    T.rows = outlineRows;
    const float z = LevelZ(level);
    for (int i = 0; i < m.size(); ++i) {
        PathShape* p = m[i];
        StartPath(p->verts()[p->prims().first().p0].pos, level == 1);
        TrochoidEntry(i, 0.0f, previousZ, z, op, writer, nullptr);
        writer.vert.feed = op.feedRate;
        Replay& r = records[i];
        if (level == 1) {
            r.toolpath = PathIndex();
            r.first = Count();
            PocketRingPass(rings, p, i, op.cutEntryType == EntryHelical);
            // The link is judged towards whatever is cut next: the next boundary or, when the
            // outline precedes the rows, the first row. With nothing to follow, the tool retracts
            // fully.
            const PathShape* next
                = i + 1 < m.size() ? m[i + 1] : (before && !lines.isEmpty() ? lines.first() : nullptr);
            r.link = false;
            if (next) {
                const Point2 a(writer.vert.x, writer.vert.y);
                const Point2 b = next->verts()[next->prims().first().p0].pos;
                // A low link is allowed only if the straight line to the next start crosses no
                // wall. The answer depends on x and y alone, so deeper levels reuse it.
                r.link = std::none_of(
                    walls.begin(), walls.end(), [&](PathShape* w) { return SegmentCrossesPath(a, b, *w); });
            }
            r.end = Count();
        } else {
            Repeat(r, z);
        }
        // A low link travels one step above the previous floor, but never above retractZ. With a
        // step of 2.5 and a previous floor of -5, it runs at -2.5.
        Emit(r.link ? std::min(info.retractZ, previousZ + step) : info.retractZ, 0.0f);
    }
}

bool TrochoidPocketRun::DeeperLevelsFit(qsizetype levelStart)
{
    const qsizetype perLevel = info.budget.Used() - levelStart;
    // The levels left are forecast from the cost of level 1. The division comes first so that the
    // product cannot overflow: with a limit of 1000, 5 levels and 300 used by level 1, 300 exceeds
    // 1000 / 4 = 250 and the operation is refused before level 2 is written.
    if (levels > 1 && perLevel > 0
        && (perLevel > info.budget.Limit() / (levels - 1) || !info.budget.Fits(perLevel * (levels - 1)))) {
        info.budget.Refuse();
        return false;
    }
    return !Stopped();
}

bool TrochoidPocketRun::Raster(const QList<PathShape*>& m)
{
    ScanlineHatch hatch;
    for (PathShape* p : m)
        hatch.sources.append(p);
    hatch.HatchLines(op.stepOver, op.rasterAngle, true);
    // The hatch hands its rows over as the runs of a few paths: one line each.
    QList<PathShape*> lines;
    for (PathShape* h : std::as_const(hatch.output)) {
        QList<PathShape*> runs;
        h->SplitSubPaths(runs);
        // A path that splits into no runs is cloned rather than taken, so that lines holds only
        // objects this method may delete at its end.
        if (runs.isEmpty() && !h->prims().isEmpty()) runs.append(static_cast<PathShape*>(h->Clone(nullptr)));
        for (PathShape* r : std::as_const(runs)) {
            if (r->prims().isEmpty())
                delete r;
            else
                lines.append(r);
        }
    }
    if (T.reverseLoops)
        for (PathShape* l : std::as_const(lines))
            l->ReverseDirection();
    // Rows of a face are not trimmed, as they have no wall to keep clear of.
    if (op.GetType() != OpType_Face && !m.isEmpty()) TrimRasterLines(*m.first(), lines, op.stepOver);
    // Without an outline pass the rows alone would leave the arms of the wall
    // region that the centre boundary never enters, and bands lying between
    // two rows, uncut. The outline's loops and the clearings behind its
    // corners reach them: they follow the rows whenever the rows leave more
    // than a step-over uncut, as the plain raster pocket follows its rows
    // with the stretches of outline they miss.
    int outline = op.outlinePass;
    if (outline != OutlineBefore && outline != OutlineAfter && op.GetType() != OpType_Face
        && RowsLeaveUncut(m, lines))
        outline = OutlineAfter;
    const QList<TrochoidRow> outlineRows = RowsOf(m);
    const QList<TrochoidRow> lineRows = RowsOf(lines);
    QList<Replay> lineRecords(lines.size()), outlineRecords(m.size());
    // Links between rows are tested against all boundaries of the region together, so islands
    // count as well as the outer one.
    QList<Shape*> region(m.begin(), m.end());
    const qsizetype levelStart = info.budget.Used();
    bool stopped = false;
    for (int l = 1; l <= levels && !stopped; ++l) {
        const float z = LevelZ(l);
        if (outline == OutlineBefore) OutlinePass(m, outlineRows, lines, l, outlineRecords, true);
        // Set again on each level, because an outline pass leaves its own rows in T.rows.
        T.rows = lineRows;
        for (int k = 0; k < lines.size(); ++k) {
            stopped = Stopped();
            if (stopped) break;
            PathShape* line = lines[k];
            StartPath(line->verts()[line->prims().first().p0].pos, l == 1);
            TrochoidEntry(k, 0.0f, previousZ, z, op, writer, nullptr);
            writer.vert.feed = op.feedRate;
            Replay& r = lineRecords[k];
            if (l == 1) {
                r.toolpath = PathIndex();
                r.first = Count();
                T.side = 0;
                TrochoidPass(nullptr, line, k, writer, previousZ, z, op, nullptr);
                r.end = Count();
                const PathShape* next = k + 1 < lines.size()
                    ? lines[k + 1]
                    : (outline == OutlineAfter && !m.isEmpty() ? m.first() : nullptr);
                // Also computed on level 1 only. The last row looks to the first boundary if the
                // outline follows, else it has no next and retracts to retractZ.
                r.link = next
                    && !LinkLeavesRegionInset(Point2(writer.vert.x, writer.vert.y),
                        next->verts()[next->prims().first().p0].pos, region);
            } else {
                Repeat(r, z);
            }
            Emit(r.link ? std::min(info.retractZ, previousZ + step) : info.retractZ, 0.0f);
        }
        if (!stopped && outline == OutlineAfter) OutlinePass(m, outlineRows, lines, l, outlineRecords, false);
        previousZ = z;
        // Level 1 is where the cost of the deeper levels becomes known; after that a plain stop
        // check is enough.
        if (!stopped) stopped = l == 1 ? !DeeperLevelsFit(levelStart) : Stopped();
    }
    qDeleteAll(lines);
    // Hands the boundaries to info.workingShapes even after a stop. Run checks that list before
    // deleting centres, so they are not freed twice.
    for (PathShape* p : m)
        info.workingShapes.append(p);
    return !stopped;
}

// Whether some of the wall region around the centre boundaries m lies
// farther than a step-over from every loop of the rows.
bool TrochoidPocketRun::RowsLeaveUncut(const QList<PathShape*>& m, const QList<PathShape*>& lines) const
{
    QList<PathShape*> serving;
    for (PathShape* c : m)
        for (int r : mapping.info.value(c).regions)
            if (r >= 0 && r < mapping.regions.size() && !serving.contains(mapping.regions[r].wall))
                serving.append(mapping.regions[r].wall);
    // No wall is mapped to these boundaries, so there is nothing to compare the rows with.
    if (serving.isEmpty()) return false;
    QList<Shape*> covered;
    if (!lines.isEmpty()) {
        ShapeOffsetter offsetter;
        offsetter.arcTolerance = builder.arcTolerance;
        offsetter.inputs = QList<Shape*>(lines.begin(), lines.end());
        // Loops round a row carry the tool centre loopRadius to either side, and a further
        // step-over is tolerated. With a loop radius of 3 and a step-over of 1, a row covers a
        // band of 4 on both sides.
        offsetter.delta = T.loopRadius + op.stepOver;
        offsetter.Offset(false, false);
        offsetter.TakeResultShapes(covered);
    }
    // Clipper works on integers, so coordinates are scaled up and rounded to 1/2048 of a unit.
    // Areas come back scaled by the square of this.
    constexpr double Scale = 2048.0;
    const auto toPath = [](const Shape* s) {
        ClipperLib::Path out;
        const PathShape* p
            = s && s->GetType() == ShapeType::Path ? static_cast<const PathShape*>(s) : nullptr;
        if (p)
            for (const Prim& prim : p->prims()) {
                const Point2 v = p->verts()[prim.p0].pos;
                out.emplace_back(ClipperLib::cInt(std::llround(double(v.x) * Scale)),
                    ClipperLib::cInt(std::llround(double(v.y) * Scale)));
            }
        return out;
    };
    ClipperLib::Clipper clipper;
    for (const PathShape* w : serving)
        clipper.AddPath(toPath(w), ClipperLib::Subject, true);
    for (const Shape* c : std::as_const(covered))
        clipper.AddPath(toPath(c), ClipperLib::Clip, true);
    qDeleteAll(covered);
    ClipperLib::Paths left;
    // Even-odd filling makes a wall nested in another a hole, while non-zero filling merges
    // overlapping bands of neighbouring rows instead of cancelling them out. Without any rows the
    // whole wall region remains.
    clipper.Execute(ClipperLib::Difference, left, ClipperLib::EvenOdd, ClipperLib::NonZero);
    double area = 0.0;
    // Clipper's areas are signed, holes being negative, so the sum is the net area left.
    for (const ClipperLib::Path& p : left)
        area += ClipperLib::Area(p);
    // Rounding dust of the two outlines is no uncut area.
    return area / (Scale * Scale) > 1e-3;
}

// Cuts one centre region with rings spaced a step-over apart. Returns false only when the whole
// operation has to stop; a region with nothing usable returns true so that the next one still
// runs.
bool TrochoidPocketRun::Offset(ShapePathTree::Region& group, int k, int share, int base)
{
    const QList<PathShape*> sources = PathsOf(group.shapes);
    if (sources.isEmpty()) return true;
    if (builder.progress) builder.progress->SetValue(base + share * k);
    BuilderProgress reporter(builder);
    MedialOffsetter offsetter;
    offsetter.progress.reporter = builder.progress ? &reporter : nullptr;
    offsetter.progress.base = base + share * k;
    offsetter.progress.span = (2 * share) / 3;
    const int built = offsetter.Build(QList<Shape*>(sources.begin(), sources.end()));
    // A cancelled medial axis leaves nothing to offset: the operation stops.
    if (built == 0 && (offsetter.progress.cancelled || builder.CancelRequested())) return false;
    const double maximum = offsetter.walker.axis ? offsetter.walker.MaxRadius(nullptr) : 0.0;
    // No circle inside the region can have a radius larger than the region's width or height, so
    // such a value means the medial axis is unusable. This region alone is given up.
    if (maximum > double(group.bounds.width) || maximum > double(group.bounds.height)) {
        qDebug() << "- Source bounds are:" << group.bounds.width << group.bounds.height;
        qDebug() << "- Offset is broken - aborting";
        return true;
    }
    if (builder.progress) builder.progress->SetValue(base + (2 * share) / 3 + share * k);
    // Half the width one pass clears: the loop carries the tool centre loopRadius off the path and
    // the tool reaches its own radius beyond.
    const float clears = T.toolRadius + T.loopRadius;
    qsizetype counted = 0;
    for (int r = 0;; ++r) {
        // A fine stepover makes rings by the ten thousand.
        if (r % CutBuilder::RingsBetweenCancelChecks == 0 && Stopped()) {
            qDeleteAll(offsetter.shapes);
            return false;
        }
        // Ring 0 lies at distance 0, on the centre boundary. With a step-over of 2 and a maximum
        // of 5, the distances tried are 0, 2, 4 and at most 6, where the check against maximum
        // ends the loop.
        const double distance = double(op.stepOver) * r;
        const bool more = offsetter.AddOffsetPass(distance, double(op.stepOver), double(clears));
        // counted starts afresh for this region while ringVertices runs on over all regions, so
        // many small regions are limited together.
        if (!CutBuilder::RingsFit(info, offsetter.shapes, counted, ringVertices)) {
            qDeleteAll(offsetter.shapes);
            return false;
        }
        if (!more) break;
        if (distance > maximum) {
            qDebug() << "Offset output more than expected passes";
            break;
        }
        // Without a positive step-over the distance would stay 0 and the loop would repeat the
        // same ring.
        if (!(op.stepOver > 0.0f)) break;
    }
    // Rings farther apart than a pass reaches can leave the middle uncut. With a tool radius of 3
    // and a loop radius of 3, that starts above a step-over of 6.
    if (op.stepOver > clears) offsetter.AddCenterPaths(0.0, double(op.stepOver), double(clears));
    BuilderProgress cancelOnly(builder, true);
    offsetter.BuildPathTree(&cancelOnly);
    if (Stopped()) {
        qDeleteAll(offsetter.shapes);
        return false;
    }
    if (builder.progress) builder.progress->SetValue(base + share * k + (3 * share) / 4);
    std::vector<PassGroup> groups;
    // The list is kept because Clear comes before the rings are sorted out: those placed in a
    // chain live on, the others are deleted below.
    const QList<PathShape*> made = offsetter.shapes;
    if (offsetter.pathTree)
        builder.ChainRings(
            *offsetter.pathTree, groups, 2.0 * double(clears), group, op.GetType() != OpType_Surfacing);
    offsetter.Clear();
    QList<QList<PathShape*>> chains;
    QSet<PathShape*> taken;
    for (PassGroup& g : groups) {
        chains.append(g.paths);
        for (PathShape* p : std::as_const(g.paths))
            taken.insert(p);
        // The chains hold these rings from here on, so the group must not free them when it goes.
        g.owns = false;
    }
    for (PathShape* p : made)
        if (!taken.contains(p)) delete p;
    if (chains.isEmpty()) chains.append(sources);
    // The outermost rings are the centre boundaries themselves, which carry
    // the wall spans of the mapping.
    QSet<PathShape*> matched;
    for (QList<PathShape*>& chain : chains)
        for (PathShape*& ring : chain) {
            if (sources.contains(ring)) continue;
            const Rect2 rb = ring->GetBounds();
            for (PathShape* c : sources) {
                if (matched.contains(c)) continue;
                const Rect2 cb = c->GetBounds();
                const Point2 ds(rb.width - cb.width, rb.height - cb.height), dp(rb.x - cb.x, rb.y - cb.y);
                // Size and position may each differ by up to 0.25. A ring 0.1 wider and taller
                // than a boundary and shifted by 0.05 each way differs by 0.14 and 0.07 and is
                // matched. The ring is then deleted and the boundary put in its place, since the
                // mapping is looked up by pointer; a boundary is used once at most.
                if (std::sqrt(ds.LengthSquared()) <= 0.25f && std::sqrt(dp.LengthSquared()) <= 0.25f) {
                    matched.insert(c);
                    delete ring;
                    ring = c;
                    break;
                }
            }
        }
    // The rings pass to info.workingShapes here, so the returns further down need no cleanup.
    // Matched boundaries go in too, which keeps Run from deleting them.
    for (const QList<PathShape*>& chain : std::as_const(chains))
        for (PathShape* p : chain)
            if (!info.workingShapes.contains(p)) info.workingShapes.append(p);

    QList<QList<TrochoidRow>> chainRows;
    for (const QList<PathShape*>& chain : std::as_const(chains))
        chainRows.append(RowsOf(chain));
    QList<QList<Replay>> records;
    for (const QList<PathShape*>& chain : std::as_const(chains))
        records.append(QList<Replay>(chain.size()));
    // True until shown otherwise, so the last chain, which has no successor, lifts to full retract
    // height.
    QList<bool> crosses(chains.size(), true);
    const qsizetype levelStart = info.budget.Used();
    for (int l = 1; l <= levels; ++l) {
        const float z = LevelZ(l);
        for (int c = 0; c < chains.size(); ++c) {
            T.rows = chainRows[c];
            Point2 end;
            for (int i = 0; i < chains[c].size(); ++i) {
                if (Stopped()) return false;
                PathShape* p = chains[c][i];
                if (p->prims().isEmpty()) continue;
                const Point2 target = p->verts()[p->prims().first().p0].pos;
                Replay& r = records[c][i];
                if (i > 0) {
                    // Decided once, as the gap is the same on all levels. With a step size of 1
                    // and a step-over of 2, ring ends less than 3 apart are joined without
                    // lifting.
                    if (l == 1) r.link = T.stepSize + op.stepOver > std::sqrt((end - target).LengthSquared());
                    if (r.link) {
                        TrochoidLink(writer, end, target, i);
                    } else {
                        // Straight up, across at that height, down to the floor already cut, and
                        // only then the entry into new material. Moving in x and y before the lift
                        // would drag the tool through the stock.
                        Emit(std::max(info.retractZ, previousZ + step), 0.0f);
                        writer.vert.x = target.x;
                        writer.vert.y = target.y;
                        writer.AddPoint();
                        Emit(previousZ, 0.0f);
                        TrochoidEntry(i, 0.0f, previousZ, z, op, writer, nullptr);
                    }
                } else {
                    StartPath(target, l == 1);
                    TrochoidEntry(0, 0.0f, previousZ, z, op, writer, nullptr);
                }
                const bool innermost = (p->ScratchFlag & PassFirstLoop) != 0;
                // The scale is a percentage: a feed rate of 1000 with a scale of 50 gives 500 on
                // the innermost ring.
                writer.vert.feed = innermost && op.useInitialFeedScale
                    ? op.feedRate * op.initialFeedScale / 100.0f
                    : op.feedRate;
                writer.vert.spindle = op.spindleSpeed;
                writer.vert.z = z;
                if (l == 1) {
                    // Recording starts after the link or entry, because those depend on previousZ
                    // and are made anew on each level.
                    r.toolpath = PathIndex();
                    r.first = Count();
                    // Only original boundaries have wall information. Asking contains first also
                    // keeps operator[] from inserting an empty entry for an inner ring, which
                    // takes the plain pass below.
                    const CentrePathInfo* pi
                        = sources.contains(p) && mapping.info.contains(p) ? &mapping.info[p] : nullptr;
                    if (pi && (pi->regions.size() == 1 || !pi->contacts.isEmpty())) {
                        PocketRingPass(rings, p, i, op.cutEntryType == EntryHelical || r.link);
                    } else {
                        T.side = 0;
                        TrochoidPass(nullptr, p, i, writer, previousZ, z, op, nullptr);
                    }
                    r.end = Count();
                } else {
                    Repeat(r, z);
                }
                end = p->verts()[p->prims().last().p1].pos;
            }
            if (l == 1 && c + 1 < chains.size() && !chains[c + 1].isEmpty()
                && !chains[c + 1].first()->prims().isEmpty()) {
                const PathShape* next = chains[c + 1].first();
                const Point2 b = next->verts()[next->prims().first().p0].pos;
                crosses[c] = std::any_of(
                    walls.begin(), walls.end(), [&](PathShape* w) { return SegmentCrossesPath(end, b, *w); });
            }
            const float up = previousZ + step;
            // The lower height is used only if the way to the next chain crosses no wall, and
            // never when it would lie above retractZ.
            Emit(info.retractZ < up ? info.retractZ : (crosses[c] ? info.retractZ : up), 0.0f);
        }
        previousZ = z;
        if (l == 1 ? !DeeperLevelsFit(levelStart) : Stopped()) return false;
    }
    return true;
}

// The order matters throughout: walls and centres first, then the mapping, narrow regions, levels
// and pinches, and confinement last, when the toolpaths are complete.
void TrochoidPocketRun::Run()
{
    rings.mapping = &mapping;
    rings.writer = &writer;
    const int type = op.GetType();
    ShapePathTree tree;
    tree.build(info.workingShapes, nullptr);
    Point2 from = builder.currentPoint;
    OrderRunsByNearest(tree, from);

    const float R = op.ToolDef.RadiusAtHeight(op.finalDepth);
    T.halfCircle = op.halfCircle;
    T.loopRadius = op.trochoidDiameter * 0.5f;
    T.toolRadius = R;
    T.stepSize = op.trochoidStepSize;
    // A tenth of the step size while steps are shorter than the tool's diameter: a radius of 3 and
    // a step of 2 give 0.2. Longer steps get 0.
    T.minAdvance = 2.0f * R > T.stepSize ? T.stepSize * 0.1f : 0.0f;
    T.reverseLoops = op.cutDirection == 1;
    T.chordSine = TrochoidState::ChordSine(T.loopRadius);
    T.tabSpans.clear();
    T.cornerSpans.clear();
    T.islandSpans.clear();
    T.rows.clear();
    float wallOffset = 0.0f;
    float angle = -3.4028235e38f;
    // The walls keep the guard the plain pockets keep, so that no flattened
    // round corner brings the tool nearer the part than its radius.
    if (type == OpType_Pocket) {
        // Negative offsets go inwards. A radius of 3 with 0.5 of stock to leave moves the wall in
        // by 3.5 plus the guard; a rest pocket takes no account of stock to leave.
        wallOffset = -(R + op.stockToLeave + ClearanceGuard);
    } else if (type == OpType_RestPocket) {
        wallOffset = -(R + ClearanceGuard);
    } else if (type == OpType_Face) {
        const auto* face = dynamic_cast<const Cut_Face*>(&op);
        // A face grows outwards instead: a radius of 10 with 50 percent clearance gives 15. The
        // outline pass is switched off on the operation itself, not on a copy.
        wallOffset = ((face ? face->faceClearancePcnt : 0.0f) / 100.0f + 1.0f) * R;
        angle = op.rasterAngle;
        op.outlinePass = 0;
    }

    QList<PathShape*> narrow, exactWalls;
    // Splits narrow in two: entries before this count are walls with no centre boundary at all,
    // later ones are walls the mapping found unserved. The two parts are cleared differently, so
    // the first has to be complete before the second is appended.
    int narrowCount = 0;
    int missing = 0;
    QHash<PathShape*, QList<PathShape*>> groupCentres;
    for (ShapePathTree::Region* group : std::as_const(tree.regions)) {
        QList<Shape*> wallShapes, centreShapes;
        {
            ShapeOffsetter offsetter;
            offsetter.arcTolerance = builder.arcTolerance;
            offsetter.inputs = group->shapes;
            offsetter.delta = wallOffset;
            offsetter.angle = angle;
            offsetter.Offset(false, false);
            offsetter.TakeResultShapes(wallShapes);
        }
        QList<PathShape*> W = PathsOf(wallShapes);
        for (Shape* s : wallShapes)
            if (!W.contains(static_cast<PathShape*>(s))) delete s;
        if (W.isEmpty()) {
            missing += int(group->shapes.size());
            continue;
        }
        // Rebuilt from the paths that were kept, as the old list still holds the pointers just
        // deleted.
        wallShapes = QList<Shape*>(W.begin(), W.end());
        // The region comes from the offset itself: thinning the walls below
        // may merge the corners of a flattened arc into a chord nearer the part.
        for (PathShape* w : std::as_const(W))
            exactWalls.append(static_cast<PathShape*>(w->Clone(nullptr)));
        builder.DropTinySegments(wallShapes, nullptr);
        {
            ShapeOffsetter offsetter;
            offsetter.arcTolerance = builder.arcTolerance;
            offsetter.inputs = wallShapes;
            offsetter.delta = -T.loopRadius;
            offsetter.angle = angle;
            offsetter.Offset(false, false);
            offsetter.TakeResultShapes(centreShapes);
        }
        QList<PathShape*> C = PathsOf(centreShapes);
        for (Shape* s : centreShapes)
            if (!C.contains(static_cast<PathShape*>(s))) delete s;
        centreShapes = QList<Shape*>(C.begin(), C.end());
        builder.DropTinySegments(centreShapes, nullptr);
        // Walls and centres are turned together and before the mapping, so that it sees both in
        // their final direction.
        if (T.reverseLoops) {
            for (PathShape* p : W)
                p->ReverseDirection();
            for (PathShape* p : C)
                p->ReverseDirection();
        }
        // No loop fits here. A wall region 4 wide inset by a loop radius of 2.5 from both sides
        // leaves nothing, though the tool itself still fits.
        if (C.isEmpty()) {
            narrow += W;
            narrowCount += int(W.size());
            continue;
        }
        if (type != OpType_Face) MapPocketGroup(int(group->shapes.size()), W, C, mapping);
        walls += W;
        centres += C;
        for (PathShape* c : C)
            ownCentres.insert(c);
    }
    // The regions of tree refer to these shapes, so they can go only after the loop above has
    // finished with them.
    qDeleteAll(info.workingShapes);
    info.workingShapes.clear();
    // Built while the unthinned clones exist; it holds its boundary as coordinates, so they can be
    // deleted straight away.
    const CentreRegion region(exactWalls, true);
    qDeleteAll(exactWalls);
    // Toolpaths before this index belong to earlier work and are left out of the confinement at
    // the end.
    const qsizetype firstToolpath = info.toolpaths.size();

    if (missing > 0)
        AddOperationWarning(op.messages,
            CutBuilder::tr(
                "The operation '%1' (#%2) has no toolpath created for %3 of the assigned shapes - there's a "
                "strong chance the bit is too large to fit in the geometry")
                .arg(op.name)
                .arg(op.buildIndex + 1)
                .arg(missing));

    // A wall without a centre path of its own or a shared one would get no loops. It leaves walls,
    // so it no longer blocks links, and joins the narrow ones.
    for (const PocketWallRegion& region : std::as_const(mapping.regions))
        if (region.centrePaths.isEmpty() && region.sharedCentrePaths.isEmpty()
            && walls.contains(region.wall)) {
            walls.removeOne(region.wall);
            narrow.append(region.wall);
        }
    for (PathShape* w : std::as_const(walls))
        info.workingShapes.append(w);

    NarrowContext narrowContext { &builder.ownedObjects, &writer, &info, &op, {} };
    if (narrowCount > 0) {
        // These walls are grouped by nesting again, so that an outer wall and its islands are
        // cleared as one region. The remaining ones are cleared singly.
        const QList<PathShape*> head = narrow.mid(0, narrowCount);
        ShapePathTree narrowTree;
        narrowTree.build(QList<Shape*>(head.begin(), head.end()), nullptr);
        for (ShapePathTree::Region* g : std::as_const(narrowTree.regions)) {
            const QList<PathShape*> paths = PathsOf(g->shapes);
            ClearNarrowRegion(paths, QList<QList<int>>(paths.size()), narrowContext);
        }
    }
    for (qsizetype i = narrowCount; i < narrow.size(); ++i)
        ClearNarrowRegion({ narrow[i] }, { QList<int>() }, narrowContext);
    // Paths found in ownedObjects now belong to the builder and must survive.
    for (PathShape* p : std::as_const(narrow))
        if (!builder.ownedObjects.contains(p)) delete p;

    bool stopped = false;
    if (!centres.isEmpty()) {
        ShapePathTree centreTree;
        centreTree.build(QList<Shape*>(centres.begin(), centres.end()), nullptr);
        Point2 start = builder.currentPoint;
        OrderRunsByNearest(centreTree, start);
        const int count = int(centreTree.regions.size());
        const int share = count > 0 ? CutBuilder::ProgressPerOperation / count : 0;
        const int base = builder.progressBase;
        const float depth = op.finalDepth - op.startDepth;
        // The small allowance stops rounding from adding a level: 6 / 2 coming out as 3.0000002
        // still gives 3. A depth of 10 with a pass depth of 3 gives 4 levels of 2.5. Without a
        // positive depth and pass depth there are no levels.
        levels = depth > 0.0f && op.passDepth > 0.0f ? int(std::ceil(depth / op.passDepth - 1e-6f)) : 0;
        step = levels > 0 ? depth / float(levels) : 0.0f;
        if (op.pocketMethod == MethodRaster) {
            for (ShapePathTree::Region* g : std::as_const(centreTree.regions)) {
                // Reset for each region, since the one before left it at its deepest floor.
                previousZ = info.stockTopZ - op.startDepth + info.liftHeight;
                if (!stopped && !Raster(PathsOf(g->shapes))) stopped = true;
            }
        } else if (op.pocketMethod == MethodOffset) {
            for (int k = 0; k < count && !stopped; ++k) {
                previousZ = info.stockTopZ - op.startDepth + info.liftHeight;
                stopped = !Offset(*centreTree.regions[k], k, share, base);
            }
        }
    }
    // Covers regions never reached because of a stop, whose centres nobody took over.
    for (PathShape* c : std::as_const(ownCentres))
        if (!info.workingShapes.contains(c)) delete c;

    if (!stopped) {
        narrowContext.walls = walls;
        for (PinchRegion& pinch : mapping.pinches) {
            // The corners are adjusted before the path is cleared along, which uses the same
            // bridges. The path is freed afterwards unless the builder has taken it.
            OffsetPinchCorners(pinch);
            ClearAlongMedialPaths(
                { pinch.path }, { pinch.bridges }, { int(pinch.bridges.size()) }, narrowContext, true);
            if (!builder.ownedObjects.contains(pinch.path)) delete pinch.path;
            pinch.path = nullptr;
        }
    } else {
        // After a stop no pinch has been cleared, so the paths are still this run's to free.
        for (PinchRegion& pinch : mapping.pinches)
            delete pinch.path;
    }
    mapping.pinches.clear();
    // The final lift has to be written before EndPath to be part of the toolpath; its position
    // becomes the starting point for whatever the builder orders next.
    if (writer.path() && !writer.path()->verts.isEmpty()) Emit(info.safeZ, 0.0f);
    builder.currentPoint = Point2(writer.vert.x, writer.vert.y);
    T.cornerSpans.clear();
    T.islandSpans.clear();
    writer.EndPath();
    // The corner clearings bend round the one wall of their span and the
    // loops are flattened for the tool's edge: where a move strays past a
    // wall it follows the wall instead, or lifts over what lies between.
    // A stopped operation's toolpaths are thrown away.
    if (stopped || info.budget.Stopped()) return;
    const float liftZ = info.stockTopZ - op.startDepth + info.liftHeight;
    // Limits the detour along a wall: a loop radius of 3 and a step size of 1 allow 16 before the
    // tool lifts over the gap instead.
    const double maxWalk = 4.0 * (double(T.loopRadius) + double(T.stepSize));
    for (qsizetype i = firstToolpath; i < info.toolpaths.size(); ++i)
        region.Confine(info.toolpaths[i], info.stockTopZ, liftZ, op.plungeRate, maxWalk);
}

} // namespace

// Holding the shared pointer by value keeps the info alive for the whole run, which only has
// references. An operation that is null or not a pocket type is passed over without output.
void CutBuilder::GenerateTrochoidalPocket(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_Pocket*>(info->operation);
    if (!op) return;
    TrochoidPocketRun(*this, *info, *op).Run();
}
