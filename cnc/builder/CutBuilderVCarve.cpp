/*
 * Turns a V-carve operation into toolpaths in two phases. First, each island of the working shapes
 * gets its medial axis, and BuildDepthPassOffsets slices it into rings per depth, gathering passes
 * of equal depth from different islands in one DepthPassList. Then EmitDepthPasses writes the
 * gathered passes, and each kept axis is walked for the final carve, after the flat rest where a
 * clearing mill is linked and the depth is limited. The clearing operation reuses both methods
 * with its own mill. A cancel during the first phase leaves nothing emitted.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/Cut_VCarveInlayPocket.h"
#include "cnc/ToolMap.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/BuilderProgress.h"
#include "cnc/builder/DepthLevels.h"
#include "cnc/builder/VCarvePasses.h"
#include "geometry/IntersectionChecker.h"
#include "geometry/MedialOffsetter.h"
#include "geometry/PathTree.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>

namespace {

constexpr int DepthByDepth = 1;
// Source outlines lose primitives shorter than this before the medial axis is built.
constexpr float ShortPrimitive = 0.01f;
// The medial walk is simplified to this before it becomes moves.
constexpr double StepTolerance = 0.05;

// One island whose medial axis the final walk still needs.
struct MedialEntry
{
    std::unique_ptr<MedialOffsetter> medial;
    int island = 0;
    // Progress value where the island starts; span is the width it may use. Building the axis
    // takes 3/4 of the span, the depth passes 1/8 and the flat rest 1/8.
    int base = 0;
    int span = 0;
    // Last depth tried for this island. BuildDepthPassOffsets leaves it in the operation's
    // finalDepth, which the next island overwrites, so it is kept here and put back before the
    // walk.
    float finalDepth = 0.0f;
};

// These types cut with the V-bit itself, so BuildDepthPassOffsets takes the step-over from the
// carve for them. A clearing operation yields false.
bool IsVCarveFamily(int type)
{
    return type == OpType_VCarve || type == OpType_VCarveInlayPlug || type == OpType_VCarveInlayPocket;
}

} // namespace

// Looks at world copies that have a path and skips the rest, null entries included. Crossings of a
// shape with itself and crossings between shapes are added up; one is enough for GenerateVCarveOp
// to refuse the operation.
int CutBuilder::CountShapeIntersections(const QList<Shape*>& paths)
{
    QList<Shape*> copies;
    for (Shape* s : paths)
        if (s && s->IsWorldCopy() && s->GetPath()) copies.append(s);
    QElapsedTimer timer;
    timer.start();
    IntersectionChecker finder;
    finder.SetShapes(copies);
    finder.Run();
    qDebug() << "Intersection check took" << timer.elapsed() << "ms";
    return int(finder.selfPoints.size() + finder.crossPoints.size());
}

void CutBuilder::GenerateVCarveOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_VCarve*>(info->operation);
    if (!op) return;
    const int n = CountShapeIntersections(info->workingShapes);
    if (n > 0) {
        AddOperationError(op->messages,
            tr("The V-Carving operation '%1' (#%2) contains %3 intersection(s) between shapes\nYou will need "
               "to "
               "fix these to continue.")
                .arg(op->name)
                .arg(op->buildIndex + 1)
                .arg(n),
            true);
        return;
    }
    CutSetting* front = op->frontLink;
    // The cast below relies on this check. No linked operation at all is fine and means that no
    // mill clears the middle.
    if (front && front->GetType() != OpType_VCarveClear) return;
    GenerateVCarvePaths(info, *op, static_cast<Cut_VCarveClear*>(front), op->maxDepth, op->useMaxDepth);
}

// Serves as the work estimate behind the progress bar. Null shapes and shapes without a path add
// nothing, so callers raise a total of zero to one before dividing by it.
int CutBuilder::PrimCount(const QList<Shape*>& shapes)
{
    int n = 0;
    for (Shape* s : shapes)
        if (PathShape* p = s ? s->GetPath() : nullptr) n += int(p->prims().size());
    return n;
}

// The pass depth of the cut is changed while this runs and must be put back. Past the cap below,
// the loops therefore break instead of returning, so that the last line is reached on a cancel
// too.
void CutBuilder::GenerateVCarvePaths(const std::shared_ptr<OP_INFO>& info, Cut_VCarve& cut,
    Cut_VCarveClear* clearCut, float limitDepth, bool useLimit)
{
    const int V0 = progressBase;
    const float keptPassDepth = cut.passDepth;
    VToolGeometry geometry;
    ShapePathTree islands;
    if (!PrepareVTool(*info, cut.ToolDef, geometry, &islands)) return;
    const int total = std::max(1, PrimCount(info->workingShapes));

    cut.ToolDef.profileStale = true;
    const ToolMap* map = cut.ToolDef.toolMap();
    // HeightAt takes a radius as a fraction of the tool radius and gives a height as a fraction of
    // its length, so this is the depth at which the cone reaches full width. A single pass may not
    // go deeper.
    const float coneHeight = map->HeightAt(1.0f) * cut.ToolDef.length;
    if (cut.passDepth > coneHeight) cut.passDepth = coneHeight;
    const double P = cut.passDepth;
    // Zero stands for "no limit" here and in the methods that receive it.
    const float limitRadius
        = useLimit && limitDepth != 0.0f ? cut.ToolDef.RadiusAtHeightUnbounded(limitDepth) : 0.0f;

    const auto setValue = [this](int value) {
        if (progress) progress->SetValue(value);
    };
    BuilderProgress reporter(*this);
    DepthPassList passes;
    std::vector<MedialEntry> entries;
    bool anyMade = false;
    int done = 0;
    const int lastIsland = int(islands.regions.size()) - 1;
    bool stopped = false;
    for (int i = 0; i <= lastIsland && !stopped; ++i) {
        if (CancelRequested()) {
            stopped = true;
            break;
        }
        Region* island = islands.regions[i];
        const int E = std::max(1, PrimCount(island->shapes));
        // Islands share the bar by primitive count: with 200 primitives in all, an island of 50
        // gets a quarter of ProgressPerOperation.
        const int span = int(double(E) / total * ProgressPerOperation);
        const int base = V0 + int(double(done) / total * ProgressPerOperation);
        setValue(base);

        // Simplify works on clones, so the working shapes keep their short primitives. The clones
        // are deleted before the cancel check, as the break there would otherwise leak them.
        QList<Shape*> copies;
        for (Shape* s : std::as_const(island->shapes)) {
            auto* copy = static_cast<PathShape*>(s->Clone(nullptr));
            copy->Simplify(ShortPrimitive, nullptr);
            copies.append(copy);
        }
        auto medial = std::make_unique<MedialOffsetter>();
        medial->progress.reporter = progress ? &reporter : nullptr;
        medial->progress.base = base;
        medial->progress.span = span * 3 / 4;
        medial->Build(copies);
        qDeleteAll(copies);
        if (medial->progress.cancelled || CancelRequested()) {
            stopped = true;
            break;
        }
        done += E;
        setValue(base + span * 3 / 4);

        const double m = medial->walker.axis ? medial->walker.MaxRadius(nullptr) : 0.0;
        // An inscribed circle cannot have a radius above the width or height of the outline's box,
        // so a larger value means the axis is broken. The island then gets no passes and no walk,
        // while the others go on.
        if (m > double(island->bounds.width) || m > double(island->bounds.height)) {
            qDebug() << "VCarve: medial axis radius" << m << "exceeds source bounds" << island->bounds.width
                     << island->bounds.height << "- aborting this group";
            continue;
        }

        bool made = false;
        // With a mill linked and no depth limit there is no common floor, so depth passes are
        // skipped and the walk does the V-bit's work alone.
        if (!clearCut || useLimit)
            BuildDepthPassOffsets(*info, cut, *medial, limitRadius, 0.0f, P, useLimit ? limitDepth : 0.0f,
                clearCut != nullptr, made, base + span * 3 / 4, span / 8, passes);
        // Lets go of the rings but keeps the axis, which the final walk and the flat rest still
        // read.
        medial->Clear();
        anyMade = anyMade || made;
        entries.push_back({ std::move(medial), i, base, span, cut.finalDepth });
        if (CancelRequested()) stopped = true;
    }

    if (!stopped) {
        EmitDepthPasses(*info, passes, cut.depthOrder == DepthByDepth);
        passes.Clear();

        float deepest = 0.0f;
        const float flatDepth = cut.GetType() == OpType_VCarveInlayPocket
            ? static_cast<Cut_VCarveInlayPocket&>(cut).inlayDepth
            : cut.maxDepth;
        for (MedialEntry& entry : entries) {
            if (CancelRequested()) break;
            cut.finalDepth = entry.finalDepth;
            if (clearCut && useLimit)
                ClearFlatRest(*info, cut, *clearCut, *entry.medial, limitRadius, flatDepth,
                    entry.base + entry.span * 7 / 8, entry.span / 8);
            qDebug() << "Starting VCarve";
            // The two flags choose safeZ over retractZ at the ends of the walk: the first is set
            // for island 0 if no island made a depth pass, the second for the last island. The
            // deepest value grows across islands, so one warning covers the operation.
            EmitVCarveSteps(*info, entry.medial->walker, StepTolerance, limitRadius, deepest,
                entry.island == 0 && !anyMade, entry.island == lastIsland, geometry);
            setValue(entry.base + entry.span);
        }
        if (deepest > Setup().MaxDepth)
            AddOperationWarning(cut.messages,
                tr("The operation '%1' (#%2) will reach a depth of %3")
                    .arg(cut.name)
                    .arg(cut.buildIndex + 1)
                    .arg(double(deepest), 0, 'g'));
    }
    passes.Clear();
    cut.passDepth = keptPassDepth;
}

// Turns each depth into a distance from the outline: at depth w the cutter is as wide as its
// profile there, so its centre stays that far inside, plus extra. For a carve, info.operation and
// cut are the same object; for clearing, cut is the partner that supplies the profile and extra is
// the reach of the mill. Zero in maxRadius or depthLimit means no limit. Finished passes join
// those of other islands, and made tells whether there was one.
void CutBuilder::BuildDepthPassOffsets(OP_INFO& info, Cut_VCarve& cut, MedialOffsetter& medial,
    float maxRadius, float extra, double passDepth, float depthLimit, bool ringsOnly, bool& made,
    int progressBase, int progressSpan, DepthPassList& passes)
{
    auto* op = dynamic_cast<Cut_Cnc*>(info.operation);
    if (!op) return;
    const int type = op->GetType();
    const bool clearing = type == OpType_VCarveClear;
    const bool family = IsVCarveFamily(type);
    const cncToolDef& tool = cut.ToolDef;
    const float top = info.stockTopZ;

    qDebug() << "Starting offsets";
    made = false;
    medial.Clear();
    const double L = medial.walker.axis ? medial.walker.MaxRadius(nullptr) : 0.0;

    // Estimates the number of passes, for progress only. If the radius equals the depth, passDepth
    // is 1, extra is 0 and L is 3.5, the radii 1, 2 and 3 fit, 4 does not, and N ends at 4.
    int N = 1;
    if (passDepth > 0.0 && L > 0.0) {
        float previous = -1.0f;
        for (N = 1; N < 10000; ++N) {
            const float o = tool.RadiusAtHeightUnbounded(float(N * passDepth));
            if (double(o + extra) > L || !(o > previous)) break;
            previous = o;
        }
    }
    qDebug() << "Max offset:" << L << "Max passes:" << N;
    qsizetype ringVertices = 0;

    const auto report = [&](double step) {
        if (!progress) return false;
        if (progressSpan > 0)
            progress->SetValue(
                progressBase + int(std::clamp(step / std::max(N, 1), 0.0, 1.0) * progressSpan));
        return CancelRequested();
    };
    // Rings made for a pass that is given up belong to nobody yet.
    const auto drop = [&medial](QList<PathShape*>& alsoHeld) {
        // Clear does not delete rings. Those held in both lists are first taken out of the second
        // one, so that none is deleted twice.
        for (PathShape* p : std::as_const(medial.shapes))
            alsoHeld.removeAll(p);
        qDeleteAll(medial.shapes);
        medial.Clear();
        qDeleteAll(alsoHeld);
        alsoHeld.clear();
    };

    float u = -1.0f;
    float v = 0.0f;
    for (int t = 1;; ++t) {
        float w = float(t * passDepth);
        // With a pass depth of 2 and a limit of 5 the depths are 2, 4 and 5. The callers compute
        // maxRadius from the same limit and the same extra, so the capped depth meets the test
        // below and becomes the last pass.
        if (depthLimit > 0.0f) w = std::min(depthLimit, w);
        float offset = tool.RadiusAtHeightUnbounded(w) + extra;
        op->finalDepth = op->startDepth + w;
        bool last = false;
        if (maxRadius > 0.0f && offset >= maxRadius) {
            offset = maxRadius;
            last = true;
        }
        // Ends the loop when the radius stops growing, as it would with a pass depth of zero;
        // without a limit the loop might never finish.
        if (u >= offset) {
            qWarning() << "VCarve: depth pass made no progress (offset" << offset << ") - stopping";
            return;
        }
        qDebug() << CutSetting::TypeDisplayName(type) << " pass:" << t << "passOffset =" << offset;
        if (report(t - 1)) return;

        medial.Clear();
        // No ring at this distance means the island has no room left at this depth, which is the
        // normal end without a limit.
        if (!medial.AddOffsetPass(double(offset), 0.0, 0.0)) {
            QList<PathShape*> none;
            drop(none);
            return;
        }
        // Taken before the step-over rings join the same list, so it holds just the outlines of
        // this depth.
        QList<PathShape*> regionRings = medial.shapes;

        float R = 1.0f, S = 1.0f;
        if (clearing) {
            R = op->GetType() == OpType_VCarveClear ? static_cast<Cut_VCarveClear*>(op)->stepOver : 1.0f;
            S = op->ToolDef.diameter * 0.5f;
        } else if (family) {
            R = last && cut.useFinishStepover ? cut.finishStepOver : cut.stepOver;
            S = cut.ToolDef.diameter * 0.5f;
            // The outline of the last pass is traced by the walk, not cut as a ring.
            if (last) medial.Clear();
        }

        int k = 1;
        if (R > 0.0f && !ringsOnly) {
            qsizetype counted = medial.shapes.size();
            for (;; ++k) {
                // Rings move inwards from the outline of the depth: an offset of 2 and a step-over
                // of 0.5 give 2.5, 3.0 and so on, until no ring is found.
                const double U = double(offset) + double(k) * R;
                const bool ok = medial.AddOffsetPass(U, double(R), double(S));
                if (!RingsFit(info, medial.shapes, counted, ringVertices)) {
                    drop(regionRings);
                    return;
                }
                if (ok && L > 0.0 && U > L) {
                    qWarning() << "VCarve: offset" << U << "exceeds max radius" << L
                               << "- stopping stepover loop";
                    break;
                }
                // A cancel is acted on here if a ring was made. Otherwise the loop ends anyway and
                // the check after the path tree sees it.
                if (report(t - 1 + 0.5) && ok) {
                    drop(regionRings);
                    return;
                }
                if (!ok) break;
            }
            // The innermost ring can lie almost one step-over from the centre line. With a radius
            // of 3 and a step-over of 4, up to 1 would stay uncut there; with R at or below S the
            // cutter reaches it.
            if (R > S) medial.AddCenterPaths(double(offset), double(R), double(S));
            qDebug() << "Built" << k - 1 << "offsets for depth pass" << t;
        }

        BuilderProgress cancelOnly(*this, true);
        medial.BuildPathTree(progress ? &cancelOnly : nullptr);
        if (report(t - 1 + 0.75)) {
            drop(regionRings);
            return;
        }
        std::vector<PassGroup> groups;
        Region bounds;
        bounds.shapes = QList<Shape*>(regionRings.begin(), regionRings.end());
        if (medial.pathTree) ChainRings(*medial.pathTree, groups, 0.01, bounds, true);
        DropUntaken(medial, groups, &regionRings);

        // Islands share the entry of the same t. The depth depends on t and not on the island, so
        // writing the parameters again stores the same values.
        DepthPass& entry = passes.At(size_t(t - 1));
        entry.regionRings += regionRings;
        for (PassGroup& g : groups)
            entry.passGroups.push_back(std::move(g));
        PassParams& params = entry.params;
        params.rapidDownZ = t == 1 ? top + info.liftHeight : top - op->startDepth + info.liftHeight;
        // With the top at 10, a start depth of 1 and passes of 2, the second pass has w = 4 and v
        // = 2: it cuts at 5 and ramps from 7, the floor of the pass before.
        params.levelZ = top - op->startDepth - w;
        params.rampStartZ = top - op->startDepth - v;
        params.liftBaseZ = params.rampStartZ;
        params.stayDownDistance = clearing ? 25.0 : double(R) * 1.5;
        params.scallop = !clearing && !ringsOnly ? cut.ToolDef.ScallopHeight(cut.stepOver) : 0.0f;
        entry.finalDepth = op->finalDepth;
        // These outlines were taken out of the medial list, so no pass group holds them; the entry
        // must own them itself.
        if (last && family) entry.ownedRings += regionRings;
        made = true;
        if (last) return;
        u = offset;
        v = w;
    }
}

// Assigns each group of rings to a region of its own depth, lets OrderLevelGroups choose the
// sequence of regions, then writes them with one writer. The groups are moved out of the passes,
// but the passes must outlive the call because their rings and parameters are still read.
void CutBuilder::EmitDepthPasses(OP_INFO& info, DepthPassList& passes, bool depthByDepth)
{
    auto* op = dynamic_cast<Cut_Cnc*>(info.operation);
    if (!op) return;
    DepthLevels levels;
    // The keys point into trees handed to levels, so both maps are valid only as long as it lives.
    std::map<const Region*, size_t> passOf;
    std::map<const Region*, std::vector<PassGroup>> groupsOf;

    for (size_t i = 0; i < passes.passes.size(); ++i) {
        DepthPass& pass = passes.passes[i];
        auto tree = std::make_unique<ShapePathTree>();
        tree->build(QList<Shape*>(pass.regionRings.begin(), pass.regionRings.end()), nullptr);
        // The plain pointer is taken before the move, which leaves tree empty.
        const ShapePathTree* level = tree.get();
        levels.AddTree(std::move(tree), pass.params.levelZ);
        for (const Region* region : level->regions)
            passOf[region] = i;

        for (PassGroup& g : pass.passGroups) {
            if (g.paths.isEmpty()) continue;
            const Region* holder = nullptr;
            // A group that contains an outline of a region belongs to that region. Step-over rings
            // without their outline, as in the last pass, need the geometric searches below.
            for (const Region* region : level->regions) {
                for (PathShape* p : std::as_const(g.paths))
                    if (region->shapes.contains(static_cast<Shape*>(p))) holder = region;
                if (holder) break;
            }
            PathShape* first = g.paths.first();
            if (!holder && !first->prims().isEmpty()) {
                const Point2 start = first->verts()[first->prims().first().p0].pos;
                float best = 1e30f;
                for (const Region* region : level->regions) {
                    PathShape* outline
                        = region->shapes.isEmpty() ? nullptr : region->shapes.first()->GetPath();
                    if (!outline || !outline->ContainsPoint(start)) continue;
                    const float area = region->bounds.width * region->bounds.height;
                    // Outlines can be nested, so the smallest box among those containing the start
                    // point wins.
                    if (area < best) {
                        best = area;
                        holder = region;
                    }
                }
            }
            if (!holder) {
                const Rect2 inner = first->GetBounds();
                float best = 1e30f;
                for (const Region* region : level->regions) {
                    if (region->shapes.isEmpty()) continue;
                    // A start point lying on the outline may fail the test above. Boxes are
                    // compared instead, grown by 0.01 to absorb rounding.
                    Rect2 grown = region->shapes.first()->GetBounds();
                    grown.Inflate(0.01f);
                    if (!grown.ContainsRect(inner)) continue;
                    const float area = region->bounds.width * region->bounds.height;
                    if (area < best) {
                        best = area;
                        holder = region;
                    }
                }
            }
            if (!holder && !level->regions.isEmpty()) {
                qWarning() << "VCarve: offset group found in no island - assigning it to the first";
                holder = level->regions.first();
            }
            if (holder) groupsOf[holder].push_back(std::move(g));
        }
        pass.passGroups.clear();
    }

    QList<const Region*> order;
    OrderLevelGroups(levels, depthByDepth, currentPoint, order);
    // The last region that really has groups, so that lastGroup is not spent on an empty one.
    const Region* lastRegion = nullptr;
    for (const Region* region : std::as_const(order))
        if (groupsOf.count(region) && !groupsOf[region].empty()) lastRegion = region;

    ToolpathWriter writer(&info);
    // Cleared before and after: the regions die with levels on return, and this member must not
    // keep pointing at one.
    previousGroup = nullptr;
    const float keptFinalDepth = op->finalDepth;
    for (const Region* region : std::as_const(order)) {
        auto found = groupsOf.find(region);
        if (found == groupsOf.end() || found->second.empty()) continue;
        const DepthPass& pass = passes.passes[passOf[region]];
        PassParams P = pass.params;
        P.levels = &levels;
        P.group = region;
        P.linkThreshold = 0.0f;
        P.lastGroup = region == lastRegion;
        // Each pass carries its own depth, so the operation's value is swapped for the call and
        // restored after the loop.
        op->finalDepth = pass.finalDepth;
        EmitLevelPasses(info, writer, found->second, region, P);
    }
    op->finalDepth = keptFinalDepth;
    previousGroup = nullptr;
    writer.EndPath();
}
