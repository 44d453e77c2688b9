#pragma once

#include "geometry/arrangement/Arrangement.h"

#include <QList>

#include <initializer_list>

namespace arrtest {

using Seg = Arrangement::Segment;

// Appends the polyline through the points as line segments of one subpath; a closed
// one gets its closing side too.
inline void AddPolyline(
    QList<Seg>& out, std::initializer_list<DPoint2> pts, int shape, int subpath, bool closed)
{
    const QList<DPoint2> p(pts);
    const int n = int(p.size());
    const int sides = closed ? n : n - 1;
    for (int i = 0; i < sides; ++i) {
        Seg s;
        s.p0 = p[i];
        s.p3 = p[(i + 1) % n];
        s.isLine = true;
        s.shapeIndex = shape;
        s.subpathIndex = subpath;
        s.closed = closed;
        out.append(s);
    }
}

inline void AddRect(QList<Seg>& out, double x0, double y0, double x1, double y1, int shape, int subpath)
{
    AddPolyline(out, { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } }, shape, subpath, true);
}

inline Seg Cubic(DPoint2 p0, DPoint2 c1, DPoint2 c2, DPoint2 p3, int shape, int subpath, bool closed)
{
    Seg s;
    s.p0 = p0;
    s.c1 = c1;
    s.c2 = c2;
    s.p3 = p3;
    s.isLine = false;
    s.shapeIndex = shape;
    s.subpathIndex = subpath;
    s.closed = closed;
    return s;
}

inline Arrangement Build(const QList<Seg>& segs)
{
    Arrangement a;
    buildArrangement(a, segs);
    return a;
}

// The faces whose outer loop has the given area, within a small tolerance.
inline QList<int> FacesOfArea(const Arrangement& a, double area)
{
    QList<int> out;
    for (int f = 0; f < a.faces.size(); ++f)
        if (std::abs(a.faces[f].area - area) < 1e-6) out.append(f);
    return out;
}

// The face holding the point, ignoring face groups.
inline int FaceContaining(const Arrangement& a, double x, double y)
{
    int best = -1;
    for (int f = 0; f < a.faces.size(); ++f)
        if (a.faces[f].path.contains(QPointF(x, y)) && (best < 0 || a.faces[f].area < a.faces[best].area))
            best = f;
    return best;
}

inline int EdgeBetween(const Arrangement& a, DPoint2 p, DPoint2 q)
{
    for (int e = 0; e < a.edges.size(); ++e) {
        const auto& ed = a.edges[e];
        if ((NearSnap(ed.p0, p) && NearSnap(ed.p3, q)) || (NearSnap(ed.p0, q) && NearSnap(ed.p3, p)))
            return e;
    }
    return -1;
}

} // namespace arrtest
