#include "formats/dxf/NurbsCurve.h"

#include "app/DebugLog.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

constexpr double KnotTolerance = 1e-7;
// Each level halves the parameter interval; past this the doubles can no
// longer tell the halves apart and a cusp would recurse for ever.
constexpr int MaxSubdivisionDepth = 40;
constexpr int MaxDirectPoints = 4000;

} // namespace

void NurbsCurve::Prepare(bool isPeriodic)
{
    periodic = isPeriodic;
    const int p = degree;
    const qsizetype n = controlPoints.size();
    if (weights.size() != n) weights = QList<double>(n, 1.0);
    auto ascending = [&] {
        for (qsizetype i = 1; i < knots.size(); ++i)
            if (!(knots[i] >= knots[i - 1])) return false;
        return true;
    };
    // A periodic curve written with one knot more than control points, as
    // Autodesk documents it: one period of knots and points, spelled out
    // here into an ordinary curve over that period.
    if (periodic && p >= 1 && n > p && knots.size() == n + 1 && ascending() && knots.last() > knots.first())
        UnrollPeriod();
    const qsizetype m = knots.size();
    if (p >= 1 && controlPoints.size() > p && m == controlPoints.size() + p + 1 && ascending()
        && knots[p] < knots[m - p - 1]) {
        // The curve runs over its knot domain [knot p, knot n], whatever the
        // knots outside it (periodic and unclamped curves do not start at a
        // control point): clamped to it, the same curve starts and ends at
        // control points.
        ClampToDomain();
        domainStart = knots.first();
        domainLength = knots.last() - domainStart;
        return;
    }
    // A knot vector that does not fit the control points: clamped at both
    // ends, and a periodic curve wrapped around.
    if (p >= 0 && p < m) {
        for (int i = 0; i < p; ++i)
            knots[i] = knots[p];
        for (qsizetype i = m - p; i < m; ++i)
            knots[i] = knots[m - p - 1];
    }
    if (!knots.isEmpty()) {
        domainStart = periodic && p >= 0 && p < m ? knots[p] : knots[0];
        domainLength = knots.last() - domainStart;
    }
    if (periodic && p > 0 && p <= n && p <= m) {
        for (int i = 0; i < p; ++i) {
            controlPoints.append(controlPoints[i]);
            weights.append(weights[i]);
            knots.append(knots[i]);
        }
    }
}

void NurbsCurve::UnrollPeriod()
{
    const int p = degree;
    const int n = int(controlPoints.size());
    const double period = knots[n] - knots[0];
    QList<double> unrolled;
    QList<DPoint2> points;
    QList<double> w;
    // Knot i of the spelled-out curve, for i from -p to n + p, repeats a
    // knot of the period shifted by whole periods; the basis function that
    // starts at it belongs to control point i mod n.
    auto floorDiv = [n](int i) { return i >= 0 ? i / n : -((-i + n - 1) / n); };
    for (int i = -p; i <= n + p; ++i) {
        const int q = floorDiv(i);
        unrolled.append(knots[i - q * n] + q * period);
    }
    for (int i = -p; i < n; ++i) {
        const int k = i - floorDiv(i) * n;
        points.append(controlPoints[k]);
        w.append(weights[k]);
    }
    knots = unrolled;
    controlPoints = points;
    weights = w;
}

void NurbsCurve::ClampToDomain()
{
    const int p = degree;
    auto multiplicity = [&](double v) {
        int count = 0;
        for (double k : std::as_const(knots))
            if (std::abs(k - v) <= KnotTolerance) ++count;
        return count;
    };
    auto firstAtLeast = [&](double v) {
        qsizetype i = 0;
        while (i < knots.size() && knots[i] < v - KnotTolerance)
            ++i;
        return i;
    };
    // Raised to p + 1, a knot splits the curve there into independent
    // pieces; the pieces outside the domain are dropped with their knots
    // and points.
    const double a = knots[p];
    for (int s = multiplicity(a); s < p + 1; ++s)
        if (!InsertKnot(a)) break;
    const qsizetype r = firstAtLeast(a);
    if (r > 0 && r <= controlPoints.size()) {
        knots.remove(0, r);
        controlPoints.remove(0, r);
        weights.remove(0, r);
    }
    const double b = knots[knots.size() - p - 1];
    for (int s = multiplicity(b); s < p + 1; ++s)
        if (!InsertKnot(b)) break;
    const qsizetype f = firstAtLeast(b);
    if (f < controlPoints.size()) {
        controlPoints.resize(f);
        weights.resize(f);
    }
    if (f + p + 1 < knots.size()) knots.resize(f + p + 1);
}

double NurbsCurve::Basis(int i, int q, double u) const
{
    // The recursion unrolled into its triangle: level r holds N(i + j, r, u)
    // for j = 0 .. q - r, so the cost is quadratic in the degree, not
    // exponential.
    const int m = int(knots.size());
    auto knot = [&](int k) { return k >= 0 && k < m ? knots[k] : 0.0; };
    if (q < 1) return knot(i) <= u && u < knot(i + 1) ? 1.0 : 0.0;
    QVarLengthArray<double, 16> level(q + 1);
    for (int j = 0; j <= q; ++j)
        level[j] = knot(i + j) <= u && u < knot(i + j + 1) ? 1.0 : 0.0;
    for (int r = 1; r <= q; ++r) {
        for (int j = 0; j + r <= q; ++j) {
            const int k = i + j;
            double value = 0.0;
            const double d1 = knot(k + r) - knot(k);
            if (std::abs(d1) >= 1e-20) value += level[j] * (u - knot(k)) / d1;
            const double d2 = knot(k + r + 1) - knot(k + 1);
            if (std::abs(d2) >= 1e-20) value += level[j + 1] * (knot(k + r + 1) - u) / d2;
            level[j] = value;
        }
    }
    return level[0];
}

DPoint2 NurbsCurve::PointAt(double t) const
{
    const double u = t * domainLength + domainStart;
    const int p = degree;
    const int m = int(knots.size());
    const int n = int(controlPoints.size());
    auto sums = [&](int from, double& ax, double& ay, double& w, double& s) {
        ax = ay = w = s = 0.0;
        bool seen = false;
        for (int j = from; j < n; ++j) {
            const double nb = Basis(j, p, u);
            if (nb == 0.0) {
                // The non-zero values of one parameter are contiguous.
                if (seen) break;
                continue;
            }
            seen = true;
            const double wj = j < weights.size() ? weights[j] : 1.0;
            ax += wj * nb * controlPoints[j].x;
            ay += wj * nb * controlPoints[j].y;
            w += wj * nb;
            s += nb;
        }
    };
    int span = FindKnotIndex(u, knots, 0, std::max(0, m - p - 1));
    double ax, ay, w, s;
    sums(std::max(span - p - 1, 0), ax, ay, w, s);
    if (std::abs(s) < 1e-9) {
        sums(0, ax, ay, w, s);
        if (std::abs(s) < 1e-9) return DPoint2();
    }
    const double wf = double(float(w));
    if (wf == 0.0) return DPoint2();
    return DPoint2(ax / wf / s, ay / wf / s);
}

bool NurbsCurve::InsertKnot(double u)
{
    const int p = degree;
    const int n = int(controlPoints.size());
    const int m = int(knots.size());
    int k = -1;
    for (int i = 0; i < p + n + 1 && i + 1 < m; ++i) {
        if (knots[i] < u && u <= knots[i + 1]) {
            k = i;
            break;
        }
    }
    if (k < 0) return false;
    QList<DPoint2> q;
    QList<double> w;
    q.reserve(n + 1);
    w.reserve(n + 1);
    auto weight = [&](int j) { return j >= 0 && j < weights.size() ? weights[j] : 1.0; };
    auto point = [&](int j) { return controlPoints[std::clamp(j, 0, n - 1)]; };
    for (int j = 0; j <= n; ++j) {
        if (j <= k - p) {
            q.append(point(j));
            w.append(weight(j));
        } else if (j <= k) {
            const double tj = j < m ? knots[j] : 0.0;
            const double tjp = j + p < m ? knots[j + p] : 0.0;
            const double den = tjp - tj;
            const double a = den == 0.0 ? 0.0 : (u - tj) / den;
            // In homogeneous coordinates, so that rational curves keep
            // their shape.
            const double w0 = weight(j - 1), w1 = weight(j);
            const double wq = (1 - a) * w0 + a * w1;
            if (a == 0.0 || wq == 0.0) {
                q.append(point(j - 1));
                w.append(w0);
            } else {
                const DPoint2 a0 = point(j - 1);
                const DPoint2 a1 = point(j);
                q.append(DPoint2(
                    ((1 - a) * w0 * a0.x + a * w1 * a1.x) / wq, ((1 - a) * w0 * a0.y + a * w1 * a1.y) / wq));
                w.append(wq);
            }
        } else {
            q.append(point(j - 1));
            w.append(weight(j - 1));
        }
    }
    knots.insert(k + 1, u);
    controlPoints = q;
    weights = w;
    return true;
}

bool NurbsCurve::ToBezier()
{
    QElapsedTimer timer;
    timer.start();
    const bool log = DebugLogEnabled;
    output.clear();
    if (degree > 3) {
        if (log) qDebug() << "degree ==" << degree;
        return false;
    }
    const int n = int(controlPoints.size());
    for (int i = 0; i < n; ++i) {
        if ((i < weights.size() ? weights[i] : 1.0) != 1.0) {
            if (log) qDebug() << "non-uniform weights";
            return false;
        }
    }
    if (degree < 2) return false;
    // Knot insertion costs a pass over the points each time; very long
    // curves are sampled instead.
    if (n > MaxDirectPoints) {
        if (log) qDebug() << "too many control points for direct conversion:" << n;
        return false;
    }

    double a = 0.0;
    bool haveReference = false;
    bool doubleStep = false;
    for (int i = 1; i < n && i < knots.size(); ++i) {
        const double d = knots[i] - knots[i - 1];
        if (std::abs(d) <= KnotTolerance) continue;
        if (!haveReference) {
            a = d;
            haveReference = true;
        } else if (std::abs(d - a) > KnotTolerance) {
            if (std::abs(d / a - 2.0) <= KnotTolerance) {
                doubleStep = true;
            } else {
                if (log) qDebug() << "uneven knot spacing, " << a << "vs" << d << "==" << d - a;
                return false;
            }
        }
    }
    if (doubleStep) {
        for (int i = 1; i < controlPoints.size() && i < knots.size(); ++i) {
            const double d = knots[i] - knots[i - 1];
            if (std::abs(d) > KnotTolerance && std::abs(d / a - 2.0) <= KnotTolerance) {
                if (!InsertKnot(knots[i - 1] + a)) return false;
                --i;
            }
        }
    }

    // Full multiplicity everywhere splits the curve into Bezier pieces.
    int i = 0;
    while (i < knots.size()) {
        int j = i + 1;
        while (j < knots.size() && std::abs(knots[j] - knots[i]) <= KnotTolerance)
            ++j;
        int count = j - i;
        const bool finalRun = j >= knots.size();
        if (finalRun) count -= 1; // the last knot is not counted
        if (!finalRun || count >= 2) {
            const double value = knots[i];
            const int missing = degree + 1 - count;
            for (int r = 0; r < missing; ++r) {
                if (!InsertKnot(value)) return false;
            }
            if (missing > 0) j += missing;
        }
        i = j;
    }

    const int cn = int(controlPoints.size());
    if (degree == 3) {
        output.reserve((cn / 4 + 1) * 4);
        for (int k = 0; k < cn - 3; k += 4)
            for (int r = 0; r < 4; ++r)
                output.append(controlPoints[k + r].ToPoint2());
    } else {
        output.reserve((cn / 3 + 1) * 4);
        for (int k = 0; k < cn - 2; k += 3) {
            const DPoint2 p0 = controlPoints[k];
            const DPoint2 p1 = controlPoints[k + 1];
            const DPoint2 p2 = controlPoints[k + 2];
            const DPoint2 mid((p0.x + p2.x) / 2, (p0.y + p2.y) / 2);
            if (DPoint2(p1.x - mid.x, p1.y - mid.y).Length() >= 1e-4) {
                output.append(p0.ToPoint2());
                output.append(
                    DPoint2(p0.x + 2.0 / 3 * (p1.x - p0.x), p0.y + 2.0 / 3 * (p1.y - p0.y)).ToPoint2());
                output.append(
                    DPoint2(p2.x + 2.0 / 3 * (p1.x - p2.x), p2.y + 2.0 / 3 * (p1.y - p2.y)).ToPoint2());
                output.append(p2.ToPoint2());
            } else {
                output.append(p0.ToPoint2());
                output.append(p0.ToPoint2());
                output.append(p2.ToPoint2());
                output.append(p2.ToPoint2());
            }
        }
    }
    if (log) qDebug() << "NURBS to Bezier:" << timer.nsecsElapsed() / 1000 << "us";
    return true;
}

void NurbsCurve::Flatten(double tolerance, bool closed)
{
    const int n = int(controlPoints.size());
    DPoint2 c = PointAt(0.0);
    if (n == 0) {
        points.append(c.ToPoint2());
        return;
    }
    const int steps = 2 * n;
    points.reserve(points.size() + 4 * steps + 1);
    double previous = 0.0;
    stopped = false;
    for (int i = 1; i <= steps && !stopped; ++i) {
        const double t = double(i) / steps;
        const DPoint2 q = i < steps ? PointAt(t) : (closed ? PointAt(0.0) : controlPoints.last());
        Emit(c.ToPoint2());
        subdivisionDepth = 0;
        Subdivide(c, q, previous, t, tolerance);
        c = q;
        previous = t;
    }
    Emit(c.ToPoint2());
}

void NurbsCurve::Emit(const Point2& p)
{
    points.append(p);
    // Each point took an evaluation of the curve; the caller hears of them
    // in batches.
    if (points.size() % EmitBatch == 0 && keepGoing && !keepGoing(points.size())) stopped = true;
}

void NurbsCurve::Subdivide(const DPoint2& p0, const DPoint2& p1, double t0, double t1, double tolerance)
{
    if (stopped) return;
    const double tm = (t0 + t1) / 2;
    const DPoint2 m = PointAt(tm);
    auto split = [&] {
        if (subdivisionDepth >= MaxSubdivisionDepth) {
            Emit(m.ToPoint2());
            return;
        }
        ++subdivisionDepth;
        Subdivide(p0, m, t0, tm, tolerance);
        Emit(m.ToPoint2());
        Subdivide(m, p1, tm, t1, tolerance);
        --subdivisionDepth;
    };
    if (t1 - t0 > 0.33) {
        split();
        return;
    }
    const DPoint2 chordMid((p0.x + p1.x) / 2, (p0.y + p1.y) / 2);
    const DPoint2 off(m.x - chordMid.x, m.y - chordMid.y);
    const double dsq = off.LengthSquared();
    const double d = dsq < DPoint2::ZeroLengthSq ? 0.0 : std::sqrt(dsq);
    if (d <= tolerance) {
        Emit(m.ToPoint2());
        return;
    }
    // Distance of m from the line through p0 and p1.
    const DPoint2 dir(p1.x - p0.x, p1.y - p0.y);
    const double lsq = dir.LengthSquared();
    double lineDistance;
    if (lsq < DPoint2::ZeroLengthSq) {
        lineDistance = DPoint2(m.x - p0.x, m.y - p0.y).Length();
    } else {
        lineDistance = std::abs(dir.x * (m.y - p0.y) - dir.y * (m.x - p0.x)) / std::sqrt(lsq);
    }
    if (lineDistance > 0.15 * tolerance) split();
}

int FindKnotIndex(double x, const QList<double>& knots, int lo, int hi)
{
    if (hi < lo) return lo;
    hi = std::min(hi, int(knots.size()) - 1);
    int a = lo;
    int b = hi;
    while (a <= b) {
        const int mid = a + (b - a) / 2;
        if (knots[mid] == x) {
            int k = mid;
            while (k > 0 && knots[k - 1] == x)
                --k;
            return k;
        }
        if (knots[mid] < x)
            a = mid + 1;
        else
            b = mid - 1;
    }
    return a;
}

namespace {

// Solves the tridiagonal system a[i] x[i-1] + b[i] x[i] + c[i] x[i+1] = r[i]
// (Thomas); false when it is singular.
bool SolveTridiagonal(const QList<double>& a, const QList<double>& b, const QList<double>& c,
    const QList<DPoint2>& r, QList<DPoint2>& x)
{
    const qsizetype n = b.size();
    QList<double> cc(n);
    QList<DPoint2> rr(n);
    double d = b[0];
    if (std::abs(d) < 1e-300) return false;
    cc[0] = c[0] / d;
    rr[0] = DPoint2(r[0].x / d, r[0].y / d);
    for (qsizetype i = 1; i < n; ++i) {
        d = b[i] - a[i] * cc[i - 1];
        if (std::abs(d) < 1e-300) return false;
        cc[i] = c[i] / d;
        rr[i] = DPoint2((r[i].x - a[i] * rr[i - 1].x) / d, (r[i].y - a[i] * rr[i - 1].y) / d);
    }
    x = rr;
    for (qsizetype i = n - 2; i >= 0; --i)
        x[i] = DPoint2(x[i].x - cc[i] * x[i + 1].x, x[i].y - cc[i] * x[i + 1].y);
    return true;
}

} // namespace

QList<Point2> FitPointBeziers(
    const QList<DPoint2>& fitPoints, const DPoint2& startTangent, const DPoint2& endTangent, bool closed)
{
    QList<DPoint2> p;
    for (const DPoint2& q : fitPoints)
        if (p.isEmpty() || DPoint2(q.x - p.last().x, q.y - p.last().y).Length() > 1e-9) p.append(q);
    if (closed && p.size() > 1
        && DPoint2(p.first().x - p.last().x, p.first().y - p.last().y).Length() <= 1e-9)
        p.removeLast();
    const qsizetype n = p.size();
    if (n < 2) return {};
    if (n < 3) closed = false;
    // Chord lengths as the parameter: a unit tangent is then the speed of
    // the curve, as CAD programs write their end tangents.
    const qsizetype segments = closed ? n : n - 1;
    QList<double> h(segments);
    QList<DPoint2> slope(segments);
    for (qsizetype i = 0; i < segments; ++i) {
        const DPoint2& a = p[i];
        const DPoint2& b = p[(i + 1) % n];
        h[i] = DPoint2(b.x - a.x, b.y - a.y).Length();
        slope[i] = DPoint2((b.x - a.x) / h[i], (b.y - a.y) / h[i]);
    }
    auto unit = [](const DPoint2& t, DPoint2& out) {
        const double l = t.Length();
        if (!(l > 1e-12) || !std::isfinite(l)) return false;
        out = DPoint2(t.x / l, t.y / l);
        return true;
    };
    // The tangents m[i] of a curve of continuous curvature: h[i] m[i-1] +
    // 2 (h[i-1] + h[i]) m[i] + h[i-1] m[i+1] = 3 (h[i] s[i-1] + h[i-1] s[i]).
    QList<double> a(n), b(n), c(n);
    QList<DPoint2> r(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (!closed && (i == 0 || i == n - 1)) continue;
        const qsizetype before = (i + segments - 1) % segments;
        const qsizetype after = i % segments;
        a[i] = h[after];
        b[i] = 2 * (h[before] + h[after]);
        c[i] = h[before];
        r[i] = DPoint2(3 * (h[after] * slope[before].x + h[before] * slope[after].x),
            3 * (h[after] * slope[before].y + h[before] * slope[after].y));
    }
    QList<DPoint2> m;
    if (!closed) {
        DPoint2 t;
        // A given end tangent, else a natural end: no curvature there.
        if (unit(startTangent, t)) {
            b[0] = 1;
            c[0] = 0;
            r[0] = t;
        } else {
            b[0] = 2;
            c[0] = 1;
            r[0] = DPoint2(3 * slope[0].x, 3 * slope[0].y);
        }
        if (unit(endTangent, t)) {
            a[n - 1] = 0;
            b[n - 1] = 1;
            r[n - 1] = t;
        } else {
            a[n - 1] = 1;
            b[n - 1] = 2;
            r[n - 1] = DPoint2(3 * slope[n - 2].x, 3 * slope[n - 2].y);
        }
        a[0] = 0;
        c[n - 1] = 0;
        if (!SolveTridiagonal(a, b, c, r, m)) return {};
    } else {
        // Periodic: the corners of the cyclic system are taken out by
        // Sherman and Morrison's correction.
        const double alpha = c[n - 1];
        const double beta = a[0];
        const double gamma = -b[0];
        QList<double> bb = b;
        bb[0] = b[0] - gamma;
        bb[n - 1] = b[n - 1] - alpha * beta / gamma;
        QList<double> aa = a, cc = c;
        aa[0] = 0;
        cc[n - 1] = 0;
        QList<DPoint2> x, z;
        QList<DPoint2> u(n, DPoint2(0, 0));
        u[0] = DPoint2(gamma, gamma);
        u[n - 1] = DPoint2(alpha, alpha);
        if (!SolveTridiagonal(aa, bb, cc, r, x) || !SolveTridiagonal(aa, bb, cc, u, z)) return {};
        const double fx = (x[0].x + beta * x[n - 1].x / gamma) / (1 + z[0].x + beta * z[n - 1].x / gamma);
        const double fy = (x[0].y + beta * x[n - 1].y / gamma) / (1 + z[0].y + beta * z[n - 1].y / gamma);
        m = x;
        for (qsizetype i = 0; i < n; ++i)
            m[i] = DPoint2(x[i].x - fx * z[i].x, x[i].y - fy * z[i].y);
    }
    QList<Point2> out;
    out.reserve(segments * 4);
    for (qsizetype i = 0; i < segments; ++i) {
        const DPoint2& p0 = p[i];
        const DPoint2& p1 = p[(i + 1) % n];
        const DPoint2& m0 = m[i];
        const DPoint2& m1 = m[(i + 1) % n];
        const double k = h[i] / 3;
        out.append(p0.ToPoint2());
        out.append(DPoint2(p0.x + m0.x * k, p0.y + m0.y * k).ToPoint2());
        out.append(DPoint2(p1.x - m1.x * k, p1.y - m1.y * k).ToPoint2());
        out.append(p1.ToPoint2());
    }
    return out;
}
