/*
 * Clears regions with nested rings offset inwards from their boundary. The rings of each region
 * are made and chained once, then written again for each depth level that holds a copy of it. All
 * regions are worked out before the first move is written, so a cancel or a refused budget in that
 * stage leaves no half-written toolpath. The copies are put in order across the levels, and each
 * finds its rings again through the index of its source.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/BuilderProgress.h"
#include "cnc/builder/ClearedArea.h"
#include "cnc/builder/DepthLevels.h"
#include "cnc/builder/PassParams.h"
#include "geometry/MedialOffsetter.h"
#include "geometry/PathTree.h"
#include "geometry/ThinKeepingClear.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QSet>

#include <cmath>

namespace {

constexpr int Conventional = 1;
constexpr int DepthByDepth = 1;
// Primitives no longer than this go before the medial axis is built, and
// vertices this near the chord past them.
constexpr float ShortPrimitive = 0.01f;
constexpr float CollinearTolerance = 0.001f;
// A point within this squared distance of the last one is not written: a
// repeat, or a rounding apart. Leaving out a point farther on may cut the
// corner it makes, into the wall.
constexpr float RingPointTolerance = 1e-10f;

// One region's rings, chained into pass groups once for every level.
struct RegionPasses
{
    ShapePathTree::Region* region = nullptr;
    std::vector<PassGroup> groups;
};

} // namespace

// Adds up the vertices of the rings made since the last call and asks the budget whether the total
// fits. from remembers how far the list was counted, while vertices runs on over all regions, so
// from must begin at 0 for each new list. A total that does not fit is refused on the budget
// itself, which stops the operation.
bool CutBuilder::RingsFit(OP_INFO& info, const QList<PathShape*>& rings, qsizetype& from, qsizetype& vertices)
{
    for (; from < rings.size(); ++from)
        vertices += rings[from]->verts().size();
    if (info.budget.Fits(vertices)) return true;
    info.budget.Refuse();
    return false;
}

void CutBuilder::GenerateOffsetPasses(OP_INFO& info, ShapePathTree& tree, ClearedArea* cleared)
{
    auto* op = dynamic_cast<Cut_Pocket*>(info.operation);
    if (!op) return;
    const int base = progressBase;
    const float R = op->ToolDef.RadiusAtHeight(op->finalDepth);
    const float stepOver = op->stepOver;
    const int passes = StepCount(op->finalDepth - op->startDepth, op->passDepth);

    BuilderProgress reporter(*this);
    std::vector<RegionPasses> processed;
    qsizetype ringVertices = 0;
    const int N = int(tree.regions.size());
    for (int i = 0; i < N; ++i) {
        ShapePathTree::Region* region = tree.regions[i];
        // Two thirds of a region's share of the progress go to building its offsetter, the rest to
        // the rings. With a share of 300, a is 200. With no regions the loop does not run, so N is
        // never 0 here.
        const int step = ProgressPerOperation / N;
        const int a = (step * 2) / 3;
        const int K = base + (i * ProgressPerOperation) / N;
        if (progress) progress->SetValue(K);

        MedialOffsetter offsetter;
        offsetter.progress.reporter = progress ? &reporter : nullptr;
        offsetter.progress.base = K;
        offsetter.progress.span = a;
        {
            // The region is where the tool's centre may go: the thinning
            // keeps the outline's vertices where dropping one would bring the
            // rings nearer the walls outside it, and the islands' likewise.
            QList<Shape*> clones;
            for (Shape* s : std::as_const(region->shapes)) {
                if (!s || !s->GetPath()) continue;
                auto* copy = static_cast<PathShape*>(s->Clone(nullptr));
                // The first path kept is taken as the outline and later ones as islands, which
                // decides the side that must stay clear. The thinning is done on clones, so the
                // region's own shapes stay exact for the link tests.
                ThinKeepingClear(
                    *copy, ShortPrimitive, CollinearTolerance, ClearSideIsLeft(*copy, !clones.isEmpty()));
                clones.append(copy);
            }
            offsetter.Build(clones);
            qDeleteAll(clones);
        }
        if (offsetter.progress.cancelled || CancelRequested()) return;

        const double m = offsetter.walker.axis ? offsetter.walker.MaxRadius(nullptr) : 0.0;
        qDebug() << "maxOffset:" << m;
        // No circle inside the region can have a radius beyond its width or height, so such a
        // value means the axis is broken. The region is left out and the others go on.
        if (m > double(region->bounds.width) || m > double(region->bounds.height)) {
            qDebug() << "- Source bounds are:" << region->bounds.x << region->bounds.y << region->bounds.width
                     << region->bounds.height;
            qDebug() << "- Offset is broken - aborting";
            continue;
        }

        if (progress) progress->SetValue(K + a);
        bool stopped = false;
        qsizetype counted = 0;
        for (int p = 0;; ++p) {
            // A fine stepover makes rings by the ten thousand.
            if (p % RingsBetweenCancelChecks == 0 && CancelRequested()) {
                stopped = true;
                break;
            }
            const double distance = double(p) * double(stepOver);
            const bool more = offsetter.AddOffsetPass(distance, double(stepOver), double(R));
            // Counted before the result of the pass is looked at, so that the rings of the last
            // pass are in the total too.
            if (!RingsFit(info, offsetter.shapes, counted, ringVertices)) {
                stopped = true;
                break;
            }
            if (!more) break;
            if (m < distance) {
                qDebug() << "Offset output more than expected passes";
                break;
            }
            // Without a stepover every further ring would be the first again.
            if (!(stepOver > 0.0f)) break;
        }
        // With a stepover of 4 and a radius of 3, the innermost ring can lie almost 4 from the
        // middle, and the tool would leave a strip standing there.
        if (!stopped && R < stepOver) offsetter.AddCenterPaths(0.0, double(stepOver), double(R));
        BuilderProgress cancelOnly(*this, true);
        if (!stopped) offsetter.BuildPathTree(&cancelOnly);
        if (stopped || CancelRequested()) {
            qDeleteAll(offsetter.shapes);
            return;
        }
        if (progress) progress->SetValue(K + (step * 3) / 4);

        RegionPasses entry;
        entry.region = region;
        // The list is copied before the offsetter is cleared, as it is needed to find the rings
        // that were not taken.
        const QList<PathShape*> made = offsetter.shapes;
        if (offsetter.pathTree)
            ChainRings(*offsetter.pathTree, entry.groups, double(op->ToolDef.diameter), *region,
                op->GetType() != OpType_Surfacing);
        offsetter.Clear();
        // The offsetter never owns its rings: those no pass group took go here.
        QSet<PathShape*> taken;
        for (const PassGroup& g : entry.groups)
            for (PathShape* path : g.paths)
                taken.insert(path);
        for (PathShape* path : made)
            if (!taken.contains(path)) delete path;

        if (entry.groups.empty()) {
            // Too thin for rings: the region's own boundary is the only pass.
            for (Shape* s : std::as_const(region->shapes)) {
                if (!s || !s->GetPath()) continue;
                // One group per boundary path, so that the tool links between outline and islands
                // instead of cutting across.
                entry.groups.emplace_back();
                entry.groups.back().paths.append(static_cast<PathShape*>(s->Clone(nullptr)));
            }
        }
        // Turned once here, because the same paths are written again at each level.
        if (op->cutDirection == Conventional)
            for (PassGroup& g : entry.groups)
                for (PathShape* path : std::as_const(g.paths))
                    path->ReverseDirection();
        processed.push_back(std::move(entry));
    }

    DepthLevels levels;
    levels.insetTest = false;
    QList<ShapePathTree::Region*> sources;
    // Same order as processed, so the source index in a copy is also an index into processed.
    for (const auto& e : processed)
        sources.append(e.region);
    const float top = info.stockTopZ;
    const QHash<const Region*, DepthLevels::PassCopy> copyOf
        = levels.AddPassLevels(cleared ? cleared->pocketShapes : QList<Shape*>(), sources, passes, top,
            op->startDepth, op->finalDepth, op->passDepth);
    // A negative index marks a region with no rings of its own. It takes part in the ordering and
    // in the search for link heights, but nothing is written for it.
    auto sourceOf = [&](const Region* copy) -> RegionPasses* {
        const int i = copyOf.value(copy).source;
        return i < 0 ? nullptr : &processed[size_t(i)];
    };

    QList<const Region*> order;
    OrderLevelGroups(levels, op->depthOrder == DepthByDepth, currentPoint, order);
    // The last region with passes, not the last in the order, must be the one that retracts to the
    // safe height.
    const Region* lastGroup = nullptr;
    for (const Region* g : std::as_const(order))
        if (sourceOf(g)) lastGroup = g;

    const float scallop = op->ToolDef.ScallopHeight(stepOver);
    const float feedFactor = op->useInitialFeedScale ? op->initialFeedScale / 100.0f : 1.0f;
    ToolpathWriter writer(&info);
    // The first region is thus entered from above, without a link from a region of another
    // operation.
    previousGroup = nullptr;
    const bool clearedEntries = cleared && !cleared->clearedArea.isEmpty();
    for (const Region* copy : std::as_const(order)) {
        RegionPasses* source = sourceOf(copy);
        if (!source || source->groups.empty()) continue;
        const int j = copyOf.value(copy).pass;
        PassParams P;
        P.rapidDownZ = top - op->startDepth + info.liftHeight;
        P.levelZ = levels.levelZ.value(copy, 0.0f);
        // The floor left by the pass before. With top 0, start depth 0 and pass depth 2, pass 3
        // ramps from -4; pass 1 gives the start surface itself.
        P.rampStartZ = top - op->startDepth - float(j - 1) * op->passDepth;
        P.liftBaseZ = P.rampStartZ;
        P.stayDownDistance = 25.0;
        P.scallop = scallop;
        P.levels = &levels;
        P.group = copy;
        // Zero makes each link between regions count as far, so it is lifted off the floor and
        // tested against the region.
        P.linkThreshold = 0.0f;
        P.lastGroup = copy == lastGroup;
        P.safeZ = info.safeZ;
        P.retractToSafe = true;
        P.reverseForConventional = false;
        P.feedFactor = feedFactor;
        P.pointTolerance = RingPointTolerance;
        P.insetTest = false;
        if (clearedEntries) {
            P.clearedArea = &cleared->clearedArea;
            P.pocketArea = &cleared->pocketArea;
        }
        EmitLevelPasses(info, writer, source->groups, copy, P);
    }
    // The pointer refers to a region in levels, which ends with this call, so it must not be kept.
    previousGroup = nullptr;
    writer.EndPath();
}
