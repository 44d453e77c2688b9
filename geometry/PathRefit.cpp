/*
 * Turns a path into dense polylines and fits new pieces to them. RefitPath works on a clone: it
 * samples each connected run, optionally resamples and smooths it, fits it, and appends the pieces
 * to the emptied clone. Closed runs carry their first point again at the end through every stage,
 * and the fitted loop is joined into one shared vertex last. The sharpest turn found while
 * sampling decides where a closed run is cut open.
 */
#include "geometry/PathRefit.h"

#include "core/CurveFlattening.h"
#include "geometry/CurveFitter.h"
#include "geometry/FreehandAssembly.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float DegToRad = 0.017453292f;
const Point2 PlainControl(1.0f, 0.0f);

// A primitive as a fitter piece, so that the fitter's direction helpers apply.
FittedPiece PieceOf(const PathShape& path, int i)
{
    const Prim& p = path.prims()[i];
    const Vert& a = path.verts()[p.p0];
    const Vert& b = path.verts()[p.p1];
    FittedPiece f;
    f.start = a.pos;
    f.end = b.pos;
    if (p.type == Prim::Bezier) {
        f.kind = FittedPiece::Cubic;
        // The curve leaves its start vertex by c0 and enters its end vertex by c1.
        f.control1 = a.c0;
        f.control2 = b.c1;
    } else {
        f.kind = FittedPiece::Line;
        f.control1 = a.pos;
        f.control2 = b.pos;
    }
    return f;
}

float TurnAngle(const FittedPiece& before, const FittedPiece& after)
{
    const float d = SegmentDirection(before).Dot(SegmentStartDirection(after));
    // Rounding can push the dot product just past 1, where acos would give NaN.
    return std::acos(std::clamp(d, -1.0f, 1.0f));
}

} // namespace

void DensifySegment(QList<Point2>& polyline, const PathShape& path, int primIndex, float tolerance)
{
    const Prim& pr = path.prims()[primIndex];
    const Vert& a = path.verts()[pr.p0];
    const Vert& b = path.verts()[pr.p1];
    QList<Point2> pts;
    if (pr.type == Prim::Bezier)
        FlattenBezier(a.pos, a.c0, b.c1, b.pos, 0.1f * tolerance, pts);
    else
        pts = { a.pos, b.pos };
    const float close = 0.01f * tolerance;
    for (int k = 0; k + 1 < pts.size(); ++k) {
        const Point2 p = pts[k], q = pts[k + 1];
        const float L = (q - p).Length();
        // Steps are at most four tolerances long: a length of 0.1 at tolerance 0.01 gives
        // ceil(2.5) = 3 steps. Counting starts at j = 1 because the segment's start is expected in
        // the list already.
        const int n = std::max(1, int(std::ceil(L / (4.0f * tolerance))));
        for (int j = 1; j <= n; ++j) {
            const Point2 r = p + (q - p) * (float(j) / float(n));
            // Nearly coincident points are dropped, so a primitive of no length adds nothing.
            if (!polyline.isEmpty() && (r - polyline.last()).Length() < close) continue;
            polyline.append(r);
        }
    }
}

QList<FitPolyline> PathToPolylines(const PathShape& path, float tolerance)
{
    QList<FitPolyline> out;
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    int i = 0;
    while (i < P.size()) {
        int last = i;
        // A run continues only while primitives share a vertex index; equal positions alone do not
        // connect them.
        while (last + 1 < P.size() && P[last + 1].p0 == P[last].p1)
            ++last;
        FitPolyline line;
        line.points.append(V[P[i].p0].pos);
        for (int k = i; k <= last; ++k) {
            // Measured before primitive k is sampled, while the last point in the list still
            // stands for the joint between k - 1 and k.
            if (line.points.size() > 1 && k > i) {
                const float turn = TurnAngle(PieceOf(path, k - 1), PieceOf(path, k));
                if (turn > line.sharpAngle) {
                    line.sharpAngle = turn;
                    line.sharpIndex = int(line.points.size()) - 1;
                }
            }
            DensifySegment(line.points, path, k, tolerance);
        }
        const Point2 first = V[P[i].p0].pos;
        const bool closes
            = P[last].p1 == P[i].p0 || (line.points.last() - first).Length() <= 0.01f * tolerance;
        // Four points are three distinct ones plus the repeated first. The last is then
        // overwritten so that both ends match exactly, and the closing joint competes as index 0.
        if (closes && line.points.size() >= 4) {
            line.closed = true;
            line.points.last() = line.points.first();
            const float turn = TurnAngle(PieceOf(path, last), PieceOf(path, i));
            if (turn > line.sharpAngle) {
                line.sharpAngle = turn;
                line.sharpIndex = 0;
            }
        }
        if (line.points.size() > 1) out.append(line);
        i = last + 1;
    }
    return out;
}

// Places points every s along the length, carrying the distance since the last one across corners.
// With s = 1 and segments of 2.5 and 1, points fall at 0, 1, 2 and 3; the remaining 0.5 is not
// above half a step, so the last point moves to the end at 3.5. The spacing must be positive, or
// the inner loop would not advance.
QList<Point2> ResamplePolyline(const FitPolyline& polyline, float s)
{
    const QList<Point2>& in = polyline.points;
    QList<Point2> out;
    if (in.isEmpty()) return out;
    out.append(in.first());
    float carry = 0.0f;
    for (int k = 0; k + 1 < in.size(); ++k) {
        const Point2 a = in[k], b = in[k + 1];
        const float L = (b - a).Length();
        float d = s - carry;
        float lastPlaced = -carry;
        while (d <= L) {
            out.append(L > 0.0f ? Point2::Lerp(a, b, d / L) : a);
            lastPlaced = d;
            d += s;
        }
        carry = L - lastPlaced;
    }
    if (carry > s * 0.5f || out.size() < 2)
        out.append(in.last());
    else
        out.last() = in.last();
    return out;
}

// Replaces each point by the mean of its neighbours, using prefix sums so that the cost does not
// depend on the window's width.
void SmoothPolyline(FitPolyline& polyline, int a, bool closed)
{
    QList<Point2>& pts = polyline.points;
    const int n = int(pts.size()) - (closed ? 1 : 0);
    if (n <= 2) return;
    // Keeps the window of 2a + 1 points from counting any point twice: with n = 10, a is at most
    // 4.
    if (closed) a = std::min(a, (n - 1) / 2);
    if (a <= 0) return;
    // Prefix sums over the points, padded by a on each side (cyclically when closed).
    const int total = n + 2 * a;
    std::vector<double> sx(size_t(total) + 1, 0.0), sy(size_t(total) + 1, 0.0);
    for (int k = 0; k < total; ++k) {
        int idx = k - a;
        if (closed)
            idx = ((idx % n) + n) % n;
        else
            idx = std::clamp(idx, 0, n - 1);
        sx[size_t(k) + 1] = sx[size_t(k)] + pts[idx].x;
        sy[size_t(k) + 1] = sy[size_t(k)] + pts[idx].y;
    }
    QList<Point2> result = pts;
    for (int i = 0; i < n; ++i) {
        // On an open line the window shrinks evenly towards the ends, so the end points stay where
        // they are.
        const int e = closed ? a : std::min({ a, i, n - 1 - i });
        // Point i sits at i + a in the padded sums. For a closed line with a = 2, point 0 averages
        // padded entries 0 to 4, which are points n - 2, n - 1, 0, 1 and 2.
        const int lo = i - e + a, hi = i + e + a; // inclusive, in padded indices
        const double cnt = double(hi - lo + 1);
        result[i] = Point2(float((sx[size_t(hi) + 1] - sx[size_t(lo)]) / cnt),
            float((sy[size_t(hi) + 1] - sy[size_t(lo)]) / cnt));
    }
    if (closed) result[n] = result[0];
    pts = result;
}

PathShape* RefitPath(PathShape* path, const RefitSettings& settings)
{
    // Written as a negated comparison so that a NaN tolerance is refused as well.
    if (!path || path->prims().isEmpty() || !(settings.tolerance > 0.0f)) return nullptr;
    auto* clone = static_cast<PathShape*>(path->Clone(nullptr));
    clone->BakeTransform(0);
    // The runs must be sampled before the clone's lists are emptied, because the clone is both
    // their source and the place for the result.
    QList<FitPolyline> runs = PathToPolylines(*clone, settings.tolerance);
    clone->Verts.list.clear();
    clone->Prims.list.clear();

    CurveFitParams params;
    params.tolerance = settings.tolerance;
    params.kinds = CurveFitParams::AllKinds;
    params.cornerAngle = settings.cornerAngle;
    params.spanFactor = 3.0f;

    for (FitPolyline& p : runs) {
        if (settings.smoothing > 0.0f) {
            // At least eight steps fit in the smoothing length, so the half window is 4 or more:
            // smoothing 0.08 at tolerance 0.01 gives s = 0.01 and a half window of 4.
            const float s = std::min(4.0f * settings.tolerance, settings.smoothing / 8.0f);
            p.points = ResamplePolyline(p, s);
            SmoothPolyline(p, int(std::lround(settings.smoothing * 0.5f / s)), p.closed);
            // Resampling has renumbered the points, so the old index no longer marks the corner; a
            // closed run then takes the branch without a cut.
            p.sharpIndex = -1;
        }
        QList<FittedPiece> pieces;
        bool smoothClosure = false;
        bool cornerStart = false;
        if (p.closed && p.sharpIndex >= 0 && p.sharpAngle > settings.cornerAngle * DegToRad) {
            const int n = int(p.points.size());
            // Starts the loop at its corner and drops the repeated point. With 5 points and the
            // corner at 2, the order becomes 2, 3, 0, 1, 2.
            QList<Point2> rotated = p.points.mid(p.sharpIndex, n - 1 - p.sharpIndex);
            rotated.append(p.points.mid(0, p.sharpIndex + 1));
            FitCurves(rotated, 0, int(rotated.size()) - 1, params, pieces, nullptr, nullptr);
            cornerStart = true;
        } else if (p.closed) {
            smoothClosure = PathEndDirections(p.points, params, pieces);
        } else {
            FitCurves(p.points, 0, int(p.points.size()) - 1, params, pieces, nullptr, nullptr);
        }
        if (pieces.isEmpty()) continue;
        const int f = int(clone->verts().size());
        clone->AddVert(Vert(pieces.first().start, PlainControl, PlainControl, 0));
        for (int k = 0; k < pieces.size(); ++k) {
            // The last vertex is the joint with the piece before, so its flag is set before the
            // next piece adds another vertex.
            if (k > 0) clone->Verts.list.last().flags = pieces[k].corner ? 0 : 1;
            AppendFreehandPiece(*clone, pieces[k]);
        }
        // The end vertex duplicates vertex f: its incoming control moves to f, and the last
        // primitive is pointed there. Indices count from f because earlier runs share the list. A
        // run of only two vertices keeps both.
        if (p.closed && clone->verts().size() - f > 2) {
            QList<Vert>& V = clone->Verts.list;
            const Point2 incoming = V.last().c1;
            V.removeLast();
            V[f].c1 = incoming;
            V[f].flags = cornerStart ? 0 : (smoothClosure ? 1 : 0);
            clone->Prims.list.last().p1 = f;
        }
        clone->MarkModified();
        clone->NotifyDependents();
    }
    clone->InvalidateAll();
    clone->UpdateBounds(0);
    return clone;
}
