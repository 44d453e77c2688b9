/*
 * Writes the points that take the tool down into the material before the trochoid loops begin. The
 * entry type picks a straight drop, a ramp along a row, or a helix round a circle or along a
 * contour; ramp and helix both take their slope from the clamped ramp angle. Rows, tab spans, loop
 * radius and loop direction are read from the shared Trochoid() state, so a caller sets them
 * first. Points go out through the writer's current vertex, which carries position, height and
 * feed from one step to the next. A flat spiral that opens a hole out to the loop radius uses the
 * same state.
 */
#include "cnc/trochoid/TrochoidEntry.h"

#include "cnc/Cut_Cnc.h"
#include "cnc/ToolpathWriter.h"
#include "core/CurveFlattening.h"
#include "geometry/Clipper.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int EntryPlunge = 0;
constexpr int EntryZigZag = 1;
constexpr float DegToRad = 0.017453292f;

// Keeps the tangent positive and finite, since the callers divide by it: 0 degrees becomes 1, with
// a tangent of about 0.0175, and 90 becomes 89.
float LimitedRampAngle(float degrees)
{
    return std::clamp(degrees, 1.0f, 89.0f);
}

// Leaves the feed as it is, so a caller sets it before the first point.
void EmitZ(ToolpathWriter& writer, const Point2& p, float z)
{
    writer.vert.x = p.x;
    writer.vert.y = p.y;
    writer.vert.z = z;
    writer.AddPoint();
}

// A negative row means row 0, and a row past the end gives null. The pointer goes into the shared
// list and holds only until that list changes.
const TrochoidRow* RowAt(int row)
{
    const QList<TrochoidRow>& rows = Trochoid().rows;
    if (row < 0) row = 0;
    return row < rows.size() ? &rows[row] : nullptr;
}

} // namespace

void TrochoidEntry(int row, float position, float fromZ, float toZ, const Cut_Cnc& op, ToolpathWriter& writer,
    PathShape* contour)
{
    const TrochoidState& T = Trochoid();
    // Moves down to fromZ but not up: a tool already at or below it keeps its height.
    if (fromZ < writer.vert.z) {
        writer.vert.z = fromZ;
        writer.vert.feed = 0.0f;
        writer.AddPoint();
    }
    switch (op.cutEntryType) {
    case EntryPlunge:
        writer.vert.z = toZ;
        writer.vert.feed = op.plungeRate;
        writer.AddPoint();
        return;
    case EntryZigZag:
        writer.vert.feed = op.rampRate;
        ZigZagRampEntry(op.rampAngle, fromZ, toZ, position, row, writer);
        return;
    default:
        break;
    }
    const float g = std::tan(LimitedRampAngle(op.rampAngle) * DegToRad);
    // A turn drops at most 2 * radius * tan(angle). The circle is pi times as long as that
    // diameter, so a circular helix comes out flatter than the ramp angle. At 45 degrees with
    // radius 2, a drop of 9 gives 9 / 4 = 2.25, so 3 turns.
    const int turns = std::max(1, int(std::ceil(std::fabs(toZ - fromZ) / (g * 2.0f * T.loopRadius))));
    float start = 0.0f;
    if (const TrochoidRow* r = RowAt(row); r && !r->segmentDirections.isEmpty()) {
        // A position at the row's very end truncates to the segment count, hence the clamp to the
        // last segment.
        const int seg = std::clamp(int(position), 0, int(r->segmentDirections.size()) - 1);
        start = NormalAngle(r->segmentDirections[seg]);
    }
    writer.vert.feed = op.rampRate;
    if (contour) {
        HelixAlongContour(*contour, fromZ, toZ, turns, writer);
        return;
    }
    // The writer's point is the circle's centre. It is copied first because EmitZ overwrites it
    // with each point.
    const float cx = writer.vert.x, cy = writer.vert.y;
    const float R = T.loopRadius;
    if (!(R > 0.0f)) return;
    const double H = double(turns) * 2.0 * std::numbers::pi;
    // An angle step of sqrt(0.08 / R) keeps the chords within about 0.01 of the circle, as R *
    // step * step / 8 = 0.01. For R = 2 the step is 0.2, so one turn takes ceil(31.4) = 32 chords.
    const int w = int(std::ceil(H / std::sqrt(0.08 / double(R))));
    const double sign = T.reverseLoops ? -1.0 : 1.0;
    for (int i = 0; i <= w; ++i) {
        const double a = double(start) + sign * double(i) * H / double(w);
        EmitZ(writer, Point2(cx + R * float(std::cos(a)), cy + R * float(std::sin(a))),
            fromZ + (toZ - fromZ) * float(i) / float(w));
    }
}

// Adds the rest of the start segment, the whole segments between and the used part of the end
// segment. With lengths 10, 20, 30, going from 0.5 to 2.5 gives 5 + 20 + 15 = 40. With limit 12
// the result is 25, which says only that the limit is passed.
float RowDistanceBetween(float start, float end, float limit, const QList<float>& lengths)
{
    const int n = int(lengths.size());
    if (n == 0) return 0.0f;
    const int i = std::clamp(int(start), 0, n - 1), k = std::clamp(int(end), 0, n - 1);
    // When end lies behind start in the same segment, the sum goes round the whole row instead:
    // from 1.8 to 1.2 over 10, 20, 30 it is 4 + 30 + 10 + 4 = 48.
    if (i == k && start <= end) return (end - start) * lengths[i];
    float sum = lengths[i] * (float(i + 1) - start);
    if (sum > limit) return sum;
    int s = i + 1;
    if (start > end) {
        for (; s < n; ++s) {
            sum += lengths[s];
            if (sum > limit) return sum;
        }
        s = 0;
    }
    for (; s < k; ++s) {
        sum += lengths[s];
        if (sum > limit) return sum;
    }
    return sum + (end - float(k)) * lengths[k];
}

// Lays the first leg from the row's geometry, then makes the way back and the repeats by replaying
// the height differences of the points already written. If the row or the writer has no path, the
// tool drops straight to toZ.
void ZigZagRampEntry(float rampAngle, float fromZ, float toZ, float position, int row, ToolpathWriter& writer)
{
    const TrochoidState& T = Trochoid();
    const TrochoidRow* R = RowAt(row);
    Toolpath* tp = writer.path();
    if (!R || !R->path || R->segmentLengths.isEmpty() || !tp) {
        writer.vert.z = toZ;
        writer.AddPoint();
        return;
    }
    const int rowIndex = std::max(row, 0);
    const float h = std::tan(LimitedRampAngle(rampAngle) * DegToRad);
    const float dz = std::fabs(toZ - fromZ);
    // Length of one leg: forward and back together cover dz / tan(angle).
    float o = dz / (2.0f * h);

    float m = -1.0f;
    bool hasTab = false;
    float firstTab = 0.0f;
    for (const PathSpan& s : T.tabSpans) {
        if (s.row != rowIndex) continue;
        if (!hasTab) firstTab = s.Start();
        hasTab = true;
        // The first span found beyond the position wins, so a row's tab spans need to be in
        // ascending order. If all of them lie behind, the distance wraps round to the first one.
        if (s.Start() > position + 1e-6f) {
            m = RowDistanceBetween(position, s.Start(), o, R->segmentLengths);
            break;
        }
    }
    if (m < 0.0f) m = hasTab ? RowDistanceBetween(position, firstTab, o, R->segmentLengths) : R->length;
    int u = 1;
    if (o > m && m > 0.0f) {
        // Shorter legs, repeated: dz = 5 at 45 degrees gives o = 2.5; with room for 1 that becomes
        // u = 3 and o = 5 / 6, about 0.83.
        u = int(std::ceil(o / m));
        o = dz / (2.0f * h * float(u));
    }

    const PathShape& P = *R->path;
    const QList<Prim>& prims = P.prims();
    const QList<Vert>& V = P.verts();
    const int n = int(prims.size());
    const float dzLeg = (toZ - fromZ) / (2.0f * float(u));
    // The vertex at the ramp's start: the writer's point, present or about to be.
    writer.AddPoint();
    tp = writer.path();
    // Index just past the start vertex, so the way back has to end at w - 1.
    const int w = int(tp->verts.size());
    int seg = std::clamp(int(position), 0, n - 1);
    // Distance from the start to the end of the current segment. While the leg reaches that far,
    // the segment's end is written and the walk goes on, wrapping at the row's end.
    float E = R->segmentLengths[seg] * (float(seg + 1) - position);
    float running = 0.0f;
    for (int guard = 0; o >= E && guard < 100000 && o > 0.0f; ++guard) {
        const Prim& pr = prims[seg];
        if (pr.type == Prim::Bezier) {
            QList<Point2> pts;
            const Point2 a = V[pr.p0].pos, b = V[pr.p1].pos;
            FlattenBezier(a, V[pr.p0].c0, V[pr.p1].c1, b, 0.5f * T.loopRadius, pts);
            running = E - R->segmentLengths[seg];
            Point2 last = a;
            for (qsizetype k = 1; k < pts.size(); ++k) {
                const float d = std::sqrt((pts[k] - last).LengthSquared());
                running += d;
                if (d < 0.001f) continue;
                EmitZ(writer, pts[k], fromZ + dzLeg * running / o);
                last = pts[k];
            }
        } else {
            EmitZ(writer, V[pr.p1].pos, fromZ + dzLeg * E / o);
        }
        seg = (seg + 1) % n;
        E += R->segmentLengths[seg];
    }
    {
        const Prim& pr = prims[seg];
        const float len = R->segmentLengths[seg];
        // Fraction of the segment at which the leg stops: from 0.5 on a length of 10, E is 5, and
        // a leg of 2 gives 1 - 3 / 10 = 0.7.
        const float f = len > 0.0f ? 1.0f - (E - o) / len : 1.0f;
        const Point2 p = pr.type == Prim::Bezier
            ? BezierPoint(V[pr.p0].pos, V[pr.p0].c0, V[pr.p1].c1, V[pr.p1].pos, f)
            : Point2::Lerp(V[pr.p0].pos, V[pr.p1].pos, f);
        EmitZ(writer, p, fromZ + dzLeg);
        tp = writer.path();
        if (!tp->verts.isEmpty()) tp->verts.last().z = fromZ + dzLeg;
        writer.vert.z = fromZ + dzLeg;
    }
    // Back over the same points, descending at the same rate.
    const QList<ToolpathVert> leg = writer.path()->verts;
    // The copied list stays fixed while EmitZ appends. Adding the forward drops in reverse keeps
    // the tool descending: forward heights 0, -1, -2.5 are followed by -4 and -5 on the way back.
    for (int i = int(leg.size()) - 2; i >= w - 1 && i >= 0; --i)
        EmitZ(writer, Point2(leg[i].x, leg[i].y), writer.vert.z + (leg[i + 1].z - leg[i].z));
    if (u > 1) {
        const QList<ToolpathVert> zig = writer.path()->verts;
        const int end = int(zig.size());
        for (int rep = 1; rep < u; ++rep)
            for (int k = std::max(w, 1); k < end; ++k)
                EmitZ(writer, Point2(zig[k].x, zig[k].y), writer.vert.z + (zig[k].z - zig[k - 1].z));
    }
    tp = writer.path();
    // Summed differences carry rounding, so the final height is set outright.
    if (!tp->verts.isEmpty()) tp->verts.last().z = toZ;
    writer.vert.z = toZ;
}

void HelixAlongContour(PathShape& contour, float fromZ, float toZ, int turns, ToolpathWriter& writer)
{
    const TrochoidState& T = Trochoid();
    if (contour.prims().isEmpty() || turns < 1) return;
    const Rect2 bounds = contour.GetBounds();
    float e = T.loopRadius;
    if (bounds.width <= T.loopRadius) e = bounds.width * 0.5f;
    const Point2 first = contour.verts()[contour.prims().first().p0].pos;

    // The contour's area within the circle at its start.
    QList<Point2> ring;
    {
        // Clipper works on integers, so coordinates are held to 1/2048: 1.5 becomes 3072.
        constexpr double Scale = 2048.0;
        const auto toInt = [](const Point2& p) {
            return ClipperLib::IntPoint(
                ClipperLib::cInt(std::llround(p.x * Scale)), ClipperLib::cInt(std::llround(p.y * Scale)));
        };
        ClipperLib::Path circle, area;
        const int n = std::max(16, TrochoidLoopSegments(e));
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * std::numbers::pi * i / n;
            circle.push_back(toInt(first + Point2(e * float(std::cos(a)), e * float(std::sin(a)))));
        }
        for (const Prim& p : contour.prims())
            area.push_back(toInt(contour.verts()[p.p0].pos));
        ClipperLib::Clipper clipper;
        clipper.AddPath(area, ClipperLib::Subject, true);
        clipper.AddPath(circle, ClipperLib::Clip, true);
        ClipperLib::Paths out;
        if (e > 0.0f
            && clipper.Execute(ClipperLib::Intersection, out, ClipperLib::NonZero, ClipperLib::NonZero)
            && !out.empty() && out.front().size() >= 3) {
            for (const ClipperLib::IntPoint& q : out.front())
                ring.append(Point2(float(double(q.X) / Scale), float(double(q.Y) / Scale)));
            // Twice the signed area. Its sign shows whether the clipped ring runs against the
            // contour and must be reversed to keep the contour's direction.
            double area2 = 0.0;
            for (qsizetype i = 0; i < ring.size(); ++i) {
                const Point2& a = ring[i];
                const Point2& b = ring[(i + 1) % ring.size()];
                area2 += double(a.x) * b.y - double(b.x) * a.y;
            }
            if ((area2 > 0.0) != (contour.SignedArea(nullptr) > 0.0f)) std::reverse(ring.begin(), ring.end());
        }
    }
    if (ring.isEmpty())
        for (const Prim& p : contour.prims())
            ring.append(contour.verts()[p.p0].pos);
    // Start at the corner nearest the contour's first vertex.
    qsizetype best = 0;
    float bestSq = 3.4e38f;
    for (qsizetype i = 0; i < ring.size(); ++i) {
        const float sq = (ring[i] - first).LengthSquared();
        if (sq < bestSq) {
            bestSq = sq;
            best = i;
            if (sq < 1e-12f) break;
        }
    }
    std::rotate(ring.begin(), ring.begin() + best, ring.end());
    const qsizetype n = ring.size();
    QList<float> cumulative;
    float total = 0.0f;
    for (qsizetype i = 0; i < n; ++i) {
        total += std::sqrt((ring[(i + 1) % n] - ring[i]).LengthSquared());
        // Length up to the end of edge i, which is the height measure for ring point i + 1.
        cumulative.append(total);
    }
    if (!(total > 0.0f)) total = 1.0f;
    const float dz = (toZ - fromZ) / float(turns);
    // Height follows length: on a square with sides of 10 and dz = -2, the corners of a turn lie
    // 0.5, 1, 1.5 and 2 down, and the next turn starts at the height where this one ended.
    for (int F = 0; F < turns; ++F) {
        EmitZ(writer, ring[0], fromZ + float(F) * dz);
        for (qsizetype i = 0; i < n; ++i)
            EmitZ(writer, ring[(i + 1) % n], fromZ + (cumulative[i] / total + float(F)) * dz);
    }
}

void SpiralOut(float angle, const Point2& centre, ToolpathWriter& writer)
{
    const TrochoidState& T = Trochoid();
    if (!(T.loopRadius > 0.0f) || !(T.stepSize > 0.0f)) return;
    // Whole turns, with the radius growing by no more than stepSize in each: radius 5 and step 2
    // give 3 turns of about 1.67.
    const int b = int(std::ceil(T.loopRadius / T.stepSize));
    float radius = 0.0f;
    for (int i = 1; i <= b; ++i) {
        const float ri = float(i) * T.loopRadius / float(b);
        const int n = TrochoidLoopSegments(ri);
        const double delta = (T.reverseLoops ? -2.0 : 2.0) * std::numbers::pi / n;
        // Each turn restarts from the given angle and makes a full circle, so rounding in the
        // angle does not build up from turn to turn.
        double a = angle;
        for (int k = 0; k < n; ++k) {
            a += delta;
            radius += T.loopRadius / float(b * n);
            EmitAt(writer, centre + Point2(radius * float(std::cos(a)), radius * float(std::sin(a))));
        }
    }
}
