/*
 * Measures and walks a path by distance. Curves are measured as chains of short chords, whose
 * parameter step SampleStep picks once per curve. The walker's state is the current prim, a
 * parameter t on it and, for lines, the distance already covered; the advance methods update these
 * together and the point getters only read them. SetPath must come first, and the path must
 * outlive the walk because only a pointer is kept. Advance and NextPrim measure with the path's
 * transform applied, while the line-only pair measures untransformed coordinates.
 */
#include "geometry/PathWalker.h"

#include "core/BezierMath.h"
#include "core/GeometryMeasures.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <cmath>

namespace {

// Curves whose points coincide never pass the flatness test; the halving stops
// here instead, which still samples any real curve finely enough.
constexpr int MaxStepHalvings = 24;

// Halves the step until the point at s lies within 0.001 of the chord from the start to the point
// at 2s. The first test uses 1/3 and 2/3, the next 1/6 and 1/3, so each round reuses the previous
// point. A straight curve returns 1/3 at once.
float SampleStep(const Point2& p0, const Point2& c0, const Point2& c1, const Point2& p1)
{
    float s = 1.0f / 3.0f;
    Point2 p = BezierPoint(p0, c0, c1, p1, s);
    Point2 q = BezierPoint(p0, c0, c1, p1, 2.0f / 3.0f);
    for (int i = 0; i < MaxStepHalvings; ++i) {
        const float dist = PointLineDistance(p, p0, q);
        if (dist < 0.001f) break;
        q = p;
        s *= 0.5f;
        p = BezierPoint(p0, c0, c1, p1, s);
    }
    return s;
}

struct WorldPrim
{
    Point2 p0, c0, c1, p1;
};

// The outgoing handle comes from the start vertex and the incoming one from the end vertex. Lines
// get handles too, which their callers ignore.
WorldPrim WorldPoints(const PathShape& path, const Prim& prim)
{
    const QList<Vert>& v = path.verts();
    const Matrix2& m = path.Transform;
    return { m.Map(v[prim.p0].pos), m.Map(v[prim.p0].c0), m.Map(v[prim.p1].c1), m.Map(v[prim.p1].pos) };
}

Point2 TangentWithVanishingEnd(const WorldPrim& w, float u)
{
    // A curve's tangent at its end is proportional to p1 - c1, so it has no usable direction when
    // the handle sits on the end point. Within 0.1 units of it, the direction is taken slightly
    // earlier.
    if (u > 0.98f && (w.p1 - w.c1).LengthSquared() < 0.01f) u = 0.98f;
    return BezierTangent(w.p0, w.c0, w.c1, w.p1, u);
}

} // namespace

float BezierLength(const Point2& p0, const Point2& c0, const Point2& c1, const Point2& p1)
{
    const float s = SampleStep(p0, c0, c1, p1);
    double sum = 0.0;
    Point2 prev = p0;
    float u = 0.0f;
    while (u < 1.0f) {
        // The clamp makes the last chord end exactly on the curve's end, whatever the step.
        u = std::min(1.0f, u + s);
        const Point2 next = BezierPoint(p0, c0, c1, p1, u);
        sum += (next - prev).Length();
        prev = next;
    }
    return float(sum);
}

// If the curve ends first, t becomes exactly 1 and the result is less than d; callers use that to
// carry the remainder onward. A zero, negative or NaN d leaves t unchanged.
float BezierAdvance(const Point2& p0, const Point2& c0, const Point2& c1, const Point2& p1, float& t, float d)
{
    const float s = SampleStep(p0, c0, c1, p1);
    Point2 prev = BezierPoint(p0, c0, c1, p1, t);
    if (!(d > 0.0f)) return 0.0f;
    double sum = 0.0;
    while (t < 1.0f) {
        const float next = std::min(1.0f, t + s);
        const Point2 np = BezierPoint(p0, c0, c1, p1, next);
        const float g = (np - prev).Length();
        if (sum + g >= d) {
            // Interpolates inside the chord that would overshoot. With d = 5, 3 already walked and
            // a chord of 4, m is 0.5 and t moves half a step.
            const float m = g > 0.0f ? float((d - sum) / g) : 1.0f;
            t = t + (next - t) * m;
            return float(sum + m * g);
        }
        t = next;
        sum += g;
        prev = np;
    }
    return float(sum);
}

// Restarts at the first prim. The wrap setting is kept, so it can be set before or after this
// call.
void PathWalker::SetPath(const Shape* shape)
{
    path = shape ? const_cast<Shape*>(shape)->GetPath() : nullptr;
    distance = lineOffset = t = 0.0f;
    primIndex = 0;
    newContour = true;
}

float PathWalker::PrimLength() const
{
    const Prim& prim = path->prims()[primIndex];
    const WorldPrim w = WorldPoints(*path, prim);
    if (prim.type == Prim::Line) return (w.p1 - w.p0).Length();
    if (prim.type == Prim::Bezier) return BezierLength(w.p0, w.c0, w.c1, w.p1);
    return 0.0f;
}

// Measures the straight distance between the end vertices without looking at the prim type, so it
// suits paths made of lines.
float PathWalker::LocalLineLength(int index) const
{
    const Prim& prim = path->prims()[index];
    const QList<Vert>& v = path->verts();
    return (v[prim.p1].pos - v[prim.p0].pos).Length();
}

// Call after primIndex has moved. Two different vertices at exactly the same position still count
// as connected. The flag is only ever raised here; clearing it is up to the caller.
void PathWalker::MarkContourChange(int oldIndex)
{
    const QList<Prim>& prims = path->prims();
    const QList<Vert>& v = path->verts();
    const int end = prims[oldIndex].p1;
    const int start = prims[primIndex].p0;
    if (start != end && (v[start].pos.x != v[end].pos.x || v[start].pos.y != v[end].pos.y)) newContour = true;
}

bool PathWalker::Advance(float d, bool allowNegative)
{
    if (!allowNegative && d < 0.0f) return false;
    if (!path) return true;
    const QList<Prim>& prims = path->prims();
    const int count = int(prims.size());
    if (d == 0.0f) {
        // A zero distance means settling on a prim that has a direction: zero-length prims are
        // skipped. Running off the end returns to the first prim and reports false.
        while (primIndex < count) {
            const Prim& prim = prims[primIndex];
            if (prim.type != Prim::Line && prim.type != Prim::Bezier) return false;
            const WorldPrim w = WorldPoints(*path, prim);
            float len = (w.p1 - w.p0).Length();
            // A curve that starts and ends at one point can still be a real loop, so its handle
            // lengths decide whether it is degenerate.
            if (prim.type == Prim::Bezier && len == 0.0f)
                len += (w.c0 - w.p0).Length() + (w.c1 - w.p1).Length();
            if (std::isnan(len) || len > 0.0f) return true;
            if (++primIndex == count) {
                primIndex = 0;
                return false;
            }
        }
        return true;
    }
    while (d > 1e-9f && primIndex < count) {
        const Prim& prim = prims[primIndex];
        const WorldPrim w = WorldPoints(*path, prim);
        if (prim.type == Prim::Line) {
            const float len = (w.p1 - w.p0).Length();
            // A walk ending exactly on the end of a line moves on to the next prim. With length 10
            // and offset 4, d = 3 stops at t = 0.7, while d = 8 uses up 6 and carries 2 over.
            if (len > lineOffset + d) {
                lineOffset += d;
                distance += d;
                t = lineOffset / len;
                break;
            }
            const float rest = len - lineOffset;
            distance += rest;
            lineOffset = t = 0.0f;
            d -= rest;
        } else if (prim.type == Prim::Bezier) {
            const float walked = BezierAdvance(w.p0, w.c0, w.c1, w.p1, t, d);
            d -= walked;
            distance += walked;
            // Short of the curve's end, the distance is used up apart from rounding; the loop
            // condition decides whether what is left still matters.
            if (t != 1.0f) continue;
            t = 0.0f;
        } else {
            return false;
        }
        if (++primIndex == count) {
            primIndex = 0;
            if (!wrap) return false;
        }
    }
    return true;
}

// Returns false once the walk has passed the end of the path, even though with wrap set it
// continues from the first prim and finishes the distance. A zero distance returns before the
// contour flag is cleared.
bool PathWalker::AdvanceOnLines(float d, bool allowNegative)
{
    if (!allowNegative && d < 0.0f) return false;
    if (d == 0.0f || !path) return true;
    newContour = false;
    bool result = true;
    const int count = int(path->prims().size());
    while (d > 1e-9f && primIndex < count) {
        const float len = LocalLineLength(primIndex);
        if (len > lineOffset + d) {
            lineOffset += d;
            distance += d;
            t = lineOffset / len;
            break;
        }
        const float rest = len - lineOffset;
        distance += rest;
        lineOffset = t = 0.0f;
        const int old = primIndex;
        if (++primIndex == count) {
            if (!wrap) {
                // Without wrap the walker stays on the end of the last line, so the getters report
                // the end point. Advance goes back to the first prim instead.
                primIndex = old;
                lineOffset = len;
                t = 1.0f;
                return false;
            }
            primIndex = 0;
            result = false;
        }
        MarkContourChange(old);
        d -= rest;
    }
    return result;
}

// Goes round to the first prim regardless of the wrap setting; false tells the caller that this
// happened. The contour flag is not cleared first, unlike in NextLinePrim.
bool PathWalker::NextPrim()
{
    const int count = int(path->prims().size());
    distance += PrimLength() - lineOffset;
    lineOffset = t = 0.0f;
    const int old = primIndex;
    bool result = true;
    if (++primIndex == count) {
        primIndex = 0;
        result = false;
    }
    MarkContourChange(old);
    return result;
}

bool PathWalker::NextLinePrim()
{
    newContour = false;
    const int count = int(path->prims().size());
    distance += LocalLineLength(primIndex) - lineOffset;
    lineOffset = t = 0.0f;
    const int old = primIndex;
    bool result = true;
    if (++primIndex == count) {
        primIndex = 0;
        result = false;
    }
    MarkContourChange(old);
    return result;
}

// Checks the prim and vertex indexes before reading them. On failure it logs the reason and leaves
// out untouched, so the caller should initialise it.
void PathWalker::GetPoint(Point2& out) const
{
    const QList<Prim>& prims = path->prims();
    if (primIndex < 0 || primIndex >= prims.size()) {
        qDebug() << "PathWalker::GetPoint"
                 << " bad primIndex";
        return;
    }
    const Prim& prim = prims[primIndex];
    const qsizetype nv = path->verts().size();
    const bool p0ok = prim.p0 >= 0 && prim.p0 < nv;
    const bool p1ok = prim.p1 >= 0 && prim.p1 < nv;
    if (p0ok && p1ok && prim.type == Prim::Line) {
        const WorldPrim w = WorldPoints(*path, prim);
        out = Point2::Lerp(w.p0, w.p1, t);
        return;
    }
    if (p0ok && p1ok && prim.type == Prim::Bezier) {
        const WorldPrim w = WorldPoints(*path, prim);
        out = BezierPoint(w.p0, w.c0, w.c1, w.p1, t);
        return;
    }
    const char* what = !p0ok ? " bad prim.p0 index" : !p1ok ? " bad prim.p1 index" : " bad prim type";
    qDebug() << "PathWalker::GetPoint" << what;
}

// Needs a valid current prim, as nothing is checked here. The direction is not normalised: for a
// line it is as long as the line itself.
void PathWalker::GetPointAndDirection(Point2& point, Point2& direction) const
{
    const Prim& prim = path->prims()[primIndex];
    const WorldPrim w = WorldPoints(*path, prim);
    if (prim.type == Prim::Line) {
        point = Point2::Lerp(w.p0, w.p1, t);
        direction = w.p1 - w.p0;
    } else if (prim.type == Prim::Bezier) {
        point = BezierPoint(w.p0, w.c0, w.c1, w.p1, t);
        direction = TangentWithVanishingEnd(w, t);
    }
}

// Reads the last prim whatever the walker's position, so the path must have at least one.
void PathWalker::GetEndPointAndDirection(Point2& point, Point2& direction) const
{
    const Prim& prim = path->prims().last();
    const WorldPrim w = WorldPoints(*path, prim);
    if (prim.type == Prim::Line) {
        point = w.p1;
        direction = w.p1 - w.p0;
    } else if (prim.type == Prim::Bezier) {
        point = w.p1;
        direction = TangentWithVanishingEnd(w, 1.0f);
    }
}
