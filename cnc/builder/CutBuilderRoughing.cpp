/*
 * Roughs out a relief by turning its depth map into a stack of flat regions and clearing each with
 * a pocket pattern. RoughingLevels pairs every cutting depth with a grey threshold, and a thread
 * pool traces the image once per level. The traced areas are then clipped to the user's boundary,
 * shrunk by the tool radius and collected in one DepthLevels, from which the regions are ordered
 * and filled with offset rings or raster lines. Tracing runs in parallel, while everything after
 * it runs on the calling thread. Progress is reported from progressBase, and a cancel is checked
 * in each stage.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/OperationMessages.h"
#include "cnc/ToolMap.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/DepthLevels.h"
#include "cnc/builder/PassGroup.h"
#include "cnc/builder/PassParams.h"
#include "cnc/builder/PathOrderer.h"
#include "cnc/builder/ReliefArea.h"
#include "cnc/builder/RoughingLevels.h"
#include "core/TaskFailure.h"
#include "geometry/BitmapTracer.h"
#include "geometry/PathTree.h"
#include "geometry/ScanlineHatch.h"
#include "geometry/ShapeBoolean.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QElapsedTimer>
#include <QRunnable>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr int EntryPlunge = 0;
constexpr int EntryZigZag = 1;
constexpr int MethodOffset = 0;
constexpr int MethodRaster = 1;
constexpr int DepthByDepth = 1;
constexpr float GapTolerance = 0.0001f;
constexpr int TurdSize = 5;
// A point within this squared distance of the last one is not written.
constexpr float RingPointTolerance = 0.0004f;

// Offsets the shapes by delta in one pass, dropping contours that vanish.
QList<Shape*> OffsetOnce(const QList<Shape*>& shapes, float delta, double arcTolerance, bool groupDisjoint)
{
    QList<Shape*> out;
    if (shapes.isEmpty()) return out;
    ShapeOffsetter offsetter;
    offsetter.clipper.GroupDisjoint = groupDisjoint;
    offsetter.arcTolerance = arcTolerance;
    offsetter.inputs = shapes;
    offsetter.delta = delta;
    // Contours that shrink to nothing are left out, so callers must expect an empty list.
    offsetter.dropVanishing = true;
    offsetter.Offset(false, false);
    offsetter.TakeResultShapes(out);
    return out;
}

// World line copies of the traced group's paths, gaps closed.
void WorldPaths(Shape* traced, QList<Shape*>& out)
{
    QList<Shape*> parts;
    if (traced->GetType() == ShapeType::Group) {
        // Only direct children that are paths are used; anything else in the group is passed over.
        // The copies belong to the caller, and the traced shape stays with whoever owns it.
        for (MinNode* n = static_cast<GroupShape*>(traced)->Children.head; n; n = n->next)
            if (static_cast<Shape*>(n)->GetType() == ShapeType::Path) parts.append(static_cast<Shape*>(n));
    } else if (traced->GetType() == ShapeType::Path) {
        parts.append(traced);
    }
    for (Shape* part : std::as_const(parts)) {
        QList<Shape*> copies;
        TakePathsOf(part->MakeWorldPathCopy(ShapeContext::OutputTolerance()), copies);
        for (Shape* c : std::as_const(copies)) {
            static_cast<PathShape*>(c)->CloseGaps(GapTolerance, false);
            out.append(c);
        }
    }
}

} // namespace

// Gives one level per pass, from shallow to deep. With start 0, final 1, passDepth 0.5 and
// stockToLeave 0.125 there are two: depth 0.375 with threshold 127, and depth 0.875 with threshold
// 0. The stock lifts the depth and is taken off again for the threshold, so it raises the cut
// without changing which part of the image belongs to the level.
QList<RoughingLevel> RoughingLevels(float startDepth, float finalDepth, float passDepth, float stockToLeave)
{
    QList<RoughingLevel> out;
    const float D = finalDepth - startDepth;
    // Written as a negated test so that a NaN depth also ends here, and so that D can safely
    // divide below.
    if (!(D > 0.0f)) return out;
    int N = 1;
    // The cap is applied while the value is still a double, because converting a huge quotient to
    // int would be undefined. A passDepth of zero or less skips the division and gives one level.
    if (passDepth > 0.0f) N = std::max(int(std::min(std::ceil(double(D) / double(passDepth)), 100000.0)), 1);
    for (int h = 1; h <= N; ++h) {
        RoughingLevel level;
        level.depth = std::max(0.0f, std::min(finalDepth, float(h) * passDepth + startDepth - stockToLeave));
        const float m = std::clamp((finalDepth - level.depth - stockToLeave) / D, 0.0f, 1.0f);
        level.threshold = int(std::floor(m * 255.0f));
        out.append(level);
    }
    return out;
}

void CutBuilder::GenerateRoughingOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_Pocket*>(info->operation);
    if (!op) return;
    // Roughing linked before anything but a relief finish makes nothing.
    CutSetting* next = op->backLink;
    if (next && next->GetType() != OpType_Relief) return;
    // The entry type is checked before any tracing, as that is the slow part.
    if (op->cutEntryType != EntryPlunge && op->cutEntryType != EntryZigZag) {
        AddOperationWarning(op->messages, tr("has an unsupported entry type."));
        return;
    }
    BitmapShape* map = FindDepthMap(info);
    if (!map) return;
    RemoveBitmaps(info->workingShapes);
    QImage image = map->GetProcessedImage();
    // Without a processed image the source image is traced instead.
    if (image.isNull()) image = map->SourceImage;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        AddOperationWarning(op->messages, tr("has an invalid bitmap image"));
        return;
    }

    // The user's boundary, clipped to the image.
    QList<Shape*> boundary;
    if (!info->workingShapes.isEmpty()) {
        // The shapes are moved out of info and freed below on both outcomes. What remains of the
        // boundary lives in its own list, leaving workingShapes empty for the level regions.
        const QList<Shape*> shapes = info->workingShapes;
        info->workingShapes.clear();
        PathShape* outline = map->ToWorldPathShape(ShapeContext::OutputTolerance(), Matrix2());
        const bool overlaps = outline && ClipToOutline(shapes, outline, boundary);
        delete outline;
        qDeleteAll(shapes);
        if (!overlaps) {
            AddOperationWarning(
                op->messages, tr("has a user-supplied boundary that doesn't overlap the depth map image."));
            return;
        }
    }
    // Frees the boundary on every later return and also when a tracing failure is rethrown.
    struct BoundaryOwner
    {
        QList<Shape*>& shapes;
        ~BoundaryOwner() { qDeleteAll(shapes); }
    } boundaryOwner { boundary };

    const int B = progressBase;
    if (next) {
        // The relief finish decides the depth range, so both operations cut between the same
        // depths.
        if (const auto* relief = dynamic_cast<const Cut_Cnc*>(next)) {
            op->startDepth = relief->startDepth;
            op->finalDepth = relief->finalDepth;
        }
    }
    const QList<RoughingLevel> levelList
        = RoughingLevels(op->startDepth, op->finalDepth, op->passDepth, op->stockToLeave);
    const int N = int(levelList.size());
    // Returning here also protects the divisions by N further down.
    if (N == 0) {
        AddOperationWarning(op->messages, tr("produced no toolpath regions."));
        return;
    }

    // Trace every level's threshold on the pool.
    struct PassData
    {
        RoughingLevel level;
        QList<Shape*> traced;
        bool ok = false;
    };
    // Sized once before the threads start. Each job writes only to the element whose index it
    // drew, so the vector needs no lock, but it must not be resized while the pool runs.
    std::vector<PassData> passes(static_cast<size_t>(N));
    for (int j = 0; j < N; ++j)
        passes[size_t(j)].level = levelList[j];
    {
        const Matrix2 world = map->GetWorldTransform();
        const float halfWidth = map->HalfWidth;
        const float halfHeight = map->HalfHeight;
        std::atomic<int> done { 0 };
        std::atomic<bool> stop { false };
        std::atomic<int> nextJob { 0 };
        // The job captures locals by reference, so this block must not be left before the pool has
        // finished.
        auto job = [&] {
            for (;;) {
                // fetch_add gives every level to exactly one thread. The stop flag is read between
                // levels only, so a trace that has begun runs to its end.
                const int j = nextJob.fetch_add(1);
                if (j >= N || stop.load()) return;
                PassData& pass = passes[size_t(j)];
                BitmapTracer tracer;
                tracer.threshold = pass.level.threshold;
                tracer.cutoff = 0;
                tracer.ignoreSize = TurdSize;
                tracer.smoothness = 1.0f;
                tracer.optimize = 1.0f;
                tracer.traceTransparency = false;
                tracer.background = Qt::black;
                pass.ok = tracer.Trace(image, world, 2.0f * halfWidth, 2.0f * halfHeight,
                    Point2(halfWidth, halfHeight), pass.traced);
                done.fetch_add(1);
            }
        };
        // Without a set count, half of the ideal thread count is used: 8 gives 4 threads, and 1
        // gives 0, which is raised to 1.
        int threads = reliefThreads > 0 ? reliefThreads : QThread::idealThreadCount() / 2;
        if (threads < 2) threads = 1;
        TaskFailure failure;
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        for (int t = 0; t < std::min(threads, N); ++t)
            pool.start(QRunnable::create([&] {
                // One failed job makes the others stop at their next level. The failure itself is
                // raised later, on the calling thread.
                if (!failure.Run(job)) stop.store(true);
            }));
        QElapsedTimer timer;
        timer.start();
        bool polling = true;
        // Waiting in slices of 10 ms lets this thread show progress and notice a cancel about ten
        // times a second. After a cancel it stops polling but keeps waiting, since the running
        // jobs still use the locals above.
        while (!pool.waitForDone(10)) {
            if (!polling || timer.elapsed() <= 99) continue;
            timer.restart();
            if (progress) progress->SetValue(B + int(double(300 / N) * 0.5 * double(done.load())));
            if (CancelRequested()) {
                stop.store(true);
                polling = false;
            }
        }
        if (failure.Failed()) {
            // The traced shapes are raw pointers that PassData does not free, so they must go
            // before the exception leaves.
            for (PassData& pass : passes)
                qDeleteAll(pass.traced);
            failure.Rethrow();
        }
    }
    // Clearing each list after deleting makes this harmless for levels whose shapes are already
    // gone.
    auto dropTraced = [&] {
        for (PassData& pass : passes) {
            qDeleteAll(pass.traced);
            pass.traced.clear();
        }
    };
    if (cancelled) {
        dropTraced();
        return;
    }

    // Each level's region: the traced area within the boundary, shrunk by the
    // tool's radius at the level.
    DepthLevels levels;
    levels.insetTest = op->pocketMethod == MethodRaster;
    std::vector<float> levelZs;
    const int S = 700 / N;
    for (int j = 0; j < N; ++j) {
        if (CancelRequested()) break;
        PassData& pass = passes[size_t(j)];
        // A level that failed to trace or came out empty is skipped, and the others are still cut.
        if (!pass.ok || pass.traced.isEmpty()) continue;
        if (progress) progress->SetValue(B + 300 + S * j);
        const float r = op->ToolDef.RadiusAtHeight(pass.level.depth);
        // The boundary grows by r because the clipped area shrinks by r afterwards. With r = 0.25
        // the two cancel out along the boundary, so the tool's centre can reach the boundary line
        // itself.
        const QList<Shape*> grown = boundary.isEmpty()
            ? QList<Shape*>()
            : OffsetOnce(boundary, r, arcTolerance, groupDisjointOffsets);
        QList<Shape*> regionList;
        for (Shape* traced : std::as_const(pass.traced)) {
            Shape* area = traced;
            if (!boundary.isEmpty()) {
                ShapeBoolean clip;
                clip.subject = traced;
                clip.clipList = grown;
                // Setting clip.result to null leaves area as the only holder of the new shape. The
                // traced original is then deleted here; without a boundary, area is the traced
                // shape itself and is deleted once, below. A failed clip leaves area null.
                area = clip.MakeShapesFromPaths(1, false, false) ? clip.result : nullptr;
                clip.result = nullptr;
                delete traced;
            }
            if (area) {
                WorldPaths(area, regionList);
                delete area;
            }
        }
        // All these shapes were deleted in the loop, so the list is emptied before dropTraced can
        // see it.
        pass.traced.clear();
        qDeleteAll(grown);
        if (regionList.isEmpty()) continue;
        const QList<Shape*> shrunk = OffsetOnce(regionList, -r, arcTolerance, groupDisjointOffsets);
        qDeleteAll(regionList);
        if (shrunk.isEmpty()) continue;
        auto tree = std::make_unique<ShapePathTree>();
        tree->build(shrunk, nullptr);
        // The tree and its z are added together, and skipped levels add neither, so an index into
        // levels also fits levelZs.
        const float z = info->stockTopZ - pass.level.depth;
        levels.AddTree(std::move(tree), z);
        levelZs.push_back(z);
        // The regions' shapes are handed to info, and the trees go on referring to them during the
        // fill.
        info->workingShapes += shrunk;
    }
    dropTraced();
    if (cancelled) return;
    if (levels.levels.empty()) {
        AddOperationWarning(op->messages, tr("produced no toolpath regions."));
        return;
    }

    QList<const Region*> order;
    OrderLevelGroups(levels, op->depthOrder == DepthByDepth, currentPoint, order);
    const float scallop = op->ToolDef.ScallopHeight(op->stepOver);
    const float feedFactor = op->useInitialFeedScale ? op->initialFeedScale / 100.0f : 1.0f;
    const float top = info->stockTopZ - op->startDepth;
    // previousGroup is cleared before and after the loop, because a region belongs to the local
    // levels and must not be remembered beyond this call.
    previousGroup = nullptr;
    ToolpathWriter writer(info.get());
    const int K = int(order.size());
    for (int k = 0; k < K; ++k) {
        if (CancelRequested()) break;
        if (progress)
            progress->SetValue(B + 1000 + int(std::trunc(double(k) * 1000.0 / double(std::max(K, 1)))));
        const Region* group = order[k];
        const int L = levels.IndexOf(group);
        const float Q = levels.levelZ.value(group, 0.0f);
        // The floor of the level above, or the start height for the first level. Stock over this
        // region counts as cleared down to here, so order must not bring a deeper region before
        // the one above it.
        const float above = L > 0 ? levelZs[size_t(L - 1)] : top;

        std::vector<PassGroup> groups;
        if (op->pocketMethod == MethodOffset) {
            ShapeOffsetter offsetter;
            offsetter.clipper.GroupDisjoint = groupDisjointOffsets;
            offsetter.arcTolerance = arcTolerance;
            offsetter.inputs = group->shapes;
            offsetter.delta = -op->stepOver;
            // Repeated insets only end if each one moves inward, so a stepover of zero or less
            // makes a single offset.
            offsetter.iterate = op->stepOver > 0.0f;
            offsetter.Offset(false, false);
            if (offsetter.levelTree)
                ChainRings(*offsetter.levelTree, groups, double(op->ToolDef.diameter), *group, true);
            // ChainRings takes some of the rings into groups. Those must survive, while the rings
            // it left out have no other owner and are deleted.
            QSet<Shape*> taken;
            for (const PassGroup& g : groups)
                for (PathShape* p : g.paths)
                    taken.insert(p);
            for (Shape* s : std::as_const(offsetter.levels))
                if (!taken.contains(s)) delete s;
            // The single offset yields loose shapes, and each path becomes a group of its own.
            if (!offsetter.iterate) {
                QList<Shape*> single;
                offsetter.TakeResultShapes(single);
                for (Shape* s : std::as_const(single)) {
                    if (s->GetType() != ShapeType::Path) {
                        delete s;
                        continue;
                    }
                    groups.emplace_back();
                    groups.back().paths.append(static_cast<PathShape*>(s));
                }
            }
            // The tree is freed last, as ChainRings reads from it.
            delete offsetter.levelTree;
        } else {
            ScanlineHatch hatch;
            for (Shape* s : std::as_const(group->shapes))
                if (s && s->GetPath()) hatch.sources.append(s);
            hatch.HatchConnected(op->stepOver, op->rasterAngle);
            QList<PathShape*> paths = hatch.output;
            // Clearing the list leaves the paths with this function instead of the hatch.
            hatch.output.clear();
            OrderPathsFrom(paths, currentPoint);
            for (PathShape* p : std::as_const(paths)) {
                groups.emplace_back();
                groups.back().paths.append(p);
            }
        }
        // A region with no pass is skipped. If it is the last one, no call receives lastGroup, and
        // the check after the loop raises the tool.
        if (groups.empty()) continue;

        PassParams P;
        // Rapid travel ends liftHeight above the previous floor, and ramps start from that floor.
        P.rapidDownZ = above + info->liftHeight;
        P.levelZ = Q;
        P.rampStartZ = above;
        P.liftBaseZ = above;
        P.stayDownDistance = 25.0;
        P.scallop = scallop;
        P.levels = &levels;
        P.group = group;
        P.linkThreshold = 0.0f;
        P.lastGroup = k == K - 1;
        P.safeZ = info->safeZ;
        P.retractToSafe = true;
        P.reverseForConventional = op->pocketMethod == MethodOffset;
        P.feedFactor = feedFactor;
        // Rings drop points within 0.02 of the last one, which is 0.0004 squared. A squared
        // distance is never negative, so -1 keeps every raster point.
        P.pointTolerance = op->pocketMethod == MethodOffset ? RingPointTolerance : -1.0f;
        P.insetTest = op->pocketMethod == MethodRaster;
        EmitLevelPasses(*info, writer, groups, group, P);
    }
    // A cancel may leave the tool down.
    if (writer.path() && writer.LastPoint() && writer.LastPoint()->z < info->safeZ) {
        writer.vert.z = info->safeZ;
        writer.vert.feed = 0.0f;
        writer.AddPoint();
    }
    previousGroup = nullptr;
    writer.EndPath();
}
