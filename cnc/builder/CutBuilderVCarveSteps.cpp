/*
 * Holds the steps that the V-carve operations share: preparing shapes and tool geometry, walking
 * the medial axis as the final carve, and finishing a flat floor where a mill could not reach.
 * PrepareVTool must run first, as the walk reads its depths from the geometry filled there. The
 * walk turns the radius at each axis point into a depth for the cutter's kind. The flat floor goes
 * from ClearFlatRest through EmitFlatRestPasses to BuildMedialPocketOffsets, which also fills the
 * levels of an inlay plug.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/ToolKind.h"
#include "cnc/ToolMap.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/BuilderProgress.h"
#include "cnc/builder/OrderRunsByNearest.h"
#include "cnc/builder/VCarvePasses.h"
#include "geometry/MedialOffsetter.h"
#include "geometry/PathShapeListBooleans.h"
#include "geometry/PathTree.h"
#include "shapes/PathShape.h"
#include "shapes/PathShapeList.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Passes further than this apart (squared) are joined by a lift.
constexpr float LiftGapSq = 0.01f;
constexpr float Pi = 3.1415927f;

QList<Shape*> AsShapes(const QList<PathShape*>& paths)
{
    return QList<Shape*>(paths.begin(), paths.end());
}

// Pieces of an area below the threshold go, whichever way round they run.
void RemoveSmallPieces(PathShapeList& list, float threshold)
{
    // Runs backwards so that removing an entry does not shift those still to be checked.
    for (qsizetype i = list.Paths.size() - 1; i >= 0; --i) {
        PathShape* p = list.Paths[i];
        if (std::fabs(p->SignedArea(nullptr)) >= threshold) continue;
        if (list.OwnsPaths) delete p;
        list.Paths.removeAt(i);
    }
}

} // namespace

// Filters info.workingShapes in place and fills the geometry. False means there is nothing to
// carve with, and callers leave before changing the operation. The geometry keeps a pointer to the
// tool, so the tool must outlive it.
bool CutBuilder::PrepareVTool(
    OP_INFO& info, cncToolDef& tool, VToolGeometry& geometry, ShapePathTree* islands)
{
    DropOpenPaths(info, tr("contains one or more open shapes that will be skipped"));
    // Only outlines are carved; anything else in the list has no inside.
    for (qsizetype i = info.workingShapes.size() - 1; i >= 0; --i) {
        // The list owns its shapes, so a removed one is deleted here. Null entries are removed
        // too, and deleting null does nothing.
        Shape* s = info.workingShapes[i];
        if (s && s->GetType() == ShapeType::Path) continue;
        info.workingShapes.removeAt(i);
        delete s;
    }
    // A zero angle would make tanHalf zero and cotHalf infinite.
    if (tool.includedAngle == 0.0f) return false;
    if (islands) {
        islands->build(info.workingShapes, nullptr);
        // Ordering starts from a copy, so planning does not move the builder's current point.
        Point2 from = currentPoint;
        OrderRunsByNearest(*islands, from);
    }

    // cotHalf turns a radius into a depth: for 60 degrees tanHalf is 0.577 and cotHalf 1.732, so a
    // radius of 2 is carved 3.46 deep.
    geometry.tanHalf = std::tan(double(tool.includedAngle * 0.5f) * double(3.14159265358979f / 180.0f));
    geometry.cotHalf = 1.0 / geometry.tanHalf;
    geometry.radius = tool.diameter * 0.5f;
    if (tool.type == ToolKind_TaperedEndMill)
        geometry.tipRadius = tool.tipDiameter * 0.5f;
    else if (tool.type == ToolKind_TaperedBallMill)
        geometry.tipRadius = tool.radius;
    geometry.length = tool.length;
    if (tool.type == ToolKind_TaperedEndMill)
        geometry.tipDepthOffset = double(float(double(geometry.tipRadius) * geometry.cotHalf));
    else if (tool.type == ToolKind_TaperedBallMill)
        geometry.tipDepthOffset
            = double(float(double(geometry.tipRadius) * geometry.cotHalf - geometry.tipRadius));
    geometry.kind = tool.type;
    geometry.tool = &tool;
    return true;
}

// Writes all chains of one axis as a single path. A chain is a run of points with the distance to
// the outline in values, and the cutter goes as deep as it takes to touch the outline at that
// distance. Between chains the tool lifts to retractZ. limitRadius caps the distance, which keeps
// the floor flat at the depth limit, and deepest is raised but never lowered.
void CutBuilder::EmitVCarveSteps(OP_INFO& info, MedialWalker& walker, double tolerance, float limitRadius,
    float& deepest, bool first, bool last, const VToolGeometry& g)
{
    const auto* op = dynamic_cast<const Cut_Cnc*>(info.operation);
    if (!op || !g.tool) return;
    ToolMap* map = g.tool->toolMap();

    QList<MedialWalker::ISLAND> chains;
    bool pulled = false;
    walker.BuildVCarve(double(limitRadius), tolerance, chains, pulled);
    if (limitRadius > 0.0f) {
        int capped = 0;
        float largest = 0.0f;
        for (MedialWalker::ISLAND& chain : chains) {
            // The cap is applied again to what BuildVCarve returns, since one larger radius would
            // cut below the limit.
            for (float& r : chain.values) {
                if (!(r > limitRadius)) continue;
                largest = std::max(largest, r);
                r = limitRadius;
                ++capped;
            }
        }
        if (capped > 0)
            qWarning() << "VCarve: BuildVCarve returned" << capped
                       << "points past the depth limit (max radius" << largest << "vs limit" << limitRadius
                       << ") - capped";
    }
    DPoint2 position(currentPoint);
    // Chains are sorted from the current point, and the position that results is stored for
    // whatever is ordered next.
    orderIslands(walker, position, chains);
    currentPoint = position.ToPoint2();

    ToolpathWriter w(&info);
    w.BeginPath();
    // Remembers the path just begun, so that a cancel can remove it instead of leaving half a
    // carve.
    const qsizetype pathIndex = info.toolpaths.size() - 1;
    const float surface = info.stockTopZ - op->startDepth;
    // Reads the depth from the tool's profile, needed where the wall is not a straight cone.
    const auto depthOf = [&](double x) {
        return map && g.radius > 0.0f ? map->HeightAt(float(x / g.radius)) * float(g.length) : 0.0f;
    };
    // Points made by interpolation pass false: their radii lie between those of the ends, so they
    // need not be measured for deepest.
    const auto at = [&](const DPoint2& p, float depth, bool tracked) {
        w.vert.x = float(p.x);
        w.vert.y = float(p.y);
        w.vert.z = surface - depth;
        w.AddPoint();
        if (tracked) deepest = std::max(deepest, depth);
    };
    // Eight pieces per unit of length, from 1 to 16: a length of 1.5 gives 12, a length of 3 gives
    // 16. The curve of a ball tip would otherwise be cut as one straight line.
    const auto pieces = [](const DPoint2& v) {
        const double sq = v.LengthSquared();
        const double length = sq < 1e-11 ? 0.0 : std::sqrt(sq);
        return std::clamp(int(8.0 * length), 1, 16);
    };

    for (qsizetype c = 0; c < chains.size(); ++c) {
        if (c % 32 == 0 && CancelRequested()) {
            w.EndPath();
            if (pathIndex >= 0 && pathIndex < info.toolpaths.size()) info.toolpaths.removeAt(pathIndex);
            return;
        }
        const MedialWalker::ISLAND& chain = chains[c];
        if (chain.points.isEmpty()) continue;
        // Points and values are read in step, so the shorter list sets the count.
        const qsizetype n = std::min(chain.points.size(), chain.values.size());
        w.vert.x = float(chain.points.first().x);
        w.vert.y = float(chain.points.first().y);
        w.vert.z = first ? info.safeZ : info.retractZ;
        // Lifts and travel moves carry a feed of zero; the feed rate is set again before cutting.
        w.vert.feed = 0.0f;
        w.vert.spindle = op->spindleSpeed;
        w.AddPoint();
        first = false;
        w.vert.feed = op->feedRate;

        const float tip = g.tipRadius;
        // Radius and position of the previous point, from which the crossings below are
        // interpolated. At the first point q equals the point itself, so a crossing falls on it.
        float p = 0.0f;
        DPoint2 q = chain.points.first();
        for (qsizetype i = 0; i < n; ++i) {
            const DPoint2 point = chain.points[i];
            const float r = chain.values[i];
            switch (g.kind) {
            case ToolKind_VBit:
                at(point, float(double(r) * g.cotHalf), true);
                break;
            case ToolKind_TaperedEndMill: {
                const float rimDepth = float(double(r) * g.cotHalf - g.tipDepthOffset);
                // Leaves the switch, not the loop: nothing is cut, but the point still becomes the
                // previous one.
                if (tip > 0.0f && r < tip) break; // the flat tip is wider than the region here
                if (p >= tip) {
                    at(point, rimDepth, true);
                    break;
                }
                // Finds where the radius grows to the size of the tip. From 0.2 to 0.6 with a tip
                // of 0.3, t is 0.25, so cutting begins a quarter of the way along.
                const double t = r - p != 0.0f ? double(tip - p) / double(r - p) : 0.0;
                const DPoint2 cross(q.x + (point.x - q.x) * t, q.y + (point.y - q.y) * t);
                // Measured from the last written position, which stays behind while points are
                // skipped. More than 0.1 away, the tool has to travel above the stock instead of
                // through it.
                const float dx = float(cross.x) - w.vert.x, dy = float(cross.y) - w.vert.y;
                if (dx * dx + dy * dy > LiftGapSq) {
                    // The retract height is kept above the carving surface, as above the top.
                    const float lifted = surface + (info.retractZ - info.stockTopZ);
                    w.vert.feed = 0.0f;
                    // After a chain's opening move the tool may be this high already, and then it
                    // just travels.
                    if (lifted > w.vert.z) {
                        w.vert.z = lifted;
                        w.AddPoint();
                    }
                    w.vert.x = float(cross.x);
                    w.vert.y = float(cross.y);
                    w.AddPoint();
                    w.vert.feed = op->feedRate;
                }
                // The flat tip fits exactly here, so it touches the surface at depth zero and goes
                // down from there to the point.
                at(cross, 0.0f, false);
                at(point, rimDepth, true);
                break;
            }
            case ToolKind_TaperedBallMill: {
                // Both ends are on the straight cone, where a single line follows the wall
                // exactly.
                if (p >= tip && r >= tip) {
                    at(point, depthOf(r), true);
                    break;
                }
                // Equal radii give t = 0 instead of a division by zero. Both ends are then on the
                // same side of the tip, and the crossing is not used.
                const double t = r - p != 0.0f ? double(tip - p) / double(r - p) : 0.0;
                const DPoint2 cross(q.x + (point.x - q.x) * t, q.y + (point.y - q.y) * t);
                if (p < tip && r < tip) {
                    const DPoint2 v(point.x - q.x, point.y - q.y);
                    const int k = pieces(v);
                    // Stops short of the end, because the point itself is written after the three
                    // cases.
                    for (int j = 0; j < k; ++j) {
                        const double u = double(j) / k;
                        at(DPoint2(q.x + v.x * u, q.y + v.y * u), depthOf(p + (r - p) * u), false);
                    }
                } else if (p < tip) {
                    const DPoint2 v(cross.x - q.x, cross.y - q.y);
                    const int k = pieces(v);
                    // Includes the end, unlike the other two loops: the crossing is where the ball
                    // meets the cone, and the rest of the way to the point is one straight line.
                    for (int j = 0; j <= k; ++j) {
                        const double u = double(j) / k;
                        at(DPoint2(q.x + v.x * u, q.y + v.y * u), depthOf(p + (tip - p) * u), false);
                    }
                } else {
                    // Opposite direction: straight down the cone to the crossing, then along the
                    // ball in pieces.
                    at(cross, depthOf(tip), true);
                    const DPoint2 v(point.x - cross.x, point.y - cross.y);
                    const int k = pieces(v);
                    for (int j = 0; j < k; ++j) {
                        const double u = double(j) / k;
                        at(DPoint2(cross.x + v.x * u, cross.y + v.y * u), depthOf(tip + (r - tip) * u),
                            false);
                    }
                }
                at(point, depthOf(r), true);
                break;
            }
            default:
                break; // no cutting points for other kinds
            }
            p = r;
            q = point;
        }
        w.vert.z = info.retractZ;
        w.vert.feed = 0.0f;
        w.AddPoint();
    }
    w.vert.z = last ? info.safeZ : info.retractZ;
    w.vert.feed = 0.0f;
    w.AddPoint();
    w.EndPath();
}

// Finds what the mill left of the flat floor and gives it to the V-bit. The medial rings are
// copied out of the list before each Clear and deleted by hand here. Without a limit radius there
// is no flat floor.
void CutBuilder::ClearFlatRest(OP_INFO& info, Cut_VCarve& cut, const Cut_VCarveClear& clearCut,
    MedialOffsetter& medial, float limitRadius, float limitDepth, int progressBase, int progressSpan)
{
    if (limitRadius == 0.0f) return;
    medial.Clear();
    medial.AddOffsetPass(double(limitRadius), 0.0, 0.0);
    const QList<PathShape*> boundary = medial.shapes;
    medial.Clear();
    if (boundary.isEmpty()) return;

    const float c = clearCut.ToolDef.diameter * 0.5f;
    // Nearest line the mill's centre can follow. It is empty where the mill does not fit at all,
    // and the V-bit then takes the whole floor.
    medial.AddOffsetPass(double(c + limitRadius + 0.001953125f), 0.0, 0.0);
    const QList<PathShape*> reach = medial.shapes;
    medial.Clear();

    PathShapeList rest;
    bool useRest = false;
    if (!reach.isEmpty()) {
        PathShapeList reachList(AsShapes(reach), false);
        PathShapeList boundaryList(AsShapes(boundary), false);
        PathShapeList grown;
        // A clip that fails leaves the whole flat bottom to the V-bit.
        if (PathShapeListBooleans::Offset(reachList, c + 0.00390625f, grown)
            && PathShapeListBooleans::Subtract(boundaryList, grown, rest)) {
            // The threshold follows the step-over: 0.5 drops pieces with an area below about 3.14.
            RemoveSmallPieces(rest, float(double(cut.finishStepOver * Pi) * 2.0));
            useRest = true;
        }
        qDeleteAll(reach);
    }
    // An empty rest with useRest set means the mill reached everything, and nothing is cut. That
    // differs from a failed clip, which falls back to the boundary.
    EmitFlatRestPasses(info, useRest ? rest.Paths : boundary, boundary, cut.finishStepOver, cut.startDepth,
        limitDepth, progressBase, progressSpan);
    qDeleteAll(boundary);
}

// Cuts the given area at one level, the depth limit, ramping from the start depth. The boundary
// serves as the region within which the passes are linked, since the pieces of the area are
// smaller than the open floor around them.
void CutBuilder::EmitFlatRestPasses(OP_INFO& info, const QList<PathShape*>& area,
    const QList<PathShape*>& boundary, float stepover, float startDepth, float limitDepth, int progressBase,
    int progressSpan)
{
    std::vector<std::vector<PassGroup>> lists;
    BuildMedialPocketOffsets(info, area, boundary, stepover, false, progressBase, progressSpan, lists);
    // A negative progressBase turns off both progress and this cancel check.
    if (progressBase >= 0 && CancelRequested()) return;

    Region bounds;
    bounds.shapes = AsShapes(boundary);
    for (qsizetype i = 0; i < boundary.size(); ++i) {
        if (i == 0)
            bounds.bounds = boundary[i]->GetBounds();
        else
            bounds.bounds.Unite(boundary[i]->GetBounds());
    }
    ToolpathWriter writer(&info);
    const float top = info.stockTopZ;
    for (std::vector<PassGroup>& groups : lists) {
        PassParams P = DepthPass().params;
        P.rapidDownZ = top + info.liftHeight;
        P.levelZ = top - startDepth - limitDepth;
        P.rampStartZ = top - startDepth;
        P.liftBaseZ = P.rampStartZ;
        // Neighbouring rings are one step-over apart, so one and a half lets the tool stay down
        // between them but not across wider gaps.
        P.stayDownDistance = double(stepover) * 1.5;
        EmitLevelPasses(info, writer, groups, &bounds, P);
    }
    writer.EndPath();
}

// Fills each region of the area with rings from its own medial axis and appends one list of groups
// per region, in the order of nearest travel. On a cancel the lists of finished regions remain in
// out, so callers check for it before using them.
void CutBuilder::BuildMedialPocketOffsets(OP_INFO& info, const QList<PathShape*>& area,
    const QList<PathShape*>& bounds, float stepover, bool includeBoundary, int progressBase, int progressSpan,
    std::vector<std::vector<PassGroup>>& out)
{
    // With a step-over of zero each ring would repeat the one before. Written as a negation, the
    // test also rejects NaN.
    if (!(stepover > 0.0f)) return;
    const auto* op = dynamic_cast<const Cut_Cnc*>(info.operation);
    if (!op) return;
    ShapePathTree tree;
    tree.build(AsShapes(area), nullptr);
    Point2 from = currentPoint;
    OrderRunsByNearest(tree, from);

    const bool withProgress = progressBase >= 0;
    const int total = std::max(1, PrimCount(AsShapes(area)));
    const bool endMill = op->ToolDef.type == ToolKind_EndMill;
    // For an end mill this is its real radius. Other cutters have no fixed width at the floor, so
    // twice the step-over stands in for it.
    const double radius = endMill ? double(op->ToolDef.diameter) * 0.5 : 2.0 * double(stepover);
    Region linkRegion;
    linkRegion.shapes = AsShapes(bounds);

    BuilderProgress reporter(*this);
    int done = 0;
    qsizetype ringVertices = 0;
    for (Region* region : std::as_const(tree.regions)) {
        if (withProgress && CancelRequested()) return;
        const int weight = std::max(1, PrimCount(region->shapes));
        const int base = progressBase + int(double(progressSpan) * done / total);
        const int span = int(double(progressSpan) * weight / total);
        done += weight;

        MedialOffsetter medial;
        if (withProgress && progress) {
            medial.progress.reporter = &reporter;
            medial.progress.base = base;
            medial.progress.span = span * 3 / 4;
        }
        medial.Build(region->shapes);
        if (withProgress && (medial.progress.cancelled || CancelRequested())) {
            qDeleteAll(medial.shapes);
            return;
        }
        // Starting at 0 puts a ring on the boundary itself, which suits an area already shrunk by
        // the mill's radius. Starting at 1 keeps the first ring one step-over inside.
        int k = includeBoundary ? 0 : 1;
        // Rings stop once they find no room; the count only guards a broken axis.
        // A fine stepover makes rings by the ten thousand: the cancel is
        // heard between them.
        bool stopped = false;
        qsizetype counted = 0;
        while (k < 100000) {
            const bool more = medial.AddOffsetPass(double(k) * stepover, double(stepover), radius);
            if (!RingsFit(info, medial.shapes, counted, ringVertices)) {
                stopped = true;
                break;
            }
            if (!more) break;
            ++k;
            if (k % RingsBetweenCancelChecks == 0 && CancelRequested()) {
                stopped = true;
                break;
            }
        }
        // Centre paths count their levels from the boundary, the nearest the centre may come.
        if (!stopped && endMill) medial.AddCenterPaths(0.0, double(stepover), radius);
        BuilderProgress cancelOnly(*this, true);
        if (!stopped) medial.BuildPathTree(&cancelOnly);
        if (stopped || CancelRequested()) {
            // No group has taken the rings yet, so they are deleted here before leaving.
            qDeleteAll(medial.shapes);
            return;
        }
        std::vector<PassGroup> groups;
        if (medial.pathTree) ChainRings(*medial.pathTree, groups, double(stepover), linkRegion, true);
        // Runs after the chaining, when it is known which rings the groups took over.
        DropUntaken(medial, groups, nullptr);
        out.push_back(std::move(groups));
        if (withProgress && progress) progress->SetValue(base + span);
    }
}
