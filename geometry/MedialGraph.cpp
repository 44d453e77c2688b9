#include "geometry/MedialGraph.h"

#include "geometry/MedialProgressCB.h"

#include <algorithm>

using namespace medialmath;

namespace {

bool insideRegion(const DPoint2& p, const FlatSource& outline, const std::vector<FlatSource>& islands)
{
    if (!outline.indexed || !outline.Contains(p))
        return false;
    for (const FlatSource& island : islands)
        if (island.indexed && island.Contains(p))
            return false;
    return true;
}

} // namespace

void computeMedialGraph(const voro::Diagram& diagram, const QList<BoundarySegment>& segments,
                        const FlatSource& outline, const std::vector<FlatSource>& islands, MedialAxis& axis,
                        MedialProgressCB* progress, double lower, double upper)
{
    axis.vertices.clear();
    axis.edges.clear();
    const int nv = diagram.vertices.size();
    const double total = double(nv) + double(diagram.edges.size());
    const double span = upper - lower;
    std::vector<int> map(size_t(nv), -1);

    axis.vertices.reserve(nv);
    for (int i = 0; i < nv; ++i) {
        MedialVertex v;
        v.pos = diagram.vertices.at(i).pos;
        map[size_t(i)] = axis.vertices.size();
        axis.vertices.append(v);
        if (progress && i % 64 == 0 && progress->Update(float(lower + span * i / total)))
            return;
    }

    for (int m = 0; m < diagram.edges.size(); ++m) {
        const voro::Edge& de = diagram.edges.at(m);
        if (de.vertex0 < 0 || de.vertex1 < 0 || de.vertex0 >= nv || de.vertex1 >= nv)
            continue;
        const int v0 = map[size_t(de.vertex0)], v1 = map[size_t(de.vertex1)];
        if (v0 < 0 || v1 < 0)
            continue;
        if (progress && m % 64 == 0 && progress->Update(float(lower + span * (nv + m) / total)))
            return;
        const DPoint2& a = axis.vertices.at(v0).pos;
        const DPoint2& b = axis.vertices.at(v1).pos;
        if (!insideRegion(mid(a, b), outline, islands))
            continue;
        MedialEdge e;
        e.vertex0 = v0;
        e.vertex1 = v1;
        e.kind = de.kind;
        if (de.kind == 1 || de.kind == 2) {
            e.siteA = de.siteA;
            e.siteB = de.siteB;
            if (de.kind == 2) {
                e.lineP0 = de.pointA;
                e.lineP1 = de.pointB;
            }
        } else if (de.kind == 3) {
            const bool aSeg = de.aIsSegment;
            const int segSite = aSeg ? de.siteA : de.siteB;
            if (segSite < 0 || segSite >= segments.size())
                continue;
            e.siteA = aSeg ? de.siteB : de.siteA;
            e.siteB = segSite;
            e.segment = segSite;
            e.focus = aSeg ? de.pointB : de.pointA;
            const BoundarySegment& s = segments.at(segSite);
            e.lineP0 = s.p0;
            e.lineP1 = s.p1;
            const DPoint2 d = sub(s.p1, s.p0);
            const double l2 = len2(d);
            if (l2 >= 1e-10) {
                e.t0 = dot(sub(a, s.p0), d) / l2;
                e.t1 = dot(sub(b, s.p0), d) / l2;
            }
        } else {
            continue;
        }
        const int idx = axis.edges.size();
        axis.edges.append(e);
        axis.vertices[v0].edges.append(idx);
        axis.vertices[v1].edges.append(idx);
    }

    for (MedialVertex& v : axis.vertices) {
        if (v.edges.isEmpty())
            continue;
        const int site = axis.edges.at(v.edges.first()).siteA;
        if (site < 0 || site >= segments.size())
            continue;
        const BoundarySegment& s = segments.at(site);
        const DPoint2 d = sub(s.p1, s.p0);
        const double l2 = len2(d);
        if (l2 < 1e-10)
            continue;
        const double t = std::clamp(dot(sub(v.pos, s.p0), d) / l2, 0.0, 1.0);
        const double r = length(sub(v.pos, add(s.p0, mul(d, t))));
        v.radius = r < 1e-10 ? 0.0 : r;
    }
}
