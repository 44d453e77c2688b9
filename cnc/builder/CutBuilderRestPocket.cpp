/*
 * Cuts what a larger tool had to leave behind in a pocket. The first method shrinks the pocket by
 * the larger tool's radius and grows it back to find that tool's reach, subtracts the reach from
 * the pocket, and puts the slightly grown remainder in place of info's working shapes for
 * GeneratePocketOp to fill. With a raster fill, the second method can add a pass along the walls,
 * before or after the fill. The depths and clear diameter are written into the operation first,
 * because the later steps read them from there.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/Cut_RestPocket.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/ClearanceGuard.h"
#include "cnc/builder/ClearedArea.h"
#include "geometry/PathShapeListBooleans.h"
#include "shapes/PathShape.h"
#include "shapes/PathShapeList.h"

#include <cmath>

namespace {

constexpr int EntryPlunge = 0;
constexpr int EntryZigZag = 1;
constexpr int MethodRaster = 1;
constexpr int OutlineNone = 0;
constexpr int OutlineBefore = 1;
constexpr int OutlineAfter = 2;

QList<Shape*> Taken(PathShapeList& list)
{
    // Take hands the paths over, so the caller of this helper must delete them or pass them on.
    const QList<PathShape*> paths = list.Take();
    return QList<Shape*>(paths.begin(), paths.end());
}

} // namespace

void CutBuilder::GenerateRestPocketOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_RestPocket*>(info->operation);
    if (!op) return;

    // An operation linked in front has to be a pocket or another rest pocket, otherwise nothing is
    // made. Its tool diameter then replaces the stored clearDiameter.
    const CutSetting* front = op->frontLink;
    if (front) {
        const int frontType = front->GetType();
        if (frontType != OpType_Pocket && frontType != OpType_RestPocket) return;
        op->clearDiameter = front->ToolDef.diameter;
    }
    if (const auto* primary = dynamic_cast<const Cut_Cnc*>(op->LinkPrimary())) {
        op->startDepth = primary->startDepth;
        op->finalDepth = primary->finalDepth;
    }
    const float D = op->clearDiameter;
    const float d = op->ToolDef.diameter;
    // The radius is asked for at the final depth instead of being taken as d / 2, since a tool's
    // radius may change with height.
    const float r = op->ToolDef.RadiusAtHeight(op->finalDepth);

    DropOpenPaths(*info, tr("contains one or more open shapes"));
    ClearedArea cleared;
    // Clones are needed because the working shapes are deleted below, while GeneratePocketOp may
    // still be handed this data afterwards.
    for (Shape* s : std::as_const(info->workingShapes))
        if (s) cleared.pocketShapes.append(s->Clone(nullptr));

    // The larger tool's reach, and what it left within the pocket; the
    // margins keep the clipper from seeing walls as touching.
    const PathShapeList S(info->workingShapes, false);
    PathShapeList B, A, rest, grown, regions, outline;
    PathShapeListBooleans::Offset(S, -(D / 2.0f) - op->stockToLeave - 0.001953125f, B);
    // With D = 0.5 and no stock to leave, B is S moved in by 0.251953125 and A is B moved out by
    // 0.25390625. A thus passes straight walls by 0.001953125, and only corners and necks too
    // tight for the larger tool remain in rest. Stock to leave is not added back here, so it stays
    // as a band along the walls.
    PathShapeListBooleans::Offset(B, D / 2.0f + 0.00390625f, A);
    PathShapeListBooleans::Subtract(S, A, rest);
    // Slivers go, whichever way they turn. A hole of the rest is cleared air
    // (a band of stock left along the walls encloses all of it) and stays:
    // dropped, the rest pocket would clear the whole pocket again.
    rest.Paths.removeIf([](PathShape* p) {
        // The area is signed by direction, so without fabs every contour turning the negative way
        // would count as a sliver.
        if (std::fabs(p->SignedArea(nullptr)) > 0.01f) return false;
        delete p;
        return true;
    });
    if (front) {
        PathShapeList clearedArea, pocketArea;
        PathShapeListBooleans::Offset(A, -(r + 0.05f), clearedArea);
        PathShapeListBooleans::Offset(S, -r, pocketArea);
        cleared.clearedArea = Taken(clearedArea);
        cleared.pocketArea = Taken(pocketArea);
    }
    // Growing by a full tool diameter and clipping to S lets the smaller tool overlap the cleared
    // area without passing the pocket's walls.
    PathShapeListBooleans::Offset(rest, d, grown);
    PathShapeListBooleans::Intersect(S, grown, regions);
    const bool raster = op->pocketMethod == MethodRaster;
    if (!regions.Paths.isEmpty() && op->outlinePass != OutlineNone && raster)
        PathShapeListBooleans::Offset(S, -(r + ClearanceGuard), outline);

    // The old shapes go only now, after the last step that reads S. From here info owns the
    // regions.
    qDeleteAll(info->workingShapes);
    info->workingShapes = Taken(regions);
    QList<PathShape*> outlinePaths = outline.Take();

    if (!info->workingShapes.isEmpty()) {
        // The separate wall pass belongs to plain raster filling. A trochoidal fill gets none,
        // even if an outline was computed above.
        const bool separateOutline = raster && !op->useTrochoidal;
        if (separateOutline && op->outlinePass == OutlineBefore)
            GenerateRestOutlinePass(*info, true, false, outlinePaths);
        GeneratePocketOp(info, true, op->useClearedPocket ? &cleared : nullptr);
        if (separateOutline && op->outlinePass == OutlineAfter)
            GenerateRestOutlinePass(*info, false, true, outlinePaths);
    }
    // GenerateRestOutlinePass only borrows these paths, so they are freed here whether or not a
    // pass was cut.
    qDeleteAll(outlinePaths);
}

// Cuts each outline at all depths before moving to the next. With fromSafe set, the approach
// starts at safeZ, as no cut precedes it; with last set, the final lift goes to safeZ, as none
// follows.
void CutBuilder::GenerateRestOutlinePass(OP_INFO& info, bool fromSafe, bool last, QList<PathShape*>& outline)
{
    const auto* op = dynamic_cast<const Cut_Cnc*>(info.operation);
    if (!op || outline.isEmpty()) return;
    OrderOutlinePaths(info, outline);
    const int passes = StepCount(op->finalDepth - op->startDepth, op->passDepth);
    const float g = fromSafe ? info.safeZ : info.retractZ;
    const float top = info.stockTopZ;
    const float clearance = info.liftHeight;
    ToolpathWriter w(&info);

    QList<PathShape*> cut;
    // Empty paths are dropped first, because first() and last() below need at least one prim, and
    // the test for the last path needs the final count.
    for (PathShape* p : std::as_const(outline))
        if (p && !p->prims().isEmpty() && !p->verts().isEmpty()) cut.append(p);
    for (qsizetype n = 0; n < cut.size(); ++n) {
        PathShape* p = cut[n];
        const QList<Prim>& prims = p->prims();
        const QList<Vert>& V = p->verts();
        const Point2 start = V[prims.first().p0].pos;
        const Point2 end = V[prims.last().p1].pos;
        w.BeginPath();
        w.vert.x = start.x;
        w.vert.y = start.y;
        w.vert.spindle = op->spindleSpeed;
        w.vert.feed = 0.0f;
        w.vert.z = g;
        w.AddPoint();
        w.vert.z = top - op->startDepth + clearance;
        w.AddPoint();
        w.vert.z = top - op->startDepth;
        w.vert.feed = op->plungeRate;
        w.AddPoint();
        float v = w.vert.z;
        for (int i = 1; i <= passes; ++i) {
            // The max keeps the last pass from going below the final depth. With top 0, start 0,
            // passDepth 0.25 and finalDepth 0.6, pass 3 would reach -0.75 and is held at -0.6.
            const float F = std::max(top - op->finalDepth, top - op->startDepth - float(i) * op->passDepth);
            w.vert.x = start.x;
            w.vert.y = start.y;
            if (op->cutEntryType == EntryPlunge) {
                if (w.vert.z != F) {
                    if (w.vert.z > v + clearance) {
                        w.vert.z = v + clearance;
                        w.vert.feed = 0.0f;
                        w.AddPoint();
                    }
                    w.vert.z = v;
                    w.vert.feed = op->plungeRate;
                    w.AddUnlessPresent();
                }
                w.vert.z = F;
                w.vert.feed = op->plungeRate;
                w.AddUnlessPresent();
            } else if (op->cutEntryType == EntryZigZag) {
                float current = w.vert.z;
                RampAlongPath(p, info, *op, i, w, current, F, 0.0f);
            }
            w.vert.feed = op->feedRate;
            w.vert.spindle = op->spindleSpeed;
            w.vert.z = F;
            for (const Prim& prim : prims) {
                w.vert.x = V[prim.p1].pos.x;
                w.vert.y = V[prim.p1].pos.y;
                w.AddPoint();
            }
            // A closed path ends where it began and goes deeper from there. An open one must lift
            // and travel back to its start, except after the last pass, when the lift below the
            // loop takes over.
            if (!(end == start) && i != passes) {
                w.vert.feed = 0.0f;
                w.vert.z = info.retractZ;
                w.AddPoint();
                w.vert.x = start.x;
                w.vert.y = start.y;
                w.AddPoint();
            }
            v = w.vert.z;
        }
        w.vert.feed = 0.0f;
        w.vert.z = last && n == cut.size() - 1 ? info.safeZ : info.retractZ;
        w.AddPoint();
        // Leaves the tool's position for whatever orders its paths from currentPoint next.
        currentPoint = Point2(w.vert.x, w.vert.y);
    }
    w.EndPath();
}
