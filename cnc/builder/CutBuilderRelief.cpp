/*
 * Carves a relief from a depth map: the image becomes a height grid, the tool's stamp is sampled
 * against it along each path, and the sampled heights become the Z of the moves. The area is the
 * image outline, or the closed shapes clipped to it, split into regions that are filled with
 * offset rings or hatch rows. Within a region, the heights of the rings or rows are sampled before
 * any move is written, and a cancel in between writes none of that region. Sampling and emission
 * must step along a path in the same way, since heights are matched to points by position alone.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/OperationMessages.h"
#include "cnc/ToolMap.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/OrderRunsByNearest.h"
#include "cnc/builder/PassGroup.h"
#include "cnc/builder/PathOrderer.h"
#include "cnc/builder/RegionLinks.h"
#include "cnc/builder/ReliefArea.h"
#include "cnc/builder/ReliefSampling.h"
#include "cnc/cncToolDef.h"
#include "cnc/sim/DepthBuffer.h"
#include "geometry/PathTree.h"
#include "geometry/ScanlineHatch.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// Any other pocketMethod takes the hatch branch.
constexpr int MethodOffset = 0;
constexpr int Conventional = 1;
// Upper limit for the grid's resolution, however fine the image is.
constexpr float MaxCellsPerMm = 8.0f;
constexpr float StampCellsPerMm = 7.0f;

// The moves of one sampled relief path; see CutBuilder::GenerateReliefOp.
struct ReliefEmitter
{
    ToolpathWriter& w;
    const Cut_Pocket& op;
    // Must be the spacing the sampler was built with: Emit recomputes the step counts from it, and
    // another value would pair heights with the wrong points.
    float cell;
    float alpha; // ramp angle, radians

    // Goes to z at feed 0 over whatever x and y writer.vert holds, so a caller that wants another
    // position sets these first.
    void Rapid(float z)
    {
        w.vert.z = z;
        w.vert.feed = 0.0f;
        w.AddPoint();
    }
    void Point(float x, float y, float z, float feed)
    {
        w.vert.x = x;
        w.vert.y = y;
        w.vert.z = z;
        w.vert.feed = feed;
        w.vert.spindle = op.spindleSpeed;
        w.AddPoint();
    }

    // Writes the path's samples, each primitive thinned by height, at
    // z0 + max(floor, height).
    void Emit(const PathShape& path, float z0, float floor, const std::vector<float>& heights)
    {
        const QList<Prim>& prims = path.prims();
        const QList<Vert>& verts = path.verts();
        size_t at = 0;
        std::vector<float> z;
        std::vector<char> keep;
        for (const Prim& prim : prims) {
            const Point2 p0 = verts[prim.p0].pos;
            const Point2 p1 = verts[prim.p1].pos;
            // Each primitive is walked as a straight line in n steps and takes n + 1 heights, both
            // ends included: primitives of 4 and 3 steps use 5 + 4 = 9 heights. n must be at least
            // 1, as it divides t below.
            const int n = ReliefStepCount((p1 - p0).Length(), cell);
            // Heights that run out before the path does end the output here instead of being read
            // past their end.
            if (at + size_t(n) + 1 > heights.size()) break;
            z.assign(size_t(n) + 1, 0.0f);
            for (int t = 0; t <= n; ++t)
                z[size_t(t)] = std::max(floor, heights[at + size_t(t)]);
            at += size_t(n) + 1;
            keep.assign(size_t(n) + 1, 0);
            // Both ends are kept whatever the thinning decides, so that neighbouring primitives
            // still meet.
            keep.front() = keep.back() = 1;
            SimplifyHeights(z.data(), 0, n, keep);
            for (int t = 0; t <= n; ++t) {
                if (!keep[size_t(t)]) continue;
                const Point2 p = p0 + (p1 - p0) * (float(t) / float(n));
                const float zt = z0 + z[size_t(t)];
                const ToolpathVert* last = w.LastPoint();
                const float px = last ? last->x : w.vert.x;
                const float py = last ? last->y : w.vert.y;
                const float pz = last ? last->z : w.vert.z;
                // The end of one primitive is the start of the next and was sampled twice; the
                // repeat is dropped here, as is a first sample the tool already stands on.
                if (last && last->x == p.x && last->y == p.y && last->z == zt) continue;
                const float d = std::hypot(p.x - px, p.y - py);
                // The drop is positive when going down: from z -1 to -3 over a distance of 2, it
                // is 2 and the descent is 45 degrees, to be weighed against alpha.
                Point(p.x, p.y, zt,
                    ReliefDescentFeed(pz - zt, d, alpha, op.feedRate, op.plungeRate, op.rampRate));
            }
        }
        if (ShapeContext::DebugLogEnabled() && w.path())
            qDebug() << "Total pts:" << w.path()->verts.size() << "vs samples" << at;
    }
};

// The caller owns the returned path.
PathShape* Segment(const Point2& a, const Point2& b)
{
    auto* path = new PathShape;
    path->AddVert(a);
    path->AddVert(b);
    path->AddPrim(Prim::Line, 0, 1);
    return path;
}

// Needs a path that passes HasPrims, as it reads the first primitive unchecked.
Point2 FirstPoint(const PathShape& path)
{
    return path.verts()[path.prims().first().p0].pos;
}

bool HasPrims(const PathShape* path)
{
    return path && !path->prims().isEmpty() && !path->verts().isEmpty();
}

} // namespace

// Looks for the single depth map among the operation's shapes. A model counts as one once
// makeDepthMapBitmap has made a bitmap of it, so a bitmap and a model together are two candidates
// and are refused. Both none and several give null, each with its own warning.
BitmapShape* CutBuilder::FindDepthMap(const std::shared_ptr<OP_INFO>& info)
{
    if (!info || !info->operation) return nullptr;
    BitmapShape* found = nullptr;
    int candidates = 0;
    for (Shape* s : std::as_const(info->shapes)) {
        if (!s) continue;
        BitmapShape* candidate = nullptr;
        if (s->GetType() == ShapeType::Bitmap) {
            candidate = static_cast<BitmapShape*>(s);
        } else if (s->GetType() == ShapeType::Model && makeDepthMapBitmap) {
            auto* model = static_cast<ModelShape*>(s);
            candidate = makeDepthMapBitmap(model, model->GetLayer());
            if (!candidate) continue;
            // The new bitmap takes over the model's layer and world transform, so that it lies
            // where the model does; the bounds are updated after that because they depend on the
            // transform.
            candidate->SetLayer(model->GetLayer());
            candidate->SetTransform(model->GetWorldTransform());
            candidate->UpdateBounds(0);
            // Listed at once, before the count is judged, so the bitmap is not lost when several
            // candidates make the method return null.
            info->tempShapes.append(candidate);
        }
        if (!candidate) continue;
        if (++candidates == 1) found = candidate;
    }
    if (candidates > 1) {
        AddOperationWarning(
            info->operation->messages, tr("has more than one bitmap applied. This is not supported."));
        return nullptr;
    }
    if (!found) AddOperationWarning(info->operation->messages, tr("has no bitmap shape"));
    return found;
}

// Runs in stages that return early, with a message in most cases, when something is missing: find
// the map, settle the area, fill the grid, get the tool's stamp, then cut region by region. The
// moves are written only in the last stage.
void CutBuilder::GenerateReliefOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_Pocket*>(info->operation);
    if (!op) return;
    // The relief is cut in one pass, so the whole depth is written into the operation itself,
    // replacing its pass depth.
    op->passDepth = op->finalDepth - op->startDepth;
    BitmapShape* map = FindDepthMap(info);
    if (!map) return;
    RemoveBitmaps(info->workingShapes);

    // The area: the image, or the user's closed shapes within it.
    DropOpenShapes(info->workingShapes,
        [&] { AddOperationWarning(op->messages, tr("contains one or more open shapes"), true); });
    PathShape* outline = map->ToWorldPathShape(ShapeContext::OutputTolerance(), Matrix2());
    if (!outline) return;
    // Tested after the open shapes are dropped: if none of the user's shapes is left, the whole
    // image is the area.
    if (!info->workingShapes.isEmpty()) {
        const QList<Shape*> boundary = info->workingShapes;
        // Cleared before the shapes are deleted, so that the early return below leaves no dangling
        // pointers in the list.
        info->workingShapes.clear();
        QList<Shape*> area;
        const bool overlaps = ClipToOutline(boundary, outline, area);
        delete outline;
        qDeleteAll(boundary);
        if (!overlaps) {
            AddOperationWarning(
                op->messages, tr("has a user-supplied boundary that doesn't overlap the depth map image"));
            return;
        }
        info->workingShapes = area;
    } else {
        info->workingShapes.append(outline);
    }

    // The height grid over the image's bounds: white is 0 (the start depth), black -D.
    const float D = op->finalDepth - op->startDepth;
    QImage image = map->GetProcessedImage();
    if (image.isNull()) image = map->SourceImage;
    const Rect2 bounds = map->GetBounds();
    // Cells per unit of width follow the image up to the limit: 400 pixels over a width of 100
    // give 4, while 2000 pixels would give 20 and are held to 8. A zero width takes the limit and
    // avoids the division.
    const float r
        = bounds.width > 0.0f ? std::min(float(image.width()) / bounds.width, MaxCellsPerMm) : MaxCellsPerMm;
    DepthBuffer grid;
    if (!grid.Init(Point3(bounds.x, bounds.y, -D), Point3(bounds.width, bounds.height, D), r)) {
        AddOperationError(op->messages, tr("could not make the height grid of its depth map"));
        return;
    }
    const bool is16 = map->Is16BitImage();
    if (ShapeContext::DebugLogEnabled()) qDebug() << "Is16:" << is16;
    if (!FillReliefGrid(grid, image, is16, map->GetWorldTransform().Inverted(), map->HalfWidth,
            map->HalfHeight, bounds)) {
        AddOperationWarning(op->messages, tr("has an invalid bitmap image"));
        return;
    }
    const float s = 1.0f / grid.Resolution();

    DepthBuffer* stamp = op->ToolDef.toolMap()->Stamp(StampCellsPerMm);
    if (!stamp) {
        AddOperationError(op->messages, tr("could not make the height grid of its depth map"));
        return;
    }
    // The longest link between ring groups made without lifting: a radius of 2 at full depth
    // allows 6, so a group starting 5 away is linked and one 7 away is not.
    const float R3 = 3.0f * op->ToolDef.RadiusAtHeight(D);
    // The clamp keeps the angle off 0 and 90 degrees, where a slope is zero or unbounded.
    const float alpha = std::clamp(op->rampAngle, 1.0f, 89.0f) * 0.017453292f;
    // Two threads are left for other work, but one is always used: 8 give 6, and 2 give 1.
    const int threads = reliefThreads > 0 ? reliefThreads : std::max(QThread::idealThreadCount() - 2, 1);
    ReliefSampler sampler(grid, *stamp, s, threads);

    ShapePathTree tree;
    tree.build(info->workingShapes, nullptr);
    // A copy, so that ordering the regions cannot move currentPoint, which the hatch branch still
    // needs as its starting place.
    Point2 from = currentPoint;
    OrderRunsByNearest(tree, from);

    const int E = progressBase;
    const int regions = int(tree.regions.size());
    const int slice = regions > 0 ? ProgressPerOperation / regions : 0;
    const float Z0 = info->stockTopZ - op->startDepth;
    const float F = std::max(-op->finalDepth, -op->startDepth - op->passDepth);
    ToolpathWriter writer(info.get());
    writer.vert.spindle = op->spindleSpeed;
    ReliefEmitter out { writer, *op, s, alpha };

    // Samples one path, the progress running over [base, base + span).
    auto sample = [&](const PathShape& path, int base, int span, std::vector<float>& heights) {
        const auto poll = [&](int done, int total) {
            // Calculated in double so that done times span cannot overflow an int: with base 1000
            // and span 200, 50 of 100 gives 1100.
            if (progress && total > 0)
                progress->SetValue(base + int(double(done) * double(span) / double(total)));
            return CancelRequested();
        };
        return sampler.Sample(path, heights, poll) && !cancelled;
    };
    // A feed move to a point that follows the surface, so that it never
    // cuts into the relief between its ends.
    auto surfaceLink = [&](const Point2& to) {
        std::unique_ptr<PathShape> link(Segment(Point2(writer.vert.x, writer.vert.y), to));
        std::vector<float> heights;
        sampler.SampleHere(*link, heights);
        out.Emit(*link, Z0, F, heights);
    };

    for (int g = 0; g < regions && !cancelled; ++g) {
        const ShapePathTree::Region* region = tree.regions[g];
        const int regionBase = E + g * slice;
        if (progress) progress->SetValue(regionBase);
        float P = g == 0 ? info->safeZ : info->retractZ;
        const bool lastRegion = g == regions - 1;

        if (op->pocketMethod == MethodOffset) {
            ShapeOffsetter offsetter;
            offsetter.clipper.GroupDisjoint = groupDisjointOffsets;
            offsetter.arcTolerance = arcTolerance;
            offsetter.inputs = region->shapes;
            offsetter.delta = -op->stepOver;
            // Rings are repeated inward only for a positive step, as a step of zero would not
            // shrink the area.
            offsetter.iterate = op->stepOver > 0.0f;
            offsetter.Offset(false, false);
            std::vector<PassGroup> groups;
            if (offsetter.levelTree)
                ChainRings(*offsetter.levelTree, groups, double(op->ToolDef.diameter), *region, true);
            {
                // The chained groups keep using their rings, so only the rings no group took are
                // deleted. The list is then cleared, as it holds both kinds.
                QSet<Shape*> taken;
                for (const PassGroup& pg : groups)
                    for (PathShape* p : pg.paths)
                        taken.insert(p);
                for (Shape* sh : std::as_const(offsetter.levels))
                    if (!taken.contains(sh)) delete sh;
                offsetter.levels.clear();
                delete offsetter.levelTree;
                offsetter.levelTree = nullptr;
            }
            int rings = 0;
            for (const PassGroup& pg : groups)
                for (const PathShape* p : pg.paths)
                    rings += HasPrims(p) ? 1 : 0;
            const int span = rings > 0 ? slice / rings : 0;

            // Heights first, ring by ring.
            std::vector<std::vector<std::vector<float>>> heights(groups.size());
            std::vector<float> startHeight(groups.size(), 0.0f);
            int ringIndex = 0;
            for (size_t k = 0; k < groups.size() && !cancelled; ++k) {
                bool first = true;
                for (PathShape* ring : std::as_const(groups[k].paths)) {
                    if (CancelRequested()) break;
                    std::vector<float> h;
                    if (HasPrims(ring)) {
                        // Has to come before sampling: the heights follow the path's direction,
                        // and reversing also changes its first point.
                        if (op->cutDirection == Conventional) ring->ReverseDirection();
                        if (first) {
                            const Point2 p = FirstPoint(*ring);
                            startHeight[k] = sampler.HeightAt(p.x, p.y);
                            first = false;
                        }
                        sample(*ring, regionBase + ringIndex * span, span, h);
                        ++ringIndex;
                    }
                    // A ring without primitives still adds an empty entry, which keeps
                    // heights[k][i] in step with the group's ring i.
                    heights[k].push_back(std::move(h));
                }
            }
            // A cancel can leave heights with fewer entries than there are rings, and the loop
            // below indexes it by ring.
            if (cancelled) break;

            bool linked = false;
            for (size_t k = 0; k < groups.size(); ++k) {
                const PassGroup& pg = groups[k];
                qsizetype firstRing = 0;
                while (firstRing < pg.paths.size() && !HasPrims(pg.paths[firstRing]))
                    ++firstRing;
                if (firstRing == pg.paths.size()) continue;
                if (!linked) writer.BeginPath();
                const Point2 start = FirstPoint(*pg.paths[firstRing]);
                // With Z0 at -1, a height of -2.5 at the first point and a lower floor, the entry
                // is at -3.5.
                const float entry = Z0 + std::max(startHeight[k], F);
                if (linked) {
                    surfaceLink(start);
                } else {
                    writer.vert.x = start.x;
                    writer.vert.y = start.y;
                    writer.vert.spindle = op->spindleSpeed;
                    out.Rapid(P);
                    if (P > Z0 + info->liftHeight) out.Rapid(Z0 + info->liftHeight);
                    if (writer.vert.z > Z0) out.Point(start.x, start.y, Z0, op->plungeRate);
                }
                P = entry;
                // A link may already have ended at the entry height, and then no further plunge is
                // needed.
                if (writer.vert.z != P) out.Point(start.x, start.y, P, op->plungeRate);
                bool firstEmitted = true;
                for (qsizetype i = 0; i < pg.paths.size(); ++i) {
                    const PathShape* ring = pg.paths[i];
                    if (!HasPrims(ring)) continue;
                    // Rings of one group are joined along the surface without a retract; the first
                    // was reached by the entry above.
                    if (!firstEmitted) surfaceLink(FirstPoint(*ring));
                    firstEmitted = false;
                    QElapsedTimer t;
                    t.start();
                    out.Emit(*ring, Z0, F, heights[k][size_t(i)]);
                    if (ShapeContext::DebugLogEnabled())
                        qDebug() << "ZProf:" << t.nsecsElapsed() / 1000 << "uSec";
                }

                // Stay down to the next group when it starts near and the move stays inside.
                const Point2 here(writer.vert.x, writer.vert.y);
                linked = false;
                if (k + 1 == groups.size()) {
                    out.Rapid(lastRegion ? info->safeZ : info->retractZ);
                } else {
                    const PathShape* next
                        = groups[k + 1].paths.isEmpty() ? nullptr : groups[k + 1].paths.first();
                    // Checked before the distance: however near the next group is, a straight move
                    // that leaves the region would cut outside it.
                    if (!HasPrims(next) || LinkLeavesRegion(here, FirstPoint(*next), region->shapes)) {
                        out.Rapid(info->retractZ);
                    } else {
                        // The flag carries into the next turn of the loop, where it replaces the
                        // new path and the approach from above with a surface link.
                        linked = R3 >= (FirstPoint(*next) - here).Length();
                        if (!linked) out.Rapid(info->retractZ);
                    }
                }
                currentPoint = Point2(writer.vert.x, writer.vert.y);
            }
        } else {
            ScanlineHatch hatch;
            for (Shape* sh : std::as_const(region->shapes))
                if (sh && sh->GetPath()) hatch.sources.append(sh);
            hatch.HatchConnected(op->stepOver, op->rasterAngle);
            QList<PathShape*> paths = hatch.output;
            // The paths belong to this branch from here on and are deleted at its end, also after
            // a cancel.
            hatch.output.clear();
            // Paths without geometry are deleted and removed now, because the loops below call
            // FirstPoint on each one unchecked.
            paths.removeIf([](PathShape* p) {
                if (HasPrims(p)) return false;
                delete p;
                return true;
            });
            OrderPathsFrom(paths, currentPoint);
            const int span = paths.isEmpty() ? 0 : slice / int(paths.size());
            std::vector<std::vector<float>> heights(size_t(paths.size()));
            std::vector<float> startHeight(size_t(paths.size()), 0.0f);
            // Heights are stored by index, so the order of paths must not change between here and
            // the emission.
            for (qsizetype i = 0; i < paths.size(); ++i) {
                if (CancelRequested()) break;
                sample(*paths[i], regionBase + int(i) * span, span, heights[size_t(i)]);
                const Point2 p = FirstPoint(*paths[i]);
                startHeight[size_t(i)] = sampler.HeightAt(p.x, p.y);
            }
            if (!cancelled) {
                for (qsizetype i = 0; i < paths.size(); ++i) {
                    writer.BeginPath();
                    const Point2 start = FirstPoint(*paths[i]);
                    writer.vert.x = start.x;
                    writer.vert.y = start.y;
                    writer.vert.spindle = op->spindleSpeed;
                    out.Rapid(P);
                    out.Point(start.x, start.y, Z0 + startHeight[size_t(i)], op->plungeRate);
                    QElapsedTimer t;
                    t.start();
                    out.Emit(*paths[i], Z0, F, heights[size_t(i)]);
                    if (ShapeContext::DebugLogEnabled())
                        qDebug() << "ZProf:" << t.nsecsElapsed() / 1000 << "uSec";
                    // Rows are not linked: the tool lifts after each one, to safeZ after the last
                    // row of the last region and to retractZ otherwise. The same height serves the
                    // approach to the next row.
                    P = lastRegion && i == paths.size() - 1 ? info->safeZ : info->retractZ;
                    out.Rapid(P);
                    // The next region's rows are ordered from this point.
                    currentPoint = Point2(writer.vert.x, writer.vert.y);
                }
            }
            qDeleteAll(paths);
        }
    }
    // Reached after a cancel in the region loop too, so what was written up to then is still
    // closed.
    writer.EndPath();
    grid.Free();
}
