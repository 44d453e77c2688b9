#include "cnc/builder/CutBuilder.h"

#include "cnc/Cut_Drill.h"
#include "cnc/ToolpathWriter.h"
#include "shapes/Shape.h"

#include <QList>

#include <cmath>

namespace {

enum DrillEntry
{
    Entry_Plunge = 0,
    Entry_Peck = 1,
    Entry_Spot = 2,
    Entry_Countersink = 3,
};

// Greedy walk from the origin; travel along Y weighs 1.1 times as much, and
// a taken hole's slot is filled by the last remaining one.
QList<Point2> OrderHoles(QList<Point2> remaining)
{
    QList<Point2> ordered;
    Point2 current(0.0f, 0.0f);
    while (!remaining.isEmpty()) {
        qsizetype best = 0;
        float bestScore = 0.0f;
        for (qsizetype i = 0; i < remaining.size(); ++i) {
            const float dx = current.x - remaining[i].x;
            const float dy = current.y - remaining[i].y;
            const float score = 1.1f * dy * dy + dx * dx;
            if (i == 0 || score < bestScore) {
                best = i;
                bestScore = score;
            }
        }
        current = remaining[best];
        ordered.append(current);
        remaining[best] = remaining.last();
        remaining.removeLast();
    }
    return ordered;
}

} // namespace

CutBuilder::DrillDepths CutBuilder::DrillDepthsOf(const Cut_Drill& op)
{
    const cncToolDef& tool = op.ToolDef;
    const float tipDepth = cncToolDef::DepthWithTip(tool, op.finalDepth, op.useBitTip);
    DrillDepths out;
    out.depth = tipDepth - op.startDepth;
    out.bottom = tipDepth;
    switch (op.drillEntryType) {
    case Entry_Plunge:
        out.step = out.depth;
        break;
    case Entry_Countersink: {
        const float half = tool.includedAngle * 0.5f;
        const bool pointed = tool.type == ToolKind_VBit || tool.type == ToolKind_Drill;
        if (!pointed || op.holeDiameter > tool.diameter || !(half > 0.0f && half < 90.0f)) {
            out.valid = false;
            break;
        }
        out.bottom = op.holeDiameter * 0.5f / std::tan(half * 0.017453292f) + op.startDepth;
        out.depth = out.bottom - op.startDepth;
        out.step = out.depth;
        break;
    }
    case Entry_Spot:
        out.bottom = op.startDepth + 0.5f;
        out.depth = 0.5f;
        out.step = 0.5f;
        break;
    default:
        out.step = op.passDepth;
        break;
    }
    return out;
}

void CutBuilder::GenerateDrillOp(std::shared_ptr<OP_INFO> info)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_Drill*>(info->operation);
    if (!op) return;

    QList<Point2> centres;
    for (Shape* shape : std::as_const(info->workingShapes)) {
        if (!shape) continue;
        const Rect2 b = shape->GetBounds();
        centres.append(Point2(b.x + b.width / 2.0f, b.y + b.height / 2.0f));
    }
    if (centres.isEmpty()) return;
    const QList<Point2> holes = OrderHoles(centres);

    const DrillDepths depths = DrillDepthsOf(*op);
    if (!depths.valid) {
        AddOperationWarning(
            op->messages, tr("failed because the countersink depth could not be calculated."));
        return;
    }
    const float step = depths.step;
    const float bottom = depths.bottom;
    const int steps = StepCount(depths.depth, step);

    const float top = info->stockTopZ;
    const float floor = top - bottom;
    ToolpathWriter writer(info.get());
    writer.BeginPath();
    writer.vert.x = holes.first().x;
    writer.vert.y = holes.first().y;
    writer.vert.z = info->safeZ;
    writer.vert.spindle = op->spindleSpeed;
    writer.vert.feed = 0.0f;
    writer.AddPoint();

    for (const Point2& hole : holes) {
        if (writer.Stopped()) break;
        writer.vert.x = hole.x;
        writer.vert.y = hole.y;
        writer.vert.z = info->retractZ;
        writer.vert.feed = 0.0f;
        writer.AddPoint();
        currentPoint = hole;

        writer.vert.z = top - op->startDepth;
        writer.vert.feed = op->plungeRate;
        writer.AddPoint();

        for (int i = 1; i <= steps && !writer.Stopped(); ++i) {
            float z = top - op->startDepth - float(i) * step;
            if (floor > z) z = floor;
            writer.vert.z = z;
            writer.vert.feed = op->plungeRate;
            writer.AddPoint();
            if (i < steps) {
                writer.vert.z = (op->drillRetractType == 1 ? z : top) + op->retractDistance;
                writer.vert.feed = op->retractRate;
                writer.AddPoint();
            }
        }
        // Also without down steps, so a hole of no depth still leaves the stock.
        writer.vert.z = info->retractZ;
        writer.vert.feed = op->retractRate;
        writer.AddPoint();
    }

    writer.vert.z = info->safeZ;
    writer.vert.feed = 0.0f;
    writer.AddPoint();
    writer.EndPath();
}
