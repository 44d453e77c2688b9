/*
 * Holds the trochoidal layer's one shared record and the small geometry helpers around it. AheadOf
 * and NormalAngle read reverseLoops from that record, so it has to be set before they are called.
 * TracePathBetween walks a path's primitives and sends its points through EmitAt to the writer.
 */
#include "cnc/trochoid/TrochoidState.h"

#include "cnc/ToolpathWriter.h"
#include "shapes/PathShape.h"

#include <QDebug>

#include <cmath>
#include <numbers>

// Forward, the result lies in [loopAngle, loopAngle + turn); reversed, in (loopAngle - turn,
// loopAngle]. Forward with loopAngle 7, a target of 0 climbs to 6.28 and then 12.57.
float AheadOf(float target, float loopAngle)
{
    constexpr float turn = 2.0f * std::numbers::pi_v<float>;
    if (!Trochoid().reverseLoops) {
        while (target < loopAngle)
            target += turn;
        while (target - turn >= loopAngle)
            target -= turn;
    } else {
        while (target > loopAngle)
            target -= turn;
        while (target + turn <= loopAngle)
            target += turn;
    }
    return target;
}

bool PathSpan::Contains(float x) const
{
    constexpr float e = 1e-6f;
    const float s = Start(), t = End();
    if (s <= t) return x + e > s && t + e > x;
    // A span from 8.5 to 1.25 wraps: 9 and 0.5 lie in it, 4 does not.
    return x + e > s || t + e > x;
}

void PathSpan::DebugPrint() const
{
    qDebug().nospace() << "span " << Start() << " (" << startPoint.x << ", " << startPoint.y << ") to "
                       << End() << " (" << endPoint.x << ", " << endPoint.y << ") row " << row << " corner "
                       << corner << " next " << next;
}

TrochoidRow TrochoidRow::Of(PathShape* path)
{
    TrochoidRow row;
    row.path = path;
    if (!path) return row;
    const QList<Prim>& P = path->prims();
    const QList<Vert>& V = path->verts();
    row.segmentLengths.reserve(P.size());
    row.segmentDirections.reserve(P.size());
    for (const Prim& p : P) {
        const Point2 d = V[p.p1].pos - V[p.p0].pos;
        const float l = std::sqrt(d.LengthSquared());
        row.segmentLengths.append(l);
        // A zero-length primitive still gets an entry, so both lists keep the path's primitive
        // indices.
        row.segmentDirections.append(l > 0.0f ? d / l : Point2(1.0f, 0.0f));
        row.length += l;
    }
    return row;
}

float TrochoidState::ChordSine(float loopRadius)
{
    if (!(loopRadius > 0.0f)) return 0.0f;
    // The cosine of half the angle whose chord strays 0.01 from the circle; the return value is
    // the sine of the whole angle. Radius 0.5 gives 0.98 and about 0.39. Below radius 0.005 the
    // square of a exceeds 1, hence the max.
    const float a = (loopRadius - 0.01f) / loopRadius;
    return 2.0f * a * std::sqrt(std::max(0.0f, 1.0f - a * a));
}

TrochoidState& Trochoid()
{
    static TrochoidState state;
    return state;
}

int TrochoidLoopSegments(float radius)
{
    if (!(radius > 0.01f)) return 4;
    const double angle = std::acos((double(radius) - 0.01) / double(radius));
    // Radius 0.5: the half angle is about 0.2003, and 6.283 / 0.4007 = 15.7 rounds up to 16.
    const int n = int(std::ceil(2.0 * std::numbers::pi / (2.0 * angle)));
    return std::max(n, 4);
}

float NormalAngle(const Point2& d)
{
    return Trochoid().reverseLoops ? std::atan2(d.x, -d.y) : std::atan2(-d.x, d.y);
}

Point2 PrimDirection(const PathShape& path, int primitive)
{
    const QList<Prim>& P = path.prims();
    if (primitive < 0 || primitive >= P.size()) return Point2(1.0f, 0.0f);
    Point2 d = path.verts()[P[primitive].p1].pos - path.verts()[P[primitive].p0].pos;
    const float l = std::sqrt(d.LengthSquared());
    return l > 0.0f ? d / l : Point2(1.0f, 0.0f);
}

Point2 PointOnPrim(const PathShape& path, int primitive, float fraction)
{
    const QList<Prim>& P = path.prims();
    if (P.isEmpty()) return {};
    primitive = std::clamp(primitive, 0, int(P.size()) - 1);
    return Point2::Lerp(path.verts()[P[primitive].p0].pos, path.verts()[P[primitive].p1].pos, fraction);
}

void EmitAt(ToolpathWriter& writer, const Point2& p)
{
    writer.vert.x = p.x;
    writer.vert.y = p.y;
    writer.AddPoint();
}

void TracePathBetween(
    const PathShape& path, float a, int b, float c, int e, int flags, ToolpathWriter& writer)
{
    const QList<Prim>& P = path.prims();
    const int n = int(P.size());
    if (n == 0 || b < 0 || e < 0 || b >= n || e >= n) return;
    // Backwards within one primitive emits nothing; it is not taken as a full lap.
    if (b == e && a > c) return;
    if ((flags & TraceStart) && a != 0.0f) EmitAt(writer, PointOnPrim(path, b, a));
    const auto endOf = [&](int i) { return path.verts()[P[i].p1].pos; };
    int from = b;
    if (e < b) {
        // With 4 primitives, b = 3 and e = 1, the ends of 3 and 0 are emitted before the end
        // point.
        for (int i = b; i < n; ++i)
            EmitAt(writer, endOf(i));
        from = 0;
    }
    for (int i = from; i < e; ++i)
        EmitAt(writer, endOf(i));
    // At fraction 1 the end point is the primitive's end vertex, which the
    // walk above stops short of.
    if (flags & TraceEnd) EmitAt(writer, PointOnPrim(path, e, c));
}
