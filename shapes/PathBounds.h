#pragma once

#include "core/CurveFlattening.h"
#include "core/Matrix2.h"
#include "core/Point2.h"
#include "core/Rect2.h"
#include "shapes/Prim.h"
#include "shapes/Vert.h"

#include <QList>

#include <utility>

// Grows a path's bounds, and the hull of its control points when given, by
// one primitive from one vertex to the next, as the path's own bounds are
// taken primitive by primitive: its ends under M, and a Bezier flattened
// where a control point lies outside the bounds grown so far. flat is
// scratch space.
inline void GrowPathBounds(Rect2& bounds, Rect2* hull, const Matrix2& M, int type, const Vert& from,
    const Vert& to, float tolerance, QList<Point2>& flat)
{
    if (type != Prim::Line && type != Prim::Bezier) return;
    const Point2 a = M.Map(from.pos);
    const Point2 b = M.Map(to.pos);
    bounds.AddPoint(a);
    bounds.AddPoint(b);
    if (hull) {
        hull->AddPoint(a);
        hull->AddPoint(b);
    }
    if (type != Prim::Bezier) return;
    const Point2 c0 = M.Map(from.c0);
    const Point2 c1 = M.Map(to.c1);
    if (hull) {
        hull->AddPoint(c0);
        hull->AddPoint(c1);
    }
    // A curve lies within the hull of its control points.
    if (bounds.Contains(c0) && bounds.Contains(c1)) return;
    flat.clear();
    FlattenBezier(a, c0, c1, b, tolerance, flat);
    for (const Point2& q : std::as_const(flat))
        bounds.AddPoint(q);
}
