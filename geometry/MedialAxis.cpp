#include "geometry/MedialAxis.h"

using namespace medialmath;

DPoint2 closestPointOnSegment(const MedialAxis& axis, int segment, const DPoint2& q)
{
    const BoundarySegment& s = axis.segments.at(segment);
    const DPoint2 d = sub(s.p1, s.p0);
    const double l2 = len2(d);
    if (l2 < 1e-10) return s.p0;
    double t = dot(sub(q, s.p0), d) / l2;
    if (t > 1.0) t = 1.0;
    if (!(t > 0.0)) t = 0.0;
    return add(s.p0, mul(d, t));
}

DPoint2 MedialStep::ComputeRightSide(const MedialAxis& axis, const DPoint2& p) const
{
    if (edge < 0 || edge >= axis.edges.size()) return p;
    const MedialEdge& e = axis.edges.at(edge);
    const int nseg = axis.segments.size();
    if (e.siteA < 0 || e.siteA >= nseg || e.siteB < 0 || e.siteB >= nseg) return p;
    const int nv = axis.vertices.size();
    DPoint2 d;
    if (from >= 0 && from < nv && to >= 0 && to < nv)
        d = sub(axis.vertices.at(to).pos, axis.vertices.at(from).pos);
    const double len = length(d);
    if (len < 1e-10) return p;
    const DPoint2 u = mul(d, 1.0 / len);
    const DPoint2 a = closestPointOnSegment(axis, e.siteA, p);
    const DPoint2 b = closestPointOnSegment(axis, e.siteB, p);
    const double scoreA = (a.x - p.x) * u.y - (a.y - p.y) * u.x;
    const double scoreB = (b.x - p.x) * u.y - (b.y - p.y) * u.x;
    return scoreA > scoreB ? a : b;
}
