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
    const int p = degree;
    const int m = int(knots.size());
    if (p >= 0 && p < m) {
        for (int i = 0; i < p; ++i)
            knots[i] = knots[p];
        for (int i = m - p; i < m; ++i)
            knots[i] = knots[m - p - 1];
    }
    periodic = isPeriodic;
    if (!knots.isEmpty()) {
        domainStart = periodic && p >= 0 && p < m ? knots[p] : knots[0];
        domainLength = knots.last() - domainStart;
    }
    const qsizetype n = controlPoints.size();
    if (weights.size() != n) weights = QList<double>(n, 1.0);
    if (periodic && p > 0 && p <= n && p <= m) {
        for (int i = 0; i < p; ++i) {
            controlPoints.append(controlPoints[i]);
            weights.append(weights[i]);
            knots.append(knots[i]);
        }
    }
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
            if (a == 0.0) {
                q.append(point(j - 1));
                w.append(weight(j - 1));
            } else {
                const DPoint2 a0 = point(j - 1);
                const DPoint2 a1 = point(j);
                q.append(DPoint2((1 - a) * a0.x + a * a1.x, (1 - a) * a0.y + a * a1.y));
                w.append((1 - a) * weight(j - 1) + a * weight(j));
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
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const DPoint2 q = i < steps ? PointAt(t) : (closed ? PointAt(0.0) : controlPoints.last());
        points.append(c.ToPoint2());
        subdivisionDepth = 0;
        Subdivide(c, q, previous, t, tolerance);
        c = q;
        previous = t;
    }
    points.append(c.ToPoint2());
}

void NurbsCurve::Subdivide(const DPoint2& p0, const DPoint2& p1, double t0, double t1, double tolerance)
{
    const double tm = (t0 + t1) / 2;
    const DPoint2 m = PointAt(tm);
    auto split = [&] {
        if (subdivisionDepth >= MaxSubdivisionDepth) {
            points.append(m.ToPoint2());
            return;
        }
        ++subdivisionDepth;
        Subdivide(p0, m, t0, tm, tolerance);
        points.append(m.ToPoint2());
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
        points.append(m.ToPoint2());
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
