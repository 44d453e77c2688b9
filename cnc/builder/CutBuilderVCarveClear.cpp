/*
 * Clears the middle of a V-carve or inlay with a mill, while the wall is shaped by the V-bit of
 * the linked partner. The partner's type picks one of two routes: a carve or pocket goes inwards
 * from the outline through BuildDepthPassOffsets, and a plug is offset level by level with
 * PathShapeListBooleans and filled by BuildMedialPocketOffsets. Both gather a DepthPassList first
 * and hand it to EmitDepthPasses, so a cancel while gathering emits nothing. The mill's pass depth
 * is capped by the partner's cone and restored at the end.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/Cut_VCarveInlayPocket.h"
#include "cnc/ToolMap.h"
#include "cnc/builder/ClearanceGuard.h"
#include "cnc/builder/StepTimer.h"
#include "cnc/builder/VCarvePasses.h"
#include "geometry/MedialOffsetter.h"
#include "geometry/PathShapeListBooleans.h"
#include "shapes/PathShape.h"
#include "shapes/PathShapeList.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int DepthByDepth = 1;
// Just below the fitting depth, so that the level there still has its wall.
constexpr float BelowFit = 0.001953125f;

} // namespace

// Does nothing without a partner in backLink, since the wall profile comes from the partner's
// tool.
void CutBuilder::GenerateVCarveClearOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_VCarveClear*>(info->operation);
    if (!op || !op->backLink) return;
    CutSetting* partner = op->backLink;
    switch (partner->GetType()) {
    case OpType_VCarve: {
        auto* vcarve = static_cast<Cut_VCarve*>(partner);
        GenerateVCarveClearing(info, *op, *vcarve, vcarve->maxDepth, vcarve->useMaxDepth);
        break;
    }
    case OpType_VCarveInlayPocket: {
        auto* pocket = static_cast<Cut_VCarveInlayPocket*>(partner);
        // A pocket has a floor at inlayDepth, so its limit is in force regardless of useMaxDepth.
        GenerateVCarveClearing(info, *op, *pocket, pocket->inlayDepth, true);
        break;
    }
    case OpType_VCarveInlayPlug:
        GeneratePlugClearing(info, *op, *static_cast<Cut_VCarveInlayPlug*>(partner));
        break;
    default:
        break;
    }
}

// The profile belongs to the partner's V-bit, but pass depth, step-over and cutter radius belong
// to the mill. The mill's offset is the width of the V at the depth plus the mill's own reach:
// with a V radius of 2 and a mill of diameter 6 its centre stays 5 plus the guard inside the
// outline.
void CutBuilder::GenerateVCarveClearing(const std::shared_ptr<OP_INFO>& info, Cut_VCarveClear& clearCut,
    Cut_VCarve& partner, float limitDepth, bool useLimit)
{
    const float keptPassDepth = clearCut.passDepth;
    const int V0 = progressBase;
    VToolGeometry geometry;
    ShapePathTree islands;
    if (!PrepareVTool(*info, partner.ToolDef, geometry, &islands)) return;
    const int total = std::max(1, PrimCount(info->workingShapes));

    partner.ToolDef.profileStale = true;
    const float coneHeight = partner.ToolDef.toolMap()->HeightAt(1.0f) * partner.ToolDef.length;
    // Leaves before the pass depth is touched, so there is nothing to restore. A limit radius for
    // depth zero would describe no room to clear.
    if (useLimit && limitDepth <= 0.0f) {
        AddOperationWarning(clearCut.messages,
            tr("The V-Carving operation '%1' (#%2) is set to limit the maximum depth, but has a zero Max "
               "Depth")
                .arg(clearCut.name)
                .arg(clearCut.buildIndex + 1));
        return;
    }
    if (clearCut.passDepth > coneHeight) clearCut.passDepth = coneHeight;
    const float c = clearCut.ToolDef.diameter;
    // The mill keeps the guard beyond its radius from the V-bit's wall, as a
    // pocket's does from its walls: the outlines come in with points within a
    // micrometre of a line merged, and the wall stands that much nearer.
    const float reach = c * 0.5f + ClearanceGuard;
    // Must contain the same reach that is passed as extra below; BuildDepthPassOffsets recognises
    // the last pass by comparing the two sums.
    const float maxRadius = useLimit ? partner.ToolDef.RadiusAtHeightUnbounded(limitDepth) + reach : 0.0f;

    DepthPassList passes;
    int done = 0;
    for (Region* island : std::as_const(islands.regions)) {
        if (CancelRequested()) break;
        MedialOffsetter medial;
        // The value Build returns is this island's weight in the progress bar.
        const int o = medial.Build(island->shapes);
        if (CancelRequested()) break;
        const int base = V0 + int(double(done) / total * ProgressPerOperation);
        const int span = int(double(o) / total * ProgressPerOperation);
        done += o;
        if (progress) progress->SetValue(base + span * 3 / 4);
        bool made = false;
        BuildDepthPassOffsets(*info, partner, medial, maxRadius, reach, clearCut.passDepth,
            useLimit ? limitDepth : 0.0f, false, made, base, span, passes);
        if (progress) progress->SetValue(base + span);
    }
    if (!CancelRequested()) EmitDepthPasses(*info, passes, clearCut.depthOrder == DepthByDepth);
    passes.Clear();
    clearCut.passDepth = keptPassDepth;
}

// A plug stands proud, so its wall widens with depth as seen from the cleared side. If the radius
// equals the depth, inlayDepth is 5 and both gaps are 1, then Zfit is 4 and Ztotal 5. With passes
// of 2 the levels are 2, 4 and 5, and the outlines are offset by about +2, 0 and -1 before the
// mill's radius is taken off.
void CutBuilder::GeneratePlugClearing(
    const std::shared_ptr<OP_INFO>& info, Cut_VCarveClear& clearCut, Cut_VCarveInlayPlug& plug)
{
    const int V0 = progressBase;
    const float Zfit = plug.inlayDepth - plug.glueGap;
    const float Ztotal = Zfit + plug.surfaceGap;
    const float Sp = plug.startDepth;
    cncToolDef& bit = plug.ToolDef;
    const float l = bit.RadiusAtHeightUnbounded(Zfit + BelowFit);
    const float keptPassDepth = clearCut.passDepth;

    VToolGeometry geometry;
    if (!PrepareVTool(*info, bit, geometry, nullptr)) return;
    bit.profileStale = true;
    const float coneHeight = bit.toolMap()->HeightAt(1.0f) * bit.length;
    if (clearCut.passDepth > coneHeight) clearCut.passDepth = coneHeight;
    const float u = clearCut.passDepth;
    // Number of levels, used to scale progress: a total of 5 in passes of 2 gives 3. It stays at
    // least 1 because it is a divisor.
    const int D = u > 0.0f && Ztotal > 0.0f ? std::max(1, int(std::ceil(Ztotal / u))) : 1;

    StepTimer timer(false);
    const auto report = [&](double step) {
        if (!progress) return false;
        progress->SetValue(V0 + int(std::clamp(step / D, 0.0, 1.0) * ProgressPerOperation));
        return CancelRequested();
    };

    DepthPassList passes;
    const float top = info->stockTopZ;
    float Pprev = -1.0f;
    float H = 0.0f;
    bool cancelledHere = false;
    for (int F = 1;; ++F) {
        if (report(F - 1)) {
            cancelledHere = true;
            break;
        }
        float O = float(F) * u;
        const bool lastLevel = O >= Ztotal;
        if (lastLevel) O = Ztotal;
        const float P = bit.RadiusAtHeightUnbounded(O);
        // A level that widens the cutter no further ends the loop. With a pass depth of zero this
        // stops it at the second round.
        if (Pprev >= P) break;

        // The list borrows the working shapes, hence false for ownership.
        PathShapeList work(info->workingShapes, false);
        PathShapeList grown;
        PathShapeList region;
        // Each of the two offsets may round a corner inwards to the
        // offsetter's grid by nearly the guard: the mill keeps one guard for
        // each.
        const bool clipped = PathShapeListBooleans::Offset(work, l - P, grown)
            && PathShapeListBooleans::Offset(
                grown, -(clearCut.ToolDef.diameter * 0.5f + 2.0f * ClearanceGuard), region);
        timer.lap(QStringLiteral("%1-Offset").arg(F));
        if (report(F - 1 + 0.3)) {
            cancelledHere = true;
            break;
        }
        if (clipped && !region.Paths.isEmpty()) {
            clearCut.finalDepth = O + Sp;
            DepthPass pass;
            const QList<PathShape*> rings = region.Take();
            // BuildMedialPocketOffsets makes rings of its own, including one on the boundary, so
            // these outlines are in no group and the pass has to own them.
            pass.regionRings = rings;
            pass.ownedRings = rings;
            pass.finalDepth = clearCut.finalDepth;
            pass.params.rapidDownZ = top + info->liftHeight;
            pass.params.levelZ = top - Sp - O;
            // Ramps start at H, the depth of the last level that had room. A level without room
            // leaves H alone, so the next ramp begins higher instead of in uncut stock.
            pass.params.rampStartZ = top - Sp - H;
            pass.params.liftBaseZ = pass.params.rampStartZ;
            pass.params.stayDownDistance = 25.0;
            std::vector<std::vector<PassGroup>> lists;
            BuildMedialPocketOffsets(*info, rings, rings, clearCut.stepOver, true,
                V0 + int(std::clamp((F - 1 + 0.3) / D, 0.0, 1.0) * ProgressPerOperation), int(1400 / D),
                lists);
            for (std::vector<PassGroup>& list : lists)
                for (PassGroup& g : list)
                    pass.passGroups.push_back(std::move(g));
            if (!pass.passGroups.empty())
                passes.passes.push_back(std::move(pass));
            else
                qDeleteAll(rings);
            timer.lap(QStringLiteral("%1-OutputPaths").arg(F));
            H = O;
        }
        if (CancelRequested()) {
            cancelledHere = true;
            break;
        }
        if (lastLevel) break;
        Pprev = P;
    }
    // A cancel discards the levels gathered so far rather than cutting a part of them.
    if (!cancelledHere) EmitDepthPasses(*info, passes, clearCut.depthOrder == DepthByDepth);
    passes.Clear();
    clearCut.passDepth = keptPassDepth;
}
