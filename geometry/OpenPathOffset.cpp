/*
 * Offsets an open polyline to one side and removes the loops that the offset itself creates. The
 * source is first reduced to distinct points, then each segment is shifted along its normal and
 * neighbours are joined corner by corner into a raw outline. Crossings of that outline are
 * compared with crossings of the source and with edges that run backwards, to decide which loops
 * to cut. What remains replaces the geometry of a clone of the input path.
 */
#include "geometry/OpenPathOffset.h"

#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>

namespace {

// Serves both as a distance and as the smallest cross product of two unit directions that counts
// as a turn.
constexpr double Coincident = 1e-9;

double Cross(const DPoint2& a, const DPoint2& b)
{
    return a.x * b.y - a.y * b.x;
}

DPoint2 Make(double x, double y)
{
    DPoint2 p;
    p.x = x;
    p.y = y;
    return p;
}

bool Near(const DPoint2& a, const DPoint2& b)
{
    return (a - b).Length() <= Coincident;
}

} // namespace

// Sorts the segments by least x and tests each against those that follow. Hits come in sweep
// order, not path order, but edgeA is always the earlier segment. For (0,0)-(4,0) and a later
// (1,2)-(1,-2), den is -16, tLo is -4 / -16 = 0.25 and tHi is -8 / -16 = 0.5, so the point is
// (1,0).
void FindPolylineSelfIntersections(const QList<DPoint2>& P, QList<PolylineCrossing>& out)
{
    const int s = int(P.size()) - 1;
    if (s < 3) return;
    QList<int> order(s);
    std::iota(order.begin(), order.end(), 0);
    auto minX = [&](int k) { return std::min(P[k].x, P[k + 1].x); };
    auto maxX = [&](int k) { return std::max(P[k].x, P[k + 1].x); };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return minX(a) < minX(b); });
    for (int i = 0; i < s; ++i) {
        const int b = order[i];
        const double bMax = maxX(b);
        const double bYlo = std::min(P[b].y, P[b + 1].y), bYhi = std::max(P[b].y, P[b + 1].y);
        for (int j = i + 1; j < s; ++j) {
            const int d = order[j];
            // The order by least x means that no later segment can reach back to b either.
            if (minX(d) > bMax) break;
            if (std::abs(d - b) <= 1) continue;
            const double dYlo = std::min(P[d].y, P[d + 1].y), dYhi = std::max(P[d].y, P[d + 1].y);
            if (dYlo > bYhi || bYlo > dYhi) continue;
            const int lo = std::min(b, d), hi = std::max(b, d);
            const DPoint2 u = P[lo + 1] - P[lo];
            const DPoint2 v = P[hi + 1] - P[hi];
            const double den = Cross(u, v);
            if (std::fabs(den) < 1e-18) continue;
            const DPoint2 w = P[hi] - P[lo];
            const double tLo = Cross(w, v) / den;
            const double tHi = Cross(w, u) / den;
            // The half-open range gives a crossing at an inner vertex to the segment that starts
            // there, so it is not reported twice.
            if (tLo < 0.0 || tLo >= 1.0 || tHi < 0.0 || tHi >= 1.0) continue;
            out.append({ lo, hi, tLo, tHi, P[lo] + u * tLo });
        }
    }
}

PathShape* OffsetOpenPath(
    const PathShape& path, double distance, int join, double arcTolerance, double miterLimit)
{
    const QList<Prim>& prims = path.prims();
    if (prims.isEmpty() || !path.IsAllLines()) return nullptr;
    // Each line must start at the vertex index where the one before ended; matching positions are
    // not enough.
    for (qsizetype i = 1; i < prims.size(); ++i)
        if (prims[i].p0 != prims[i - 1].p1) return nullptr;
    // The unique_ptr frees the clone on the null returns below; the caller owns it only after
    // release().
    std::unique_ptr<PathShape> clone(static_cast<PathShape*>(path.Clone(nullptr)));

    const QList<Vert>& verts = path.verts();
    QList<DPoint2> P;
    // Dropping repeated points leaves no segment of zero length, which Normalized needs below.
    auto collect = [&](const Point2& p) {
        const DPoint2 d = Make(p.x, p.y);
        if (P.isEmpty() || (d - P.last()).Length() > Coincident) P.append(d);
    };
    collect(verts[prims.first().p0].pos);
    for (const Prim& p : prims)
        collect(verts[p.p1].pos);
    if (P.size() < 2 || Near(P.first(), P.last())) return nullptr;

    QList<DPoint2> output;
    if (std::fabs(distance) <= Coincident) {
        output = P;
    } else {
        const int n = int(P.size());
        QList<DPoint2> D(n - 1), N(n - 1);
        for (int i = 0; i < n - 1; ++i) {
            D[i] = (P[i + 1] - P[i]).Normalized();
            // The left normal scaled by the signed distance: direction (1,0) gives (0,2) for
            // distance 2 and (0,-2) for -2.
            N[i] = Make(-D[i].y * distance, D[i].x * distance);
        }
        const double r = std::fabs(distance);
        // Finds the angle whose chord strays from the circle by arcTolerance: r = 10 and 0.1 give
        // q = 0.99 and a step of about 0.283 radians. The clamp keeps acos in its domain when the
        // tolerance exceeds 2r, and the floor of 0.001 prevents a zero step.
        const double q = std::clamp(1.0 - arcTolerance / r, -1.0, 1.0);
        const double arcStep = std::max(0.001, 2.0 * std::acos(q));
        const double reach = r * miterLimit;

        QList<OffsetVertex> ov;
        ov.append({ P[0] + N[0], 0, true });
        for (int i = 0; i <= n - 3; ++i) {
            const DPoint2& V = P[i + 1];
            const DPoint2 C = V + N[i];
            const DPoint2 S = V + N[i + 1];
            const double c = Cross(D[i], D[i + 1]);
            const bool turns = std::fabs(c) > Coincident;
            DPoint2 M {};
            // Where the two offset lines meet. Going east then north through V = (5,0) at distance
            // 1, C is (5,1), S is (4,0) and M is (4,1).
            if (turns) M = C + D[i] * (Cross(S - C, D[i + 1]) / c);
            // Straight on, one point is enough. A full reversal has no cross product either, but
            // its dot product is negative, so it goes on to the joins.
            if (!turns && D[i].Dot(D[i + 1]) > 0) {
                ov.append({ C, i + 1, true });
                continue;
            }
            // On the inner side of the turn. Beside a short segment M can lie behind the previous
            // point, which makes that edge run backwards; R counts such edges below.
            if (turns && (c > 0) == (distance > 0)) {
                ov.append({ M, i + 1, true });
                continue;
            }
            if (join == JoinMiter && turns && (M - V).Length() <= reach) {
                ov.append({ M, i + 1, true });
                continue;
            }
            // Without arc points this is a bevel from C to S, which a miter beyond reach or at a
            // reversal also gets.
            ov.append({ C, i, false });
            if (join == JoinRound) {
                // The arc has to pass round the outside, clockwise for a positive distance, so a
                // reversal measured as +pi becomes -pi. With a step of 0.283 a quarter turn gives
                // K = 6, hence five points between C and S.
                double a = std::atan2(Cross(N[i], N[i + 1]), N[i].Dot(N[i + 1]));
                if (distance > 0 && a > 0) a -= 2 * std::numbers::pi;
                if (distance < 0 && a < 0) a += 2 * std::numbers::pi;
                const int K = int(std::ceil(std::fabs(a) / arcStep));
                const double b = std::atan2(N[i].y, N[i].x);
                for (int j = 1; j < K; ++j)
                    ov.append({ V + Make(std::cos(b + j * a / K), std::sin(b + j * a / K)) * r, i, false });
            }
            ov.append({ S, i + 1, true });
        }
        ov.append({ P[n - 1] + N[n - 2], n - 2, false });

        QList<DPoint2> Q;
        Q.reserve(ov.size());
        for (const OffsetVertex& v : ov)
            Q.append(v.position);
        QList<PolylineCrossing> X;
        FindPolylineSelfIntersections(Q, X);
        if (X.isEmpty()) {
            output = Q;
        } else {
            QList<PolylineCrossing> O;
            FindPolylineSelfIntersections(P, O);
            const int m = int(Q.size());
            // R[k] counts the backward edges before edge k, so one subtraction tells whether a
            // range of edges holds any.
            QList<int> R(m, 0);
            for (int k = 0; k + 1 < m; ++k) {
                const bool reversed = ov[k].isStart && (Q[k + 1] - Q[k]).Dot(D[ov[k].segment]) < 0;
                R[k + 1] = R[k] + (reversed ? 1 : 0);
            }
            QList<PolylineCrossing> cut;
            for (const PolylineCrossing& x : X) {
                // A loop with no backward edge between its two crossing edges is left in.
                if (R[x.edgeB + 1] == R[x.edgeA]) continue;
                const int segA = ov[x.edgeA].segment, segB = ov[x.edgeB].segment;
                // A loop that the source already has within the same segments is kept: a source
                // crossing of 2 and 6 protects an offset crossing of 1 and 7.
                const bool sourceLoop = std::any_of(O.begin(), O.end(),
                    [&](const PolylineCrossing& o) { return o.edgeA >= segA && o.edgeB <= segB; });
                if (!sourceLoop) cut.append(x);
            }
            std::sort(cut.begin(), cut.end(), [](const PolylineCrossing& a, const PolylineCrossing& b) {
                return a.edgeA != b.edgeA ? a.edgeA < b.edgeA : a.tA < b.tA;
            });
            int e = 0, i = 0;
            double w = -1.0;
            // Copies points up to a crossing, then jumps to its far side. A crossing of edges 2
            // and 5 yields Q[0] to Q[2], the crossing point, then Q[6] onward. e and w hold the
            // position reached, so crossings that start inside a removed loop are passed over;
            // this relies on the sort.
            for (const PolylineCrossing& x : cut) {
                if (x.edgeA < e || (x.edgeA == e && x.tA <= w)) continue;
                for (; i <= x.edgeA; ++i)
                    output.append(Q[i]);
                output.append(x.point);
                e = x.edgeB;
                w = x.tB;
                i = x.edgeB + 1;
            }
            for (; i < m; ++i)
                output.append(Q[i]);
        }
    }

    clone->Prims.list.clear();
    clone->Verts.list.clear();
    clone->Prims.list.squeeze();
    clone->Verts.list.squeeze();
    DPoint2 last {};
    int count = 0;
    for (const DPoint2& p : output) {
        // Compares with the last point kept, so a cluster shrinks to its first point and the
        // indices used for the prims have no gaps.
        if (count > 0 && (p - last).Length() <= Coincident) continue;
        Vert v;
        v.pos = Point2(float(p.x), float(p.y));
        v.c0 = v.c1 = Point2(1, 0);
        clone->AddVert(v);
        last = p;
        ++count;
    }
    if (count < 2) return nullptr;
    for (int k = 0; k + 1 < count; ++k)
        clone->AddPrim(Prim::Line, k, k + 1);
    clone->StartV = -1;
    clone->MarkModified();
    return clone.release();
}
