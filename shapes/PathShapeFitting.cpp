#include "shapes/PathShape.h"

#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "core/LineIntersections.h"

#include <QDebug>
#include <cmath>
#include <vector>

namespace {

constexpr float TwoPi = 6.2831855f;
constexpr float Pi = 3.1415927f;

struct CircleFit
{
    Point2 centre {};
    float radius = 0.0f;
    float deviation = NoCircleFit;
    float dot = -1.0f;

    // An exact right angle passes whatever the rounding of its end points.
    bool WithinRightAngle() const { return dot >= -1e-6f; }
    bool Accepts(float tolerance) const
    {
        return deviation <= tolerance && radius > 0.1f && WithinRightAngle();
    }
};

// The run spans at most a right angle when the directions from the centre to
// its ends do not point apart.
CircleFit Fit(const QList<Point2>& pts, const CircleFit& previous)
{
    CircleFit f = previous;
    FitCircle(std::span<const Point2>(pts.constData(), size_t(pts.size())), f.centre, f.radius, f.deviation);
    f.dot = (pts.first() - f.centre).Normalized().Dot((pts.last() - f.centre).Normalized());
    return f;
}

// Rebuilds a path's lists; old vertex indices map to new ones on first use.
struct ListRebuild
{
    explicit ListRebuild(const PathShape& path)
        : V(path.verts())
        , P(path.prims())
        , map(size_t(V.size()), -1)
    {
    }

    int Map(int old)
    {
        if (map[size_t(old)] < 0) {
            map[size_t(old)] = int(verts.size());
            verts.append(V[old]);
        }
        return map[size_t(old)];
    }
    void CopyPrim(int i)
    {
        const int a = Map(P[i].p0);
        const int b = Map(P[i].p1);
        prims.append(Prim { P[i].type, a, b });
    }

    const QList<Vert>& V;
    const QList<Prim>& P;
    std::vector<int> map;
    QList<Vert> verts;
    QList<Prim> prims;
};

} // namespace

bool PathShape::FitArcs(float tolerance)
{
    const int n = int(Prims.list.size());
    if (n < 3) return false;
    const bool closed = IsClosed();
    ListRebuild out(*this);
    const QList<Vert>& V = out.V;
    const QList<Prim>& P = out.P;
    std::vector<char> used(size_t(n), 0);
    auto copy = [&](int i) {
        used[size_t(i)] = 1;
        out.CopyPrim(i);
    };
    bool firstRun = true;
    bool changed = false;
    QList<Point2> pts;
    int start = 0;
    do {
        const int p = start;
        if (P[p].type != Prim::Line) {
            copy(p);
            start = (p + 1) % n;
            firstRun = false;
            continue;
        }
        int R = p, L = p;
        pts = { V[P[p].p0].pos, V[P[p].p1].pos };
        CircleFit last;
        for (int k = 1;; ++k) {
            const int K = (p + k) % n;
            if (K == p || P[K].type != Prim::Line) break;
            pts.append(V[P[K].p1].pos);
            last = Fit(pts, last);
            if (!used[size_t(K)] && last.Accepts(tolerance)) {
                L = K;
            } else {
                pts.removeLast();
                break;
            }
        }
        if (firstRun && closed && last.deviation <= tolerance && last.WithinRightAngle()) {
            CircleFit back = last;
            for (int k = 1;; ++k) {
                const int K = ((p - k) % n + n) % n;
                if (K == L || P[K].type != Prim::Line) break;
                pts.prepend(V[P[K].p0].pos);
                back = Fit(pts, back);
                if (back.Accepts(tolerance)) {
                    R = K;
                } else {
                    pts.removeFirst();
                    break;
                }
            }
        }
        firstRun = false;

        // A degenerate run (one primitive, a closed chain on one circle, no
        // sweep) keeps its own primitives: they are copied by later passes.
        bool made = false;
        if (R != L) {
            const CircleFit f = Fit(pts, CircleFit {});
            const int S = P[R].p0, E = P[L].p1;
            if (f.radius > 0.1f && f.radius < 5000.0f && S != E) {
                const Point2 first = pts.first(), lastPt = pts.last();
                const Point2 c = f.centre;
                float a0 = std::atan2(first.y - c.y, first.x - c.x) + TwoPi;
                int next = 1;
                float a1 = std::atan2(pts[next].y - c.y, pts[next].x - c.x) + TwoPi;
                while (std::fabs(a1 - a0) < 1e-4f && next + 1 < pts.size() - 1) {
                    ++next;
                    a1 = std::atan2(pts[next].y - c.y, pts[next].x - c.x) + TwoPi;
                }
                float aE = std::atan2(lastPt.y - c.y, lastPt.x - c.x) + TwoPi;
                a0 = std::fmod(a0, TwoPi);
                a1 = std::fmod(a1, TwoPi);
                aE = std::fmod(aE, TwoPi);
                if (a1 - a0 > Pi) a1 -= TwoPi;
                if (a1 - a0 < -Pi) a1 += TwoPi;
                if (a1 - a0 >= 0.0f) {
                    if (a0 > aE) aE += TwoPi;
                } else if (aE > a0) {
                    a0 += TwoPi;
                }
                QList<Point2> arc;
                const int m = AppendArcBeziers(c, f.radius, a0, aE, arc);
                if (m < 1) {
                    qDebug() << "oops";
                } else {
                    made = true;
                    for (int i = R;; i = (i + 1) % n) {
                        used[size_t(i)] = 1;
                        if (i == L) break;
                    }
                    arc[0] = first;
                    arc[4 * m - 1] = lastPt;
                    if (out.map[size_t(S)] < 0) {
                        Vert v(first);
                        v.c1 = V[S].c1;
                        out.map[size_t(S)] = int(out.verts.size());
                        out.verts.append(v);
                    }
                    int from = -1;
                    for (int i = 0; i < m; ++i) {
                        const Point2* q = arc.constData() + 4 * i;
                        if (i == 0) {
                            if (out.verts.last().pos == q[0]) {
                                from = int(out.verts.size()) - 1;
                            } else {
                                from = int(out.verts.size());
                                out.verts.append(Vert(q[0]));
                            }
                        }
                        out.verts[from].c0 = q[1];
                        Vert end(q[3]);
                        end.c1 = q[2];
                        const int to = int(out.verts.size());
                        out.verts.append(end);
                        out.prims.append(Prim { Prim::Bezier, from, to });
                        from = to;
                    }
                    if (out.map[size_t(E)] < 0 && out.verts.last().pos == lastPt)
                        out.map[size_t(E)] = int(out.verts.size()) - 1;
                    out.verts.last().c0 = V[E].c0;
                    changed = true;
                }
            }
        }
        if (made) {
            start = (L + 1) % n;
        } else {
            copy(p);
            start = (p + 1) % n;
        }
    } while (!used[size_t(start)]);

    if (!changed) return false;

    QList<Vert>& nv = out.verts;
    QList<Prim>& np = out.prims;
    const int lastV = int(nv.size()) - 1;
    if (lastV > 0 && nv[lastV].pos == nv[0].pos && !np.isEmpty()) {
        if (np.last().p1 == lastV) {
            np.last().p1 = 0;
            nv[0].c1 = nv[lastV].c1;
            nv.removeLast();
        } else if (np.last().p0 == lastV && np.last().p1 == 0 && np.size() >= 2) {
            nv[0].c1 = nv[lastV].c1;
            nv.removeLast();
            np[np.size() - 2].p1 = 0;
            np.removeLast();
        }
    }
    Prims.Replace(std::move(np));
    Verts.Replace(std::move(nv));
    InvalidateAll();
    return true;
}

bool LineFit(PathShape& path, float tolerance)
{
    bool straightened = false;
    {
        const Matrix2& M = path.Transform;
        const QList<Vert>& V = path.verts();
        for (Prim& pr : path.Prims.list) {
            if (pr.type != Prim::Bezier) continue;
            const Point2 a = M.Map(V[pr.p0].pos), b = M.Map(V[pr.p1].pos);
            if (PointSegmentDistance(M.Map(V[pr.p0].c0), a, b) <= tolerance
                && PointSegmentDistance(M.Map(V[pr.p1].c1), a, b) <= tolerance) {
                pr.type = Prim::Line;
                straightened = true;
            }
        }
        if (straightened) path.InvalidateAll();
    }
    const int n = int(path.prims().size());
    if (n < 3) return straightened;

    const bool closed = path.IsClosed();
    ListRebuild out(path);
    const QList<Vert>& V = out.V;
    const QList<Prim>& P = out.P;
    std::vector<char> used(size_t(V.size()), 0);
    auto wrap = [&](int i) { return closed ? ((i % n) + n) % n : i; };
    auto deviation = [](const QList<Point2>& pts) {
        return MaxChordDeviation(std::span<const Point2>(pts.constData(), size_t(pts.size())));
    };
    auto copy = [&](int o) {
        const int s = P[o].p0, e = P[o].p1;
        if (out.map[size_t(s)] < 0) {
            out.Map(s);
            used[size_t(s)] = 1;
        }
        if (out.map[size_t(e)] < 0) {
            out.Map(e);
            used[size_t(s)] = 1;
        }
        out.prims.append(Prim { P[o].type, out.map[size_t(s)], out.map[size_t(e)] });
    };

    bool merged = false;
    bool firstRun = true;
    QList<Point2> pts;
    int o = 0;
    // Vertex numbering that does not follow the path could keep the used
    // marks from closing the loop; no pass can be needed more than n times.
    for (int pass = 0; pass <= n; ++pass) {
        int after = o + 1;
        if (P[o].type == Prim::Line) {
            int first = o, w = o;
            int endV = P[o].p1;
            pts = { V[P[o].p0].pos, V[endV].pos };
            for (int i = o + 1;; ++i) {
                if (!closed && i >= n) break;
                const int ii = wrap(i);
                if (ii == o || P[ii].type != Prim::Line || P[ii].p0 != endV) break;
                pts.append(V[P[ii].p1].pos);
                if (!used[size_t(P[ii].p1)] && deviation(pts) <= tolerance) {
                    endV = P[ii].p1;
                    w = ii;
                } else {
                    pts.removeLast();
                    break;
                }
            }
            if (firstRun && closed) {
                for (int j = o - 1;; --j) {
                    const int jj = wrap(j);
                    if (jj == w || P[jj].type != Prim::Line || P[jj].p1 != P[first].p0) break;
                    pts.prepend(V[P[jj].p0].pos);
                    if (deviation(pts) > tolerance) {
                        pts.removeFirst();
                        break;
                    }
                    first = jj;
                }
            }
            const int count = closed ? ((w - first) % n + n) % n + 1 : w - first + 1;
            if (count > 1) {
                const int S = P[first].p0, E = P[w].p1;
                if (S == E) {
                    // A closed chain of collinear segments: keep it as it is.
                    qDebug() << "LineFit: How did we get here?";
                    for (int k = 0; k < count; ++k)
                        copy(wrap(first + k));
                } else {
                    const int nv = int(V.size());
                    for (int k = S; k != E; k = (k + 1) % nv)
                        used[size_t(k)] = 1;
                    const int a = out.Map(S);
                    const int b = out.Map(E);
                    out.prims.append(Prim { Prim::Line, a, b });
                    merged = true;
                }
            } else {
                copy(o);
            }
            after = w + 1;
        } else {
            copy(o);
        }
        firstRun = false;
        if (!closed && after >= n) break;
        o = wrap(after);
        if (used[size_t(P[o].p0)]) break;
    }
    if (!merged) return straightened;
    path.Prims.Replace(std::move(out.prims));
    path.Verts.Replace(std::move(out.verts));
    path.InvalidateAll();
    return true;
}
