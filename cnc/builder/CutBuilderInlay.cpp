#include "cnc/builder/CutBuilder.h"

#include "cnc/Cut_VCarveClear.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/Cut_VCarveInlayPocket.h"
#include "cnc/ToolMap.h"
#include "cnc/builder/BuilderProgress.h"
#include "cnc/builder/OrderRunsByNearest.h"
#include "cnc/builder/StepTimer.h"
#include "cnc/builder/VCarvePasses.h"
#include "geometry/MedialOffsetter.h"
#include "geometry/PathShapeListBooleans.h"
#include "geometry/PathTree.h"
#include "shapes/PathShape.h"
#include "shapes/PathShapeList.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

constexpr int DepthByDepth = 1;
constexpr float ShortPrimitive = 0.01f;
constexpr double StepTolerance = 0.05;
constexpr float Pi = 3.1415927f;

// The checks both inlay halves make before they cut: crossing shapes are an
// error, and only a clearing operation may stand in front. Gives the
// clearing operation (or null) through clearCut.
bool InlayMayCut(OP_INFO& info, Cut_VCarve& op, Cut_VCarveClear*& clearCut)
{
    const int n = CutBuilder::CountShapeIntersections(info.workingShapes);
    if (n > 0) {
        AddOperationError(op.messages,
            CutBuilder::tr("The V-Carved Inlay operation '%1' (#%2) contains %3 intersection(s) between "
                           "shapes\nYou will need to fix these to continue.")
                .arg(op.name)
                .arg(op.buildIndex + 1)
                .arg(n),
            true);
        return false;
    }
    CutSetting* front = op.frontLink;
    if (front && front->GetType() != OpType_VCarveClear) return false;
    clearCut = static_cast<Cut_VCarveClear*>(front);
    return true;
}

} // namespace

void CutBuilder::GenerateVCarveInlayPocketOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_VCarveInlayPocket*>(info->operation);
    if (!op) return;
    Cut_VCarveClear* clearCut = nullptr;
    if (!InlayMayCut(*info, *op, clearCut)) return;
    GenerateVCarvePaths(info, *op, clearCut, op->inlayDepth, true);
}

void CutBuilder::GenerateVCarveInlayPlugOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_VCarveInlayPlug*>(info->operation);
    if (!op) return;
    Cut_VCarveClear* clearCut = nullptr;
    if (!InlayMayCut(*info, *op, clearCut)) return;

    const float keptPassDepth = op->passDepth;
    const int V0 = progressBase;
    VToolGeometry geometry;
    if (!PrepareVTool(*info, op->ToolDef, geometry, nullptr)) return;
    StepTimer timer(false);
    cncToolDef& bit = op->ToolDef;
    bit.profileStale = true;
    const float coneHeight = bit.toolMap()->HeightAt(1.0f) * bit.length;
    if (op->passDepth > coneHeight) op->passDepth = coneHeight;
    const float X = op->passDepth;

    const float Zfit = op->inlayDepth - op->glueGap;
    const float Ztotal = Zfit + op->surfaceGap;
    const float a = bit.RadiusAtHeightUnbounded(Zfit);
    const int D = X > 0.0f && Ztotal > 0.0f ? std::max(1, int(std::ceil(Ztotal / X))) : 1;
    int F = 1;
    // Sets the dialog within the current level and tells whether to stop.
    const auto PlugPassProgress = [&](double fraction) {
        if (!progress) return false;
        progress->SetValue(V0 + int(std::clamp((F - 1 + fraction) / D, 0.0, 1.0) * ProgressPerOperation));
        return CancelRequested();
    };
    const float top = info->stockTopZ;

    DepthPassList levels;
    bool stopped = false;
    float H = 0.0f;
    float g0 = -1.0f;
    for (;; ++F) {
        if (PlugPassProgress(0.15)) {
            stopped = true;
            break;
        }
        float depth = float(F) * X;
        const bool lastLevel = depth >= Ztotal;
        if (lastLevel) depth = Ztotal;
        const float g = bit.RadiusAtHeightUnbounded(depth);
        if (g0 >= g) break;

        // The plug's wall at this depth: the islands of the design shrink by
        // a - g near the top and reach the design's outline at the fitting depth.
        PathShapeList work(info->workingShapes, false);
        PathShapeList outline;
        const bool clipped = PathShapeListBooleans::Offset(work, a - g, outline);
        timer.lap(QStringLiteral("%1-OutOffset").arg(F));
        if (PlugPassProgress(0.3)) {
            stopped = true;
            break;
        }
        if (clipped && !outline.Paths.isEmpty()) {
            const float R = lastLevel && op->useFinishStepover ? op->finishStepOver : op->stepOver;
            op->finalDepth = op->startDepth + depth;
            DepthPass pass;
            const QList<PathShape*> rings = outline.Take();
            pass.regionRings = rings;
            pass.ownedRings = rings;
            pass.finalDepth = op->finalDepth;
            pass.params.rapidDownZ = top + info->liftHeight;
            pass.params.levelZ = top - op->startDepth - depth;
            pass.params.rampStartZ = top - op->startDepth - H;
            pass.params.liftBaseZ = pass.params.rampStartZ;
            pass.params.stayDownDistance = double(R) * 1.5;
            const int base = V0 + int(std::clamp((F - 1 + 0.3) / D, 0.0, 1.0) * ProgressPerOperation);
            const int span = int(1400 / D);

            std::vector<std::vector<PassGroup>> lists;
            if (!clearCut) {
                pass.params.scallop = bit.ScallopHeight(op->stepOver);
                BuildMedialPocketOffsets(*info, rings, rings, R, true, base, span, lists);
            } else if (const float c = clearCut->ToolDef.diameter * 0.5f; a - g > c + R) {
                PathShapeList ringList(QList<Shape*>(rings.begin(), rings.end()), false);
                PathShapeList shrunk;
                PathShapeListBooleans::Offset(ringList, -c, shrunk);
                timer.lap(QStringLiteral("%1-InOffset").arg(F));
                PathShapeList rest;
                bool includeBoundary = true;
                bool useRest = false;
                if (!shrunk.Paths.isEmpty()) {
                    PathShapeList back;
                    if (PathShapeListBooleans::Offset(shrunk, c, back)
                        && PathShapeListBooleans::Subtract(ringList, back, rest)) {
                        const float threshold = float(double(op->stepOver * Pi) * 2.0);
                        for (qsizetype i = rest.Paths.size() - 1; i >= 0; --i) {
                            if (std::fabs(rest.Paths[i]->SignedArea(nullptr)) >= threshold) continue;
                            delete rest.Paths[i];
                            rest.Paths.removeAt(i);
                        }
                        useRest = true;
                        includeBoundary = false;
                    }
                    timer.lap(QStringLiteral("%1-Rest").arg(F));
                }
                const QList<PathShape*>& area = useRest ? rest.Paths : rings;
                if (!area.isEmpty()) {
                    BuildMedialPocketOffsets(*info, area, rings, R, includeBoundary, base, span, lists);
                    timer.lap(QStringLiteral("%1-RestOutput").arg(F));
                }
                if (useRest) {
                    // The V-bit also cuts the level's wall outline; the rings stay the pass's own.
                    PathTree tree;
                    tree.Build(QList<Shape*>(rings.begin(), rings.end()), false, nullptr, 0, 0);
                    Region bounds;
                    bounds.shapes = QList<Shape*>(rings.begin(), rings.end());
                    std::vector<PassGroup> outlineGroups;
                    ChainRings(tree, outlineGroups, 0.01, bounds, true);
                    for (PassGroup& group : outlineGroups)
                        group.owns = false;
                    lists.push_back(std::move(outlineGroups));
                    timer.lap(QStringLiteral("%1-RestOutline").arg(F));
                }
            }
            for (std::vector<PassGroup>& list : lists)
                for (PassGroup& group : list)
                    pass.passGroups.push_back(std::move(group));
            if (!pass.passGroups.empty())
                levels.passes.push_back(std::move(pass));
            else
                qDeleteAll(rings);
            H = depth;
        }
        if (CancelRequested()) {
            stopped = true;
            break;
        }
        if (lastLevel) break;
        g0 = g;
    }

    if (!stopped) {
        EmitDepthPasses(*info, levels, op->depthOrder == DepthByDepth);
        levels.Clear();

        // The band below the fitting depth is V-carved with the start shifted there.
        const float s = op->surfaceGap;
        const float r = bit.RadiusAtHeightUnbounded(s);
        if (!info->workingShapes.isEmpty()) {
            const float keptStart = op->startDepth;
            const float keptMax = op->maxDepth;
            const bool keptUseMax = op->useMaxDepth;
            const float keptPass = op->passDepth;
            op->startDepth = keptStart + op->inlayDepth - op->glueGap;
            op->maxDepth = s;
            op->useMaxDepth = true;
            op->passDepth = s;

            ShapePathTree islands;
            islands.build(info->workingShapes, nullptr);
            Point2 from = currentPoint;
            OrderRunsByNearest(islands, from);
            const int total = std::max(1, PrimCount(info->workingShapes));
            const int V1 = V0 + F * ProgressPerOperation / std::max(D, 1);
            const int remaining = std::max(0, V0 + ProgressPerOperation - V1);
            BuilderProgress reporter(*this);
            float deepest = 0.0f;
            int done = 0;
            const int lastIsland = int(islands.regions.size()) - 1;
            for (int i = 0; i <= lastIsland; ++i) {
                if (CancelRequested()) break;
                Region* island = islands.regions[i];
                const int E = std::max(1, PrimCount(island->shapes));
                const int span = int(double(E) / total * remaining);
                const int base = V1 + int(double(done) / total * remaining);
                QList<Shape*> copies;
                for (Shape* shape : std::as_const(island->shapes)) {
                    auto* copy = static_cast<PathShape*>(shape->Clone(nullptr));
                    copy->Simplify(ShortPrimitive, nullptr);
                    copies.append(copy);
                }
                MedialOffsetter medial;
                medial.progress.reporter = progress ? &reporter : nullptr;
                medial.progress.base = base;
                medial.progress.span = span * 3 / 4;
                medial.Build(copies);
                qDeleteAll(copies);
                done += E;
                if (medial.progress.cancelled || CancelRequested()) break;
                const double m = medial.walker.axis ? medial.walker.MaxRadius(nullptr) : 0.0;
                if (m > double(island->bounds.width) || m > double(island->bounds.height)) {
                    qDebug() << "VCarveInlayPlug: medial axis radius" << m << "exceeds source bounds"
                             << island->bounds.width << island->bounds.height << "- skipping group";
                    continue;
                }
                if (clearCut) ClearFlatRest(*info, *op, *clearCut, medial, r, s, -1, 0);
                EmitVCarveSteps(
                    *info, medial.walker, StepTolerance, r, deepest, i == 0, i == lastIsland, geometry);
                timer.lap(QStringLiteral("%1-VCarve").arg(F));
                if (progress) progress->SetValue(base + span);
            }
            op->startDepth = keptStart;
            op->maxDepth = keptMax;
            op->useMaxDepth = keptUseMax;
            op->passDepth = keptPass;

            if (deepest > Setup().MaxDepth)
                AddOperationWarning(op->messages,
                    tr("The operation '%1' (#%2) will reach a depth of %3")
                        .arg(op->name)
                        .arg(op->buildIndex + 1)
                        .arg(double(deepest), 0, 'g'));
        }
    }
    levels.Clear();
    op->passDepth = keptPassDepth;
}
