/*
 * Cuts a pocket in parallel rows: each region is hatched once, copied into depth groups by pass,
 * and the groups are put in cutting order and emitted through a single writer. Rows and outlines
 * are ordered when the first group of their region comes up, and later passes of that region reuse
 * that order. Each ordering step starts from the builder's currentPoint. An outline, when wanted,
 * is directed by the sign of its area and goes before or after the rows of the same level.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/ClearedArea.h"
#include "cnc/builder/DepthLevels.h"
#include "cnc/builder/PassParams.h"
#include "cnc/builder/PathOrderer.h"
#include "geometry/PathTree.h"
#include "geometry/ScanlineHatch.h"
#include "shapes/PathShape.h"

#include <cmath>

namespace {

// Values that cutDirection (the first two), depthOrder and outlinePass are compared with. An
// outlinePass equal to neither outline value means that no outline is cut.
constexpr int Climb = 0;
constexpr int Conventional = 1;
constexpr int DepthByDepth = 1;
constexpr int OutlineBefore = 1;
constexpr int OutlineAfter = 2;

// One region's raster, made once and ordered at the region's first level.
struct RasterEntry
{
    ShapePathTree::Region* region = nullptr;
    // Owned by the entry while listed here: the destructor deletes what is left, as when a cancel
    // comes before the entry's turn.
    QList<PathShape*> rasterPaths; // until prepared
    std::vector<PassGroup> raster;
    std::vector<PassGroup> outline;
    bool prepared = false;

    RasterEntry() = default;
    // Declaring the moves rules out implicit copies, so two entries cannot end up deleting the
    // same paths.
    RasterEntry(RasterEntry&&) = default;
    RasterEntry& operator=(RasterEntry&&) = default;
    ~RasterEntry() { qDeleteAll(rasterPaths); }
};

} // namespace

// Reorders the paths in place by containment and travel, then reverses closed ones where the cut
// direction asks for it. Open paths keep their direction, and an operation that is not a Cut_Cnc
// counts as Climb.
void CutBuilder::OrderOutlinePaths(OP_INFO& info, QList<PathShape*>& paths)
{
    const auto* op = dynamic_cast<const Cut_Cnc*>(info.operation);
    if (paths.isEmpty()) return;
    {
        PathTree tree;
        tree.Build(QList<Shape*>(paths.begin(), paths.end()), false, nullptr, 0, 0);
        DependOnContainment(paths, tree);

        PathOrderer orderer;
        orderer.paths = paths;
        orderer.containment = &tree;
        orderer.dependencies = &dependencies;
        orderer.options = PathOrderer::Containment | PathOrderer::Travel;
        orderer.passes = { PathOrderer::ByScore };
        orderer.current = currentPoint;
        orderer.OrderShapes();
        paths = orderer.paths;
    }
    const int direction = op ? op->cutDirection : Climb;
    for (PathShape* p : std::as_const(paths)) {
        if (p->prims().isEmpty() || p->verts().isEmpty() || !p->IsClosed()) continue;
        const float a = p->SignedArea(nullptr);
        // Climb ends with a positive area and Conventional with a negative one: an area of -40 is
        // reversed under Climb and kept under Conventional. A zero area is left alone.
        if ((a > 0.0f && direction == Conventional) || (a < 0.0f && direction == Climb))
            p->ReverseDirection();
    }
}

void CutBuilder::GenerateRasterPasses(OP_INFO& info, ShapePathTree& tree, bool rest, ClearedArea* cleared)
{
    auto* op = dynamic_cast<Cut_Pocket*>(info.operation);
    if (!op) return;
    const int base = progressBase;
    const int passes = StepCount(op->finalDepth - op->startDepth, op->passDepth);
    const bool outlineWanted = !rest && (op->outlinePass == OutlineBefore || op->outlinePass == OutlineAfter);

    std::vector<RasterEntry> entries;
    entries.reserve(size_t(tree.regions.size()));
    const int N = int(tree.regions.size());
    for (int i = 0; i < N; ++i) {
        // Hatching reports over the first 1000 steps and the pass loop over the next 1000: with 4
        // regions, i = 2 gives base + 500, and with 10 groups, k = 5 gives base + 1500.
        if (progress) progress->SetValue(base + (i * 1000) / N);
        ScanlineHatch hatch;
        for (Shape* s : std::as_const(tree.regions[i]->shapes))
            if (s && s->GetPath()) hatch.sources.append(s);
        hatch.HatchConnected(op->stepOver, op->rasterAngle);
        RasterEntry entry;
        entry.region = tree.regions[i];
        // Without an outline the rows alone would leave the parts of the
        // region lying between two rows (a band under an island) uncut.
        const QList<PathShape*> missed = outlineWanted ? QList<PathShape*>() : hatch.MissedBoundary();
        entry.rasterPaths = hatch.output + missed;
        hatch.output.clear();
        entries.push_back(std::move(entry));
        // Returning is enough here: the entries free their paths as they go, and no writer has
        // been opened yet.
        if (CancelRequested()) return;
    }

    DepthLevels levels;
    levels.insetTest = true;
    QList<ShapePathTree::Region*> sources;
    for (const auto& e : entries)
        sources.append(e.region);
    const float top = info.stockTopZ;
    const QHash<const Region*, DepthLevels::PassCopy> copyOf
        = levels.AddPassLevels(cleared ? cleared->pocketShapes : QList<Shape*>(), sources, passes, top,
            op->startDepth, op->finalDepth, op->passDepth);
    // Leads from a pass copy back to its region's entry. The pointers stay valid because entries
    // does not grow after the hatching loop. A negative source gives null, and the loops below
    // pass over such a group.
    auto sourceOf = [&](const Region* copy) -> RasterEntry* {
        const int i = copyOf.value(copy).source;
        return i < 0 ? nullptr : &entries[size_t(i)];
    };

    QList<const Region*> order;
    OrderLevelGroups(levels, op->depthOrder == DepthByDepth, currentPoint, order);
    // Groups with nothing to cut may stand at the end of the order, so the last one that has work
    // is looked up beforehand rather than taken by position.
    const Region* lastGroup = nullptr;
    for (const Region* g : std::as_const(order)) {
        const RasterEntry* e = sourceOf(g);
        if (e && (!e->rasterPaths.isEmpty() || (outlineWanted && !e->region->shapes.isEmpty())))
            lastGroup = g;
    }

    const float scallop = op->ToolDef.ScallopHeight(op->stepOver);
    ToolpathWriter writer(&info);
    previousGroup = nullptr;
    const bool clearedEntries = cleared && !cleared->clearedArea.isEmpty();
    const int K = int(order.size());
    for (int k = 0; k < K; ++k) {
        // Leaves the loop rather than the method, so that previousGroup is still reset and the
        // writer's path still ended.
        if (CancelRequested()) break;
        if (progress) progress->SetValue(base + (k * 1000) / K + 1000);
        const Region* copy = order[k];
        RasterEntry* entry = sourceOf(copy);
        if (!entry) continue;
        if (!entry->prepared) {
            OrderPathsFrom(entry->rasterPaths, currentPoint);
            for (PathShape* path : std::as_const(entry->rasterPaths)) {
                entry->raster.emplace_back();
                entry->raster.back().paths.append(path);
            }
            // The pass groups hold the paths from here on; left in this list, they would be
            // deleted by the entry's destructor as well.
            entry->rasterPaths.clear();
            if (outlineWanted) {
                QList<PathShape*> outline;
                for (Shape* s : std::as_const(entry->region->shapes))
                    if (s && s->GetPath()) outline.append(s->GetPath());
                OrderOutlinePaths(info, outline);
                for (PathShape* path : std::as_const(outline)) {
                    if (path->prims().isEmpty() || path->verts().isEmpty()) continue;
                    entry->outline.emplace_back(false);
                    entry->outline.back().paths.append(path);
                }
            }
            entry->prepared = true;
        }

        const int j = copyOf.value(copy).pass;
        // The level the previous pass left, with j counting from 1: for a top of 0, a start depth
        // of 1 and a pass depth of 2, pass 1 gives -1 and pass 3 gives -5.
        const float above = top - op->startDepth - float(j - 1) * op->passDepth;
        PassParams P;
        P.rapidDownZ = above + info.liftHeight;
        P.levelZ = levels.levelZ.value(copy, 0.0f);
        P.rampStartZ = above;
        P.liftBaseZ = above;
        P.stayDownDistance = 25.0;
        P.scallop = scallop;
        P.levels = &levels;
        P.group = copy;
        P.linkThreshold = 0.0f;
        P.safeZ = info.safeZ;
        P.retractToSafe = true;
        P.reverseForConventional = false;
        P.feedFactor = 1.0f;
        P.insetTest = true;
        if (clearedEntries) {
            P.clearedArea = &cleared->clearedArea;
            P.pocketArea = &cleared->pocketArea;
        }

        struct List
        {
            std::vector<PassGroup>* groups;
            float tolerance;
        };
        QList<List> lists;
        if (outlineWanted && op->outlinePass == OutlineBefore) lists.append({ &entry->outline, 0.0f });
        lists.append({ &entry->raster, -1.0f });
        if (outlineWanted && op->outlinePass == OutlineAfter) lists.append({ &entry->outline, 0.0f });
        // Empty lists go first, so that the last index below belongs to a list that is really
        // emitted and lastGroup is not spent on nothing.
        lists.removeIf([](const List& l) { return l.groups->empty(); });
        for (qsizetype l = 0; l < lists.size(); ++l) {
            P.pointTolerance = lists[l].tolerance;
            P.lastGroup = copy == lastGroup && l == lists.size() - 1;
            EmitLevelPasses(info, writer, *lists[l].groups, copy, P);
        }
    }
    previousGroup = nullptr;
    writer.EndPath();
}
