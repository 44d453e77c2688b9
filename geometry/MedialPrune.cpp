/*
 * Trims corner spurs off the medial graph and splits edges at their narrowest point. Vertices and
 * edges refer to each other by index, so both passes first mark the edges that go and then
 * renumber through a map from old index to new, with -1 for what was dropped. The split finds its
 * points on curved edges through parabolaPointAt.
 */
#include "geometry/MedialPrune.h"

#include <cmath>
#include <vector>

using namespace medialmath;

void filterMedial(MedialAxis& axis, double discard)
{
    const int nv = axis.vertices.size();
    const int ne = axis.edges.size();
    std::vector<char> vmark(size_t(nv), 0), emark(size_t(ne), 0);

    for (int i = 0; i < nv; ++i) {
        const MedialVertex& v = axis.vertices.at(i);
        // Edge lists are not touched until this loop is done, so only vertices that are leaves on
        // entry count, and a chain of edges loses at most the outermost one at each free end.
        if (v.edges.size() != 1) continue;
        const int e = v.edges.first();
        if (e < 0 || e >= ne) continue;
        const MedialEdge& edge = axis.edges.at(e);
        const int j = edge.vertex0 == i ? edge.vertex1 : edge.vertex0;
        if (j < 0 || j >= nv) continue;
        const double r = axis.vertices.at(j).radius;
        if (!(r > 1e-10)) continue;
        const double len = length(sub(v.pos, axis.vertices.at(j).pos));
        // A negative discard is an absolute length, otherwise it is a share of r. With discard
        // -0.01 and r = 2, a spur of length 2.005 is off by 0.005 and goes, while the 2.83 of a
        // right-angled corner stays.
        const double threshold = discard < 0 ? -discard : discard * r;
        if (threshold >= std::abs(len - r)) {
            vmark[size_t(i)] = 1;
            emark[size_t(e)] = 1;
        }
    }

    for (int i = 0; i < nv; ++i) {
        if (vmark[size_t(i)]) continue;
        QList<int>& edges = axis.vertices[i].edges;
        for (int k = edges.size() - 1; k >= 0; --k) {
            const int e = edges.at(k);
            if (e >= 0 && e < ne && emark[size_t(e)]) edges.removeAt(k);
        }
        // Catches the far end of a lone edge that was dropped, and vertices that had no edges to
        // begin with.
        if (edges.isEmpty()) vmark[size_t(i)] = 1;
    }

    std::vector<int> vmap(size_t(nv), -1), emap(size_t(ne), -1);
    QList<MedialVertex> vertices;
    vertices.reserve(nv);
    for (int i = 0; i < nv; ++i) {
        if (vmark[size_t(i)]) continue;
        vmap[size_t(i)] = vertices.size();
        vertices.append(std::move(axis.vertices[i]));
    }
    QList<MedialEdge> edges;
    edges.reserve(ne);
    for (int k = 0; k < ne; ++k) {
        if (emark[size_t(k)]) continue;
        MedialEdge e = axis.edges.at(k);
        if (e.vertex0 >= 0) e.vertex0 = e.vertex0 < nv ? vmap[size_t(e.vertex0)] : -1;
        if (e.vertex1 >= 0) e.vertex1 = e.vertex1 < nv ? vmap[size_t(e.vertex1)] : -1;
        emap[size_t(k)] = edges.size();
        edges.append(e);
    }
    for (MedialVertex& v : vertices)
        for (int& e : v.edges)
            if (e >= 0) e = e < ne ? emap[size_t(e)] : -1;
    axis.vertices = std::move(vertices);
    axis.edges = std::move(edges);
}

namespace {

struct MedialSplit
{
    int edge;
    DPoint2 pos;
    double radius;
    double t;
};

} // namespace

void splitMedial(MedialAxis& axis)
{
    const int nv = axis.vertices.size();
    std::vector<MedialSplit> splits;
    for (int k = 0; k < axis.edges.size(); ++k) {
        const MedialEdge& e = axis.edges.at(k);
        if (e.vertex0 < 0 || e.vertex1 < 0 || e.vertex0 >= nv || e.vertex1 >= nv) continue;
        if (e.kind == 3) {
            if (e.segment < 0) continue;
            const DPoint2 d = sub(e.lineP1, e.lineP0);
            const double l2 = len2(d);
            if (l2 < 1e-10) continue;
            // Where the focus projects onto the line, which is where the curve comes closest to
            // both. With focus (3,4), line (0,0) to (10,0) and t from 0.1 to 0.7, a is 0.3, a
            // third of the way, and the split lands at (3,2) with radius 2.
            const double a = dot(sub(e.focus, e.lineP0), d) / l2;
            const double lo = std::min(e.t0, e.t1), hi = std::max(e.t0, e.t1);
            // t0 can be larger than t1, hence lo and hi. The margin rules out a split at an end,
            // which would make an edge of no length.
            if (!(lo + 1e-9 < a && a < hi - 1e-9) || std::abs(e.t1 - e.t0) < 1e-10) continue;
            const DPoint2 p
                = parabolaPointAt(e.focus, e.lineP0, e.lineP1, e.t0, e.t1, (a - e.t0) / (e.t1 - e.t0));
            splits.push_back({ k, p, length(sub(p, e.focus)), a });
        } else if (e.kind == 2) {
            const DPoint2& v0 = axis.vertices.at(e.vertex0).pos;
            const DPoint2 d = sub(axis.vertices.at(e.vertex1).pos, v0);
            const double l2 = len2(d);
            if (l2 < 1e-10) continue;
            // Between two points clearance is least where the edge crosses the line joining them,
            // and there it is half their distance.
            const double s = dot(d, sub(mid(e.lineP0, e.lineP1), v0)) / l2;
            if (!(1e-9 < s && s < 0.999999999)) continue;
            splits.push_back({ k, add(v0, mul(d, s)), length(sub(e.lineP1, e.lineP0)) * 0.5, 0.0 });
        }
    }
    if (splits.empty()) return;

    for (const MedialSplit& sp : splits) {
        // A copy, because appending to the list below may move its elements.
        const MedialEdge e = axis.edges.at(sp.edge);
        const int n = axis.vertices.size();
        MedialVertex v;
        v.pos = sp.pos;
        v.radius = sp.radius;
        v.kind = 2;
        axis.vertices.append(v);
        const int ia = axis.edges.size();
        MedialEdge a = e;
        a.vertex1 = n;
        MedialEdge b = e;
        b.vertex0 = n;
        if (e.kind == 3) {
            a.t1 = sp.t;
            b.t0 = sp.t;
        }
        axis.edges.append(a);
        axis.edges.append(b);
        QList<int>& l0 = axis.vertices[e.vertex0].edges;
        l0.removeAll(sp.edge);
        l0.append(ia);
        QList<int>& l1 = axis.vertices[e.vertex1].edges;
        l1.removeAll(sp.edge);
        l1.append(ia + 1);
        axis.vertices[n].edges = { ia, ia + 1 };
        // Both ends at -1 mark the replaced edge for the compaction below; removing it here would
        // shift the indices held by later splits.
        axis.edges[sp.edge].vertex0 = -1;
        axis.edges[sp.edge].vertex1 = -1;
    }

    const int ne = axis.edges.size();
    std::vector<int> emap(size_t(ne), -1);
    QList<MedialEdge> edges;
    edges.reserve(ne);
    for (int k = 0; k < ne; ++k) {
        const MedialEdge& e = axis.edges.at(k);
        if (e.vertex0 < 0 && e.vertex1 < 0) continue;
        emap[size_t(k)] = edges.size();
        edges.append(e);
    }
    for (MedialVertex& v : axis.vertices)
        for (int& e : v.edges)
            if (e >= 0 && e < ne) e = emap[size_t(e)];
    axis.edges = std::move(edges);
}

DPoint2 parabolaPointAt(
    const DPoint2& focus, const DPoint2& p0, const DPoint2& p1, double ta, double tb, double f)
{
    const DPoint2 e = sub(p1, p0);
    const double t = ta + (tb - ta) * f;
    const DPoint2 q = add(p0, mul(e, t));
    const double len = length(e);
    if (len < 1e-10) return mid(focus, q);
    const DPoint2 n = pt(-e.y / len, e.x / len);
    const double r = dot(sub(focus, p0), n);
    if (std::abs(r) < 1e-4) return q;
    // Height over q at which line and focus are equally far: on the line (0,0) to (10,0), q =
    // (7,0) and focus (3,4) give 32 / 8 = 4, and (7,4) is 4 from both.
    const double h = len2(sub(q, focus)) / (2.0 * std::abs(r));
    return r > 0 ? add(q, mul(n, h)) : sub(q, mul(n, h));
}
