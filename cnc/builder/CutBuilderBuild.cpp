/*
 * Runs a whole build: it gathers the operations and their shapes, decides which earlier results
 * can be kept, generates the rest in list order and stores what came out. BuildJob makes several
 * passes over the operations, because array copies, cache decisions and point estimates must be
 * complete before the first generator runs. Each operation travels as an OP_INFO record through
 * ReuseCachedResult, Generate, PrependRetract and CommitResult. The committed flag tells reused or
 * finished records from those still to make, and currentPoint hands the end of one new result to
 * the next generator. Errors are collected in the operations' messages and shown at the end, while
 * a failed allocation that gets past the generator loop is handled in Build.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/CNCProjectSetup.h"
#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Cnc.h"
#include "cnc/Cut_Profile.h"
#include "cnc/OperationMessages.h"
#include "core/CutRegistry.h"
#include "shapes/ArrayShape.h"
#include "shapes/Layer.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>

#include <limits>
#include <new>

namespace {

// Shapes on a layer of this type are taken out of every operation's shape list; a shape without a
// layer stays in.
constexpr int ToolLayerType = 2;

// Heights compare as floats; a NaN never matches, so it forces a rebuild.
bool SameHeights(const OP_INFO& a, const OP_INFO& b)
{
    return a.retractZ == b.retractZ && a.safeZ == b.safeZ && a.stockBottomZ == b.stockBottomZ
        && a.liftHeight == b.liftHeight && a.stockTopZ == b.stockTopZ;
}

// Adds two point counts and stops at the largest value instead of overflowing. With a at max - 5
// and b at 10, b exceeds the 5 that are left, so the result is max. Neither count may be negative,
// since max - a would then itself overflow.
qsizetype SaturatingSum(qsizetype a, qsizetype b)
{
    return b > std::numeric_limits<qsizetype>::max() - a ? std::numeric_limits<qsizetype>::max() : a + b;
}

} // namespace

void CutBuilder::Build(CutRegistry* registry, const Point2& origin, CNCProjectSetup* setup,
    const QJsonObject* deviceSettings, CutBuildReporter* reporterIn)
{
    try {
        BuildJob(registry, origin, setup, deviceSettings, reporterIn);
    } catch (const std::bad_alloc&) {
        // Outside a generator (array copies, working paths, the messages):
        // the job ends with what memory it held given back.
        activeBudget = nullptr;
        previousGroup = nullptr;
        // Committed records keep their toolpaths, since they were finished before memory ran out;
        // the others hold at best a fragment.
        for (const std::shared_ptr<OP_INFO>& info : std::as_const(results))
            if (!info->committed) DropToolpaths(*info);
        // progress is set just before Start and cleared right after Finish, so a failure outside
        // that span does not finish a display that was never started.
        if (progress) progress->Finish();
        progress = nullptr;
        cancelled = true;
        // reporter is assigned early in BuildJob and still set when an exception leaves it, so it
        // can show this even when progress is null. Without a reporter, cancelled is the sign of
        // the failure.
        if (reporter)
            reporter->ShowCritical(tr("Error while generating cuts"),
                tr("There was not enough memory to build the toolpaths of this job, so the job was "
                   "stopped. Nothing of the project was lost."));
        reporter = nullptr;
    }
}

void CutBuilder::BuildJob(CutRegistry* registry, const Point2& origin, CNCProjectSetup* setup,
    const QJsonObject* deviceSettings, CutBuildReporter* reporterIn)
{
    DeleteArrayCopies();
    DeleteGenerated();
    arrayLeafShapes.clear();
    QElapsedTimer timer;
    timer.start();
    cancelled = false;
    troubleshootRequested = false;
    workingSources.clear();
    reporter = reporterIn;

    if (!setup) setup = &defaultSetup;
    // Must come before the heights are copied into the records below, because those copies also
    // decide whether a cached result still fits.
    setup->UpdateHeights();
    // Generation starts at the job's origin; from then on CommitResult moves the point to the end
    // of each newly made operation.
    currentPoint = origin;
    projectSetup = setup;

    const QList<CutSetting*> ops = registry ? registry->Cuts() : QList<CutSetting*> {};
    const auto allowedOnly = [this](QList<Shape*>& shapes) {
        if (restrictToAllowed) shapes.removeIf([this](Shape* s) { return !IsShapeAllowed(s); });
    };

    // Array copies first, so that the operations below see them as shapes.
    arrayRegistry = registry;
    // Arrays are gathered over all output operations before the first one is expanded, so an array
    // used by two operations is copied once.
    QList<ArrayShape*> arrays;
    for (CutSetting* op : ops) {
        if (!op || !op->doOutput) continue;
        QList<Shape*> shapes = OperationShapes(registry, op);
        allowedOnly(shapes);
        for (Shape* s : std::as_const(shapes))
            CollectArrays(s, arrays, true);
    }
    for (ArrayShape* array : std::as_const(arrays))
        ExpandArray(array);
    arrayRegistry = nullptr;

    if (!CheckToolNumbers(ops, deviceSettings)) {
        cancelled = true;
        reporter = nullptr;
        return;
    }

    bool errorFound = false;
    int toGenerate = 0;
    // This loop settles reuse for every operation before anything is committed. CommitResult
    // clears the Changed flag of shapes, so if both happened in one loop, an edited shape shared
    // by two operations would look unchanged to the second.
    for (int i = 0; i < ops.size(); ++i) {
        CutSetting* op = ops[i];
        if (!op) continue;
        op->buildIndex = i;
        auto fresh = std::make_shared<OP_INFO>();
        fresh->operation = op;
        fresh->orderIndex = i;
        fresh->type = op->GetType();
        fresh->shapes = OperationShapes(registry, op);
        allowedOnly(fresh->shapes);
        fresh->shapes.removeIf(
            [](Shape* s) { return s->GetLayer() && s->GetLayer()->type == ToolLayerType; });
        fresh->stockTopZ = setup->StockTopZ;
        fresh->stockBottomZ = setup->StockBottomZ;
        fresh->retractZ = setup->RetractHeight;
        fresh->safeZ = setup->SafeHeight;
        // A fifth of the retract clearance in use: a RetractZ of 5 gives a lift of 1. The value
        // takes part in SameHeights, so changing it rebuilds the operation.
        fresh->liftHeight = 0.2f * (setup->UseRetractZ ? setup->RetractZ : setup->SafeZ);

        // Also done for operations without output, so that their outdated results are cleared and
        // their labels stay current. fresh is moved from here; use info from now on.
        const std::shared_ptr<OP_INFO> info = ReuseCachedResult(std::move(fresh));
        op->label = OperationLabel(op);
        if (!op->doOutput) continue;
        if (info->type == OpType_Bore) FilterBoreShapes(*info);
        if (info->type == OpType_Profile && op->TabsEnabled()) errorFound |= CheckTabs(*info);
        // Tested after the bore filter, which can leave an operation with no shapes; such an
        // operation never enters results.
        if (info->shapes.isEmpty()) continue;
        if (!info->committed) ++toGenerate;
        results.append(info);
    }

    progress = reporter;
    if (progress) progress->Start(ProgressPerOperation * toGenerate);

    // The job is held to its bound as a whole: what it holds already (results
    // reused from the last build, then each one made) and a low estimate of
    // every operation still to make. Estimated up front, a job that cannot
    // fit stops at its first operation, before anything is generated.
    QHash<const OP_INFO*, qsizetype> estimates;
    // held counts points that exist, pending the low estimates of operations still to make. An
    // operation moves from one to the other as the loop below reaches it.
    qsizetype held = 0, pending = 0;
    for (const std::shared_ptr<OP_INFO>& info : std::as_const(results)) {
        if (!info->operation->doOutput) continue;
        if (info->committed) {
            held += PointsOf(*info);
            continue;
        }
        // Working paths are built here for every operation to be generated, ahead of its estimate.
        // Reused results skip this, as their toolpaths are already made.
        for (Shape* s : std::as_const(info->shapes))
            FlattenShape(s, info->workingShapes, s->UsedBy);
        const qsizetype estimate = EstimatedPoints(*info);
        estimates.insert(info.get(), estimate);
        pending = SaturatingSum(pending, estimate);
    }

    int generated = 0;
    for (const std::shared_ptr<OP_INFO>& info : std::as_const(results)) {
        CutSetting* op = info->operation;
        if (!op->doOutput) continue;
        // errorFound stays set once raised, so later operations are still checked and can report
        // their own errors, but none of them is generated.
        errorFound |= CheckOperation(*info);
        if (errorFound) continue;
        const bool anyError = std::any_of(results.cbegin(), results.cend(),
            [](const std::shared_ptr<OP_INFO>& r) { return !r->operation->messages.errors.isEmpty(); });
        if (anyError) continue;
        // Reused operations add their shapes too; a shape shared by several operations is listed
        // once, in order of first use.
        for (Shape* s : std::as_const(info->shapes))
            if (!jobShapes.contains(s)) jobShapes.append(s);
        if (info->committed) continue;

        // Counts generated operations, not list positions, so reused ones take no share of the
        // bar: the third one generated starts at 4000.
        progressBase = ProgressPerOperation * generated;
        if (progress) {
            progress->SetValue(progressBase);
            progress->SetLabel(tr("Computing operation paths..."));
        }
        const qsizetype estimate = estimates.value(info.get());
        // An operation's own estimate must leave pending before the room is worked out, or it
        // would be charged against itself.
        pending -= estimate;
        // What the job leaves this operation once the low estimates of the
        // ones after it are set aside.
        const qsizetype taken = SaturatingSum(held, pending);
        // With a job limit of 1000, 300 points held and 500 estimated for later operations, this
        // one may use 200. When the others already take the whole limit the room is 0, not
        // negative.
        const qsizetype room = taken < jobPointLimit ? jobPointLimit - taken : 0;
        ToolpathBudget& budget = info->budget;
        budget.Reset();
        budget.SetLimit(std::min(pointLimit, room));
        bool outOfMemory = false;
        // Refused up front when even a low estimate cannot fit: nothing is
        // generated only to be thrown away.
        if (estimate > budget.Limit()) {
            budget.Refuse();
        } else {
            // The generator polls for cancel through its budget, and CancelRequested looks at
            // activeBudget in turn, so both are set before Generate.
            budget.SetCancelCheck([this] { return CancelRequested(); });
            activeBudget = &budget;
            try {
                Generate(info);
            } catch (const std::bad_alloc&) {
                // The job ends here; the program and the project go on.
                outOfMemory = true;
            }
            // The catch above falls through to here, so this cleanup also follows a failed
            // allocation. The cancel check captures this builder, while the budget lives in a
            // record that the operation may keep, so it must not stay behind.
            previousGroup = nullptr;
            activeBudget = nullptr;
            budget.SetCancelCheck(nullptr);
        }
        if (outOfMemory) {
            DropToolpaths(*info);
            AddOperationError(op->messages, OutOfMemoryMessage(*info));
            errorFound = true;
            continue;
        }
        // A generator may have seen the cancel already.
        cancelled = cancelled || budget.Cancelled() || (progress && progress->WasCanceled());
        // Stops before the budget test, so a cancelled job reports no size error. The current
        // operation stays uncommitted and is generated again next time; those finished earlier
        // keep their results.
        if (cancelled) break;
        if (budget.Exceeded()) {
            // What was made is a fragment of the operation; the memory goes
            // back at once and the build ends with the error.
            DropToolpaths(*info);
            // Decides who is to blame. With a point limit of 100 and room for 150, the budget was
            // 100 and the operation itself is too large. With room for 40 and an estimate of 60 it
            // would have fitted alone, so the error goes to the job as a whole.
            if (estimate > pointLimit || budget.Limit() == pointLimit)
                AddOperationError(op->messages, OutputSizeMessage(*info));
            else
                AddJobSizeErrors(*info, estimates);
            errorFound = true;
            continue;
        }
        PrependRetract(setup->SafeHeight, *info);
        CommitResult(info);
        // The real count replaces the estimate, so later operations get their room from what was
        // actually made.
        held += PointsOf(*info);
        ++generated;
    }

    if (progress) {
        progress->SetValue(ProgressPerOperation * toGenerate);
        progress->Finish();
    }
    progress = nullptr;
    qDebug() << "CutBuilder took:" << timer.elapsed() << "ms";

    // Called after the progress has finished and while reporter is still set; it runs after a
    // cancel as well.
    ShowBuildMessages(errorFound);
    reporter = nullptr;
}

// Sets the progress label for the type, then hands the record to an override if one is registered,
// else to the built-in generator. Exceptions pass through to BuildJob, which owns the cleanup.
void CutBuilder::Generate(const std::shared_ptr<OP_INFO>& info)
{
    const int type = info->type;
    const auto label = [this](const QString& text) {
        if (progress) progress->SetLabel(text);
    };
    switch (type) {
    case OpType_Profile: {
        const auto* profile = dynamic_cast<const Cut_Profile*>(info->operation);
        label(profile && profile->useTrochoidal ? tr("Computing Trochoidal Profile...")
                                                : tr("Computing Profile..."));
        break;
    }
    case OpType_Pocket:
        label(tr("Computing Pocket..."));
        break;
    case OpType_RestPocket:
        label(tr("Computing Rest Pocket..."));
        break;
    case OpType_Drill:
        label(tr("Computing Drill..."));
        break;
    case OpType_DogBoneSlot:
        label(tr("Computing Dogbone..."));
        break;
    case OpType_Chamfer:
        label(tr("Computing Chamfer Profile..."));
        break;
    case OpType_Flute:
        label(tr("Computing Flute op..."));
        break;
    case OpType_Surfacing:
        label(tr("Computing Surfacing op..."));
        break;
    case OpType_Face:
        label(tr("Computing Face op..."));
        break;
    case OpType_Bore:
        label(tr("Computing Bore..."));
        break;
    case OpType_Relief:
        label(tr("Computing Relief..."));
        break;
    case OpType_Roughing:
        label(tr("Computing Roughing..."));
        break;
    case OpType_Texturing:
        label(tr("Computing Texturing..."));
        break;
    case OpType_VCarve:
        label(tr("Computing V-Carving..."));
        break;
    case OpType_VCarveClear:
        label(tr("Computing V-Carve Clearing..."));
        break;
    case OpType_VCarveInlayPlug:
        label(tr("Computing V-Carve Inlay Plug..."));
        break;
    case OpType_VCarveInlayPocket:
        label(tr("Computing V-Carve Inlay Pocket..."));
        break;
    default:
        break;
    }

    const bool perPath = type == OpType_DogBoneSlot;
    if (const auto found = generatorOverrides.constFind(type); found != generatorOverrides.constEnd()) {
        // An override that is registered but empty switches the type off: nothing is generated,
        // and the built-in generator is not used either.
        if (!*found) return;
        if (!perPath) {
            (*found)(info, nullptr);
            return;
        }
        // Loops over a copy of the list, so the generator may change workingShapes while it runs.
        for (Shape* path : QList<Shape*>(info->workingShapes))
            (*found)(info, path);
        return;
    }

    switch (type) {
    case OpType_Profile: {
        const auto* profile = dynamic_cast<const Cut_Profile*>(info->operation);
        if (profile && profile->useTrochoidal)
            GenerateTrochoidalProfileOp(info);
        else
            GenerateProfileOp(info, false);
        break;
    }
    case OpType_Bore:
        GenerateProfileOp(info, true);
        break;
    case OpType_Drill:
        GenerateDrillOp(info);
        break;
    case OpType_DogBoneSlot:
        for (Shape* path : QList<Shape*>(info->workingShapes))
            GenerateDogboneOp(info, path);
        break;
    case OpType_Flute:
        GenerateFluteOp(info);
        break;
    case OpType_Pocket:
    case OpType_Surfacing:
    case OpType_Face:
        GeneratePocketOp(info, false, nullptr);
        break;
    case OpType_RestPocket:
        GenerateRestPocketOp(info);
        break;
    case OpType_Chamfer:
        GenerateChamferOp(info);
        break;
    case OpType_Texturing:
        GenerateTexturingOp(info);
        break;
    case OpType_VCarve:
        GenerateVCarveOp(info);
        break;
    case OpType_VCarveClear:
        GenerateVCarveClearOp(info);
        break;
    case OpType_VCarveInlayPlug:
        GenerateVCarveInlayPlugOp(info);
        break;
    case OpType_VCarveInlayPocket:
        GenerateVCarveInlayPocketOp(info);
        break;
    case OpType_Relief:
        GenerateReliefOp(info);
        break;
    case OpType_Roughing:
        GenerateRoughingOp(info);
        break;
    // Female pockets and male inlays never produce toolpaths here; the other
    // kinds have no generator yet and produce none either.
    case OpType_FemalePocket:
    case OpType_MaleInlay:
    default:
        break;
    }
}

// Returns the operation's earlier record when all heights match, the number of shapes is the same
// and no shape is marked Changed; else clears the operation's results and returns the fresh one.
// Operations that are not a Cut_Cnc hold no cached result and so are always fresh. The caller sees
// which it got from the committed flag.
std::shared_ptr<OP_INFO> CutBuilder::ReuseCachedResult(std::shared_ptr<OP_INFO> fresh)
{
    CutSetting* op = fresh->operation;
    auto* cnc = dynamic_cast<Cut_Cnc*>(op);
    const std::shared_ptr<OP_INFO> cached = cnc ? cnc->result : nullptr;
    const bool valid = cached && SameHeights(*cached, *fresh) && cached->shapes.size() == fresh->shapes.size()
        && std::none_of(fresh->shapes.cbegin(), fresh->shapes.cend(),
            [](const Shape* s) { return (s->Flags2 & Shape::Changed) != 0; });
    if (valid) {
        // The operation may have moved in the list since it was built.
        cached->orderIndex = fresh->orderIndex;
        return cached;
    }
    op->ClearResults();
    return fresh;
}

// Puts a pure Z move to the safe height in front of the operation's toolpaths. An operation that
// made none stays empty rather than gaining a lone retract.
void CutBuilder::PrependRetract(float safeZ, OP_INFO& info) const
{
    if (info.toolpaths.isEmpty()) return;
    ToolpathVert v;
    v.x = Toolpath::NotGiven;
    v.y = Toolpath::NotGiven;
    v.z = safeZ;
    Toolpath retract;
    // Both vertices are equal, so it does not matter which argument is evaluated first.
    retract.AddLine(retract.AddVert(v), retract.AddVert(v));
    info.toolpaths.prepend(retract);
}

// Makes the record the operation's cached result and marks its shapes as unchanged, which is what
// lets ReuseCachedResult accept it in the next build. A second call does nothing.
void CutBuilder::CommitResult(const std::shared_ptr<OP_INFO>& info)
{
    if (info->committed) return;
    for (Shape* s : std::as_const(info->shapes))
        s->Flags2 &= uint8_t(~Shape::Changed);
    if (auto* cnc = dynamic_cast<Cut_Cnc*>(info->operation)) cnc->result = info;
    info->committed = true;
    // Searches backwards for the last vertex with both x and y, since a path may end in a move
    // that gives just Z. Ending with (10, 20, -3) and then a lift without x and y, the point
    // becomes (10, 20). If no vertex has a position, currentPoint keeps its value.
    for (auto path = info->toolpaths.crbegin(); path != info->toolpaths.crend(); ++path) {
        for (auto v = path->verts.crbegin(); v != path->verts.crend(); ++v) {
            if (v->x != Toolpath::NotGiven && v->y != Toolpath::NotGiven) {
                currentPoint = Point2 { v->x, v->y };
                return;
            }
        }
    }
}
