#include "shapes/PathShape.h"

#include "core/CurveFlattening.h"

#include <cmath>

void PathShape::AppendLine(const Point2& a, const Point2& b)
{
    if (a == b) return;
    QList<Vert>& V = Verts.list;
    const Vert start(a);
    int from = int(V.size()) - 1;
    if (V.isEmpty() || V.last() != start) from = AddVert(start);
    const int to = AddVert(Vert(b));
    AddPrim(Prim::Line, from, to);
}

void PathShape::AppendCubic(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p1)
{
    QList<Vert>& V = Verts.list;
    int from = int(V.size()) - 1;
    if (!V.isEmpty() && V.last() == Vert(p0)) {
        V.last().c0 = c1;
    } else {
        from = AddVert(Vert(p0, c1, Point2(1, 0)));
    }
    const int to = AddVert(Vert(p1, Point2(1, 0), c2));
    AddPrim(Prim::Bezier, from, to);
}

void PathShape::AppendArc(const Point2& start, const Point2& end, const Point2& centre, float radius,
    float startAngle, float endAngle, bool clockwise)
{
    if (start == end) return;
    constexpr float twoPi = 6.2831855f;
    float sweep = endAngle - startAngle;
    if (clockwise && sweep >= 0.0f) sweep -= twoPi;
    if (!clockwise && sweep <= 0.0f) sweep += twoPi;
    QList<Point2> pts;
    const int m = AppendArcBeziers(centre, radius, startAngle, startAngle + sweep, pts);
    if (m < 1) {
        AppendLine(start, end);
        return;
    }
    pts[0] = start;
    pts[4 * m - 1] = end;
    for (int i = 0; i < m; ++i)
        AppendCubic(pts[4 * i], pts[4 * i + 1], pts[4 * i + 2], pts[4 * i + 3]);
}

void PathShape::AppendBulgeArc(const Point2& a, const Point2& b, float h)
{
    if (h == 0.0f) {
        AppendLine(a, b);
        return;
    }
    const float c = (b - a).Length();
    const Point2 m = (a + b) * 0.5f;
    const Point2 u = (a - m).Normalized();
    const float ah = std::fabs(h);
    const float R = (h * h + (c / 2) * (c / 2)) / (2 * ah);
    const Point2 centre = h > 0 ? m + Point2(u.y, -u.x) * (R - ah) : m + Point2(-u.y, u.x) * (R - ah);
    const float sa = std::atan2(a.y - centre.y, a.x - centre.x);
    const float ea = std::atan2(b.y - centre.y, b.x - centre.x);
    AppendArc(a, b, centre, R, sa, ea, h < 0);
}
