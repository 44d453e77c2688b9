#include "cnc/builder/CutBuilder.h"

#include "cnc/Cut_Cnc.h"
#include "cnc/ToolpathWriter.h"
#include "geometry/PathWalker.h"
#include "shapes/PathShape.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

// The points of one ramp leg: along the path from its start for leg (round
// a closed path as often as it takes), one at every vertex passed and one at
// the leg's end, their Z going linearly from `from` to `turn`.
QList<ToolpathVert> RampLegPoints(PathShape& path, float leg, float from, float turn, ToolpathVert v)
{
    QList<ToolpathVert> points;
    const bool closed = path.IsClosed();
    PathWalker walker;
    walker.SetPath(&path);
    walker.wrap = closed;
    float walked = 0.0f;
    const int primCount = int(path.prims().size());
    for (int step = 0;; ++step) {
        const float s = walker.PrimLength();
        const float remaining = leg - walked;
        Point2 at;
        // An open path ends its leg at its end even when rounding leaves a sliver.
        const bool lastOpen = !closed && walker.primIndex == primCount - 1;
        if (remaining <= s || lastOpen) {
            if (remaining < s) {
                walker.Advance(remaining, false);
                walker.GetPoint(at);
            } else if (!lastOpen) {
                walker.NextPrim();
                walker.GetPoint(at);
            } else {
                // The leg ends at the end of an open path, which has no
                // next primitive to step onto.
                Point2 direction;
                walker.GetEndPointAndDirection(at, direction);
            }
            v.x = at.x;
            v.y = at.y;
            v.z = turn;
            points.append(v);
            break;
        }
        walker.NextPrim();
        walked += s;
        walker.GetPoint(at);
        v.x = at.x;
        v.y = at.y;
        v.z = from + (walked / leg) * (turn - from);
        points.append(v);
        // A closed path of primitives with no length cannot carry the leg.
        if (step > primCount && walked == 0.0f) break;
    }
    return points;
}

} // namespace

void CutBuilder::RampAlongPath(PathShape* path, const OP_INFO& info, const Cut_Cnc& op, int pass,
    ToolpathWriter& writer, float& currentLevel, float target, float zOffset)
{
    if (!path || path->prims().isEmpty() || currentLevel <= target) return;
    const float top = info.stockTopZ - op.startDepth - float(pass - 1) * op.passDepth + zOffset;
    const float bottom = info.stockTopZ - op.startDepth - float(pass) * op.passDepth;
    const Point2 start = path->verts()[path->prims().first().p0].pos;

    writer.vert.x = start.x;
    writer.vert.y = start.y;
    writer.vert.z = currentLevel;
    writer.vert.feed = 0.0f;
    writer.vert.spindle = op.spindleSpeed;
    const ToolpathVert* last = writer.LastPoint();
    if (!last || last->x != start.x || last->y != start.y || last->z != currentLevel) writer.AddPoint(true);

    if (writer.vert.z != top) {
        if (top + info.liftHeight < writer.vert.z) {
            writer.vert.z = top + info.liftHeight;
            writer.vert.feed = 0.0f;
            writer.AddPoint();
        }
        writer.vert.z = top;
        writer.vert.feed = op.plungeRate;
        writer.AddPoint();
    }

    const float angle = std::clamp(op.rampAngle, 1.0f, 89.0f);
    const float slope = std::tan(angle * 0.017453292f);
    const float dz = top - target;
    if (dz == 0.0f) return;

    float forward = dz / slope * 0.5f;
    const float length = float(path->GetLength(nullptr));
    const bool closed = path->IsClosed();
    if (!closed) forward = std::min(forward, length);

    // A leg of no defined length (an angle or a height that is not a number)
    // would wrap round a closed path for ever; such a pass plunges.
    const bool ramps = length > 0.5f && std::isfinite(forward);
    if (ramps) {
        const float turn = top - dz * 0.5f;
        ToolpathVert v = writer.vert;
        v.feed = op.rampRate;
        v.spindle = op.spindleSpeed;
        const QList<ToolpathVert> points = RampLegPoints(*path, forward, top, turn, v);
        for (const ToolpathVert& p : std::as_const(points)) {
            writer.vert = p;
            writer.AddPoint();
        }
        for (qsizetype i = points.size() - 2; i >= 0; --i) {
            writer.vert = points[i];
            writer.vert.z = 2.0f * turn - points[i].z;
            writer.AddPoint();
        }
    }

    const float finalLevel = info.stockTopZ - op.finalDepth;
    currentLevel = finalLevel > bottom ? finalLevel : std::max(target, bottom);
    writer.vert.x = start.x;
    writer.vert.y = start.y;
    writer.vert.z = currentLevel;
    writer.vert.feed = ramps ? op.rampRate : op.plungeRate;
    writer.vert.spindle = op.spindleSpeed;
    writer.AddPoint();
}

void CutBuilder::RampEntryAlongPath(PathShape& path, const OP_INFO& info, const Cut_Cnc& op,
    ToolpathWriter& writer, float& currentZ, float rampStartZ, float targetZ, bool fromTop)
{
    if (!(targetZ < currentZ) || path.prims().isEmpty()) return;
    const Point2 start = path.verts()[path.prims().first().p0].pos;
    writer.vert.x = start.x;
    writer.vert.y = start.y;
    writer.vert.z = currentZ;
    writer.vert.feed = 0.0f;
    writer.vert.spindle = op.spindleSpeed;
    writer.AddUnlessPresent();

    float from = fromTop ? info.stockTopZ : rampStartZ;
    if (currentZ > from) {
        if (currentZ > from + info.liftHeight) {
            writer.vert.z = from + info.liftHeight;
            writer.vert.feed = 0.0f;
            writer.AddPoint();
        }
        writer.vert.z = from;
        writer.vert.feed = op.plungeRate;
        writer.AddPoint();
    } else {
        // Already below where the ramp would start: it starts here.
        from = currentZ;
    }

    const float angle = std::clamp(op.rampAngle, 1.0f, 89.0f);
    const float depth = from - targetZ;
    float leg = depth / std::tan(angle * 0.017453292f) / 2.0f;
    const float length = float(path.GetLength(nullptr));
    if (!path.IsClosed()) leg = std::min(leg, length);
    // A leg of no defined length would wrap round a closed path for ever.
    const bool ramps = length > 0.5f && std::isfinite(leg) && leg > 0.0f;
    if (ramps) {
        const float turn = from - depth / 2.0f;
        ToolpathVert v = writer.vert;
        v.feed = op.rampRate;
        v.spindle = op.spindleSpeed;
        const QList<ToolpathVert> points = RampLegPoints(path, leg, from, turn, v);
        for (const ToolpathVert& p : points) {
            writer.vert = p;
            writer.AddPoint();
        }
        for (qsizetype i = points.size() - 2; i >= 0; --i) {
            writer.vert = points[i];
            writer.vert.z = 2.0f * turn - points[i].z;
            writer.AddPoint();
        }
    }
    currentZ = targetZ;
    writer.vert.x = start.x;
    writer.vert.y = start.y;
    writer.vert.z = targetZ;
    writer.vert.feed = ramps ? op.rampRate : op.plungeRate;
    writer.vert.spindle = op.spindleSpeed;
    writer.AddPoint();
}
