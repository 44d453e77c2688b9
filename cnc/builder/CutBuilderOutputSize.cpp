#include "cnc/builder/CutBuilder.h"

#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/trochoid/TrochoidState.h"
#include "core/AppContext.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool IsOneOf(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The kinds whose passes repeat the whole cut at every depth level.
bool CutsInLevels(int type)
{
    return IsOneOf(type,
        { OpType_Profile, OpType_Bore, OpType_Pocket, OpType_RestPocket, OpType_Surfacing, OpType_Face,
            OpType_DogBoneSlot, OpType_Roughing });
}

bool IsPocketLike(int type)
{
    return IsOneOf(type, { OpType_Pocket, OpType_RestPocket, OpType_Surfacing, OpType_Face });
}

bool Trochoidal(const CutSetting* op)
{
    if (const auto* profile = dynamic_cast<const Cut_Profile*>(op))
        return profile->GetType() == OpType_Profile && profile->useTrochoidal;
    if (const auto* pocket = dynamic_cast<const Cut_Pocket*>(op))
        return IsPocketLike(pocket->GetType()) && pocket->useTrochoidal;
    return false;
}

float TrochoidStepOf(const CutSetting* op)
{
    if (const auto* profile = dynamic_cast<const Cut_Profile*>(op)) return profile->trochoidStepSize;
    if (const auto* pocket = dynamic_cast<const Cut_Pocket*>(op)) return pocket->trochoidStepSize;
    return 0.0f;
}

float TrochoidDiameterOf(const CutSetting* op)
{
    if (const auto* profile = dynamic_cast<const Cut_Profile*>(op)) return profile->trochoidDiameter;
    if (const auto* pocket = dynamic_cast<const Cut_Pocket*>(op)) return pocket->trochoidDiameter;
    return 0.0f;
}

QString LengthText(float millimetres)
{
    const UnitInfo& units = theApp.controlUnits;
    const float scale = units.distanceScale > 0.0f ? units.distanceScale : 1.0f;
    const QString unit = units.abbreviation.isEmpty() ? QStringLiteral("mm") : units.abbreviation;
    return QStringLiteral("%1 %2").arg(QString::number(double(millimetres * scale), 'g', 4), unit);
}

} // namespace

int CutBuilder::DepthLevelCount(const OP_INFO& info)
{
    const auto* op = dynamic_cast<const Cut_Cnc*>(info.operation);
    if (!op || !CutsInLevels(op->GetType())) return 1;
    return std::max(1, StepCount(op->finalDepth - op->startDepth, op->passDepth));
}

qsizetype CutBuilder::EstimatedPoints(const OP_INFO& info) const
{
    const auto* op = dynamic_cast<const Cut_Cnc*>(info.operation);
    if (!op) return 0;
    const int type = op->GetType();
    double length = 0.0, vertices = 0.0, largest = 0.0, total = 0.0;
    for (Shape* s : info.workingShapes) {
        if (!s || s->GetType() != ShapeType::Path) continue;
        auto* path = static_cast<PathShape*>(s);
        length += path->GetLength(nullptr);
        vertices += double(path->prims().size()) + 1.0;
        if (!path->IsClosed()) continue;
        const double a = std::fabs(double(path->SignedArea(nullptr)));
        total += a;
        largest = std::max(a, largest);
    }
    // As if every other outline were an island of the largest: never more
    // than the area the tool clears.
    const double area = std::max(0.0, 2.0 * largest - total);
    const double levels = double(DepthLevelCount(info));
    const double radius = double(op->ToolDef.diameter) * 0.5;
    // Every estimate is kept below what the generators make, so that a job
    // the budget holds is never refused: the writers' count still stops
    // whatever the estimate misses.
    double margin = 0.5;
    double points = levels * vertices;
    if (Trochoidal(op)) {
        const double step = double(TrochoidStepOf(op));
        const double loopRadius = 0.5 * double(TrochoidDiameterOf(op));
        if (!(step > 0.0)) return 0;
        const double loop = double(TrochoidLoopSegments(float(loopRadius + radius)));
        double centreLength = length;
        if (IsPocketLike(type)) {
            const auto* pocket = static_cast<const Cut_Pocket*>(op);
            // The area the loop centres sweep: the outline less a band of the
            // tool and loop radius along it, cut in rings a stepover apart.
            const double swept = std::max(0.0, area - length * (radius + loopRadius));
            centreLength = pocket->stepOver > 0.0f ? swept / double(pocket->stepOver) : 0.0;
        }
        points = std::max(points, levels * centreLength / step * loop);
        // Loops are cut short at corners, links and narrow places; the wider
        // margin keeps the estimate below what the loops make.
        margin = 0.25;
    } else if (const auto* drill = dynamic_cast<const Cut_Drill*>(op); drill && type == OpType_Drill) {
        // Every hole goes down and up again at every peck.
        const DrillDepths depths = DrillDepthsOf(*drill);
        double holes = 0.0;
        for (const Shape* s : info.workingShapes)
            if (s) holes += 1.0;
        if (depths.valid)
            points = std::max(points, holes * 2.0 * double(StepCount(depths.depth, depths.step)));
    } else if (IsPocketLike(type) || IsOneOf(type, { OpType_Relief, OpType_Roughing })) {
        const auto* pocket = dynamic_cast<const Cut_Pocket*>(op);
        if (pocket && pocket->stepOver > 0.0f && length > 0.0) {
            // Rings or rows: at least as many as the depth of the region over
            // the stepover, each of a few points.
            const double swept = std::max(0.0, area - length * radius);
            points = std::max(points, levels * 3.0 * (swept / length) / double(pocket->stepOver));
        }
    }
    points *= margin;
    return points >= double(std::numeric_limits<qsizetype>::max()) ? std::numeric_limits<qsizetype>::max()
                                                                   : qsizetype(points);
}

QStringList CutBuilder::SizeSettings(const OP_INFO& info) const
{
    const auto* op = dynamic_cast<const Cut_Cnc*>(info.operation);
    QStringList settings;
    if (!op) return settings;
    const auto* pocket = dynamic_cast<const Cut_Pocket*>(op);
    if (Trochoidal(op)) {
        settings.append(tr("its Trochoidal Step Size (now %1)").arg(LengthText(TrochoidStepOf(op))));
        // The loops' centres run in rings a stepover apart.
        if (pocket) settings.append(tr("its Stepover (now %1)").arg(LengthText(pocket->stepOver)));
    } else if (const auto* vcarve = dynamic_cast<const Cut_VCarve*>(op)) {
        settings.append(tr("its Stepover (now %1)").arg(LengthText(vcarve->stepOver)));
        if (vcarve->useFinishStepover)
            settings.append(tr("its Finish Stepover (now %1)").arg(LengthText(vcarve->finishStepOver)));
    } else if (pocket) {
        settings.append(tr("its Stepover (now %1)").arg(LengthText(pocket->stepOver)));
    } else if (const auto* drill = dynamic_cast<const Cut_Drill*>(op); drill && drill->drillEntryType == 1) {
        settings.append(tr("its Peck Depth (now %1)").arg(LengthText(op->passDepth)));
    }
    if (DepthLevelCount(info) > 1)
        settings.append(tr("its Depth Per Pass (now %1)").arg(LengthText(op->passDepth)));
    return settings;
}

QString CutBuilder::OutputSizeMessage(const OP_INFO& info) const
{
    const QString name = info.operation ? info.operation->name : QString();
    const int number = info.operation ? info.operation->buildIndex + 1 : 0;
    QString text = tr("The operation '%1' (#%2) would make more than %3 toolpath points, more than a build "
                      "can hold")
                       .arg(name)
                       .arg(number)
                       .arg(pointLimit);
    const QStringList settings = SizeSettings(info);
    if (!settings.isEmpty()) text += tr("<br>%1%1 - raise %2").arg(warningIndent, settings.join(tr(" or ")));
    return text;
}

qsizetype CutBuilder::PointsOf(const OP_INFO& info)
{
    qsizetype points = 0;
    for (const Toolpath& path : info.toolpaths)
        points += path.verts.size();
    return points;
}

void CutBuilder::DropToolpaths(OP_INFO& info)
{
    info.toolpaths.clear();
    info.toolpaths.squeeze();
}

void CutBuilder::AddJobSizeErrors(
    const OP_INFO& refused, const QHash<const OP_INFO*, qsizetype>& estimates) const
{
    // Operations of a few points each are not worth naming beside the
    // ones that fill the job.
    const qsizetype worthNaming = jobPointLimit / 100;
    for (const std::shared_ptr<OP_INFO>& info : results) {
        CutSetting* op = info->operation;
        if (!op || !op->doOutput) continue;
        qsizetype points = info->committed ? PointsOf(*info) : estimates.value(info.get(), PointsOf(*info));
        // The operation that ran out of room made more than its estimate
        // (some kinds have none worth the name): all it took, at least.
        if (info.get() == &refused) points = std::max(points, refused.budget.Used());
        if (info.get() != &refused && points < worthNaming) continue;
        QString text = tr("The operations of this job would make more than %1 toolpath points together, more "
                          "than a job can hold; '%2' (#%3) makes at least %4 of them")
                           .arg(jobPointLimit)
                           .arg(op->name)
                           .arg(op->buildIndex + 1)
                           .arg(points);
        const QStringList settings = SizeSettings(*info);
        if (settings.isEmpty())
            text += tr("<br>%1%1 - leave it out of the job").arg(warningIndent);
        else
            text += tr("<br>%1%1 - raise %2, or leave it out of the job")
                        .arg(warningIndent, settings.join(tr(" or ")));
        AddOperationError(op->messages, text);
    }
}

QString CutBuilder::OutOfMemoryMessage(const OP_INFO& info) const
{
    const QString name = info.operation ? info.operation->name : QString();
    const int number = info.operation ? info.operation->buildIndex + 1 : 0;
    QString text
        = tr("There was not enough memory for the toolpaths of the operation '%1' (#%2); the job was "
             "stopped")
              .arg(name)
              .arg(number);
    const QStringList settings = SizeSettings(info);
    if (!settings.isEmpty()) text += tr("<br>%1%1 - raise %2").arg(warningIndent, settings.join(tr(" or ")));
    return text;
}
