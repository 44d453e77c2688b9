/*
 * Turns a Voronoi diagram into the medial graph of the region between an outline and its islands.
 * Vertices are copied one for one, then each edge whose midpoint passes the region test is
 * converted and listed at both its ends, and last the radii are worked out from the first listed
 * edge. Outline and islands must be indexed beforehand, since an unindexed one contains nothing. A
 * cancel returns at once and leaves the axis part filled, without radii.
 */
#include "geometry/MedialGraph.h"

#include "geometry/MedialProgressCB.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace medialmath;

namespace {

// Buckets the islands' boxes on a uniform grid, so that the inside test of an
// edge asks only the islands whose box can hold its midpoint instead of all.
class IslandIndex
{
public:
    // Keeps a reference to the islands, so the list must outlive the index. An island that is not
    // indexed or has a non-finite box is left out and excludes nothing.
    explicit IslandIndex(const std::vector<FlatSource>& islands)
        : m_islands(islands)
    {
        bool any = false;
        for (const FlatSource& f : islands) {
            if (!usable(f)) continue;
            if (!any) {
                m_x0 = f.bx;
                m_y0 = f.by;
                m_x1 = f.bx + f.bw;
                m_y1 = f.by + f.bh;
                any = true;
            }
            m_x0 = std::min(m_x0, f.bx);
            m_y0 = std::min(m_y0, f.by);
            m_x1 = std::max(m_x1, f.bx + f.bw);
            m_y1 = std::max(m_y1, f.by + f.bh);
        }
        if (!any) return;
        // Aims at about as many cells as islands: 10 islands give a 4 by 4 grid.
        m_n = std::clamp(int(std::ceil(std::sqrt(double(islands.size())))), 1, 1024);
        m_sx = m_n / std::max(m_x1 - m_x0, 1e-12);
        m_sy = m_n / std::max(m_y1 - m_y0, 1e-12);
        m_cells.resize(size_t(m_n) * size_t(m_n));
        for (int i = 0; i < int(islands.size()); ++i) {
            const FlatSource& f = islands[size_t(i)];
            if (!usable(f)) continue;
            const int cx0 = cell(f.bx, m_x0, m_sx), cx1 = cell(f.bx + f.bw, m_x0, m_sx);
            const int cy0 = cell(f.by, m_y0, m_sy), cy1 = cell(f.by + f.bh, m_y0, m_sy);
            for (int cy = cy0; cy <= cy1; ++cy)
                for (int cx = cx0; cx <= cx1; ++cx)
                    m_cells[size_t(cy) * size_t(m_n) + size_t(cx)].push_back(i);
        }
    }

    bool insideAny(const DPoint2& p) const
    {
        // Written as a positive test so that a NaN coordinate fails it and never reaches the
        // integer conversion in cell().
        if (m_cells.empty() || !(p.x >= m_x0 && p.x <= m_x1 && p.y >= m_y0 && p.y <= m_y1)) return false;
        const auto& list
            = m_cells[size_t(cell(p.y, m_y0, m_sy)) * size_t(m_n) + size_t(cell(p.x, m_x0, m_sx))];
        for (int i : list)
            if (m_islands[size_t(i)].Contains(p)) return true;
        return false;
    }

private:
    static bool usable(const FlatSource& f)
    {
        return f.indexed && std::isfinite(f.bx) && std::isfinite(f.by) && std::isfinite(f.bw)
            && std::isfinite(f.bh);
    }

    int cell(double v, double origin, double scale) const
    {
        // The far border lands one past the grid: from 0 to 8 with 4 cells, v = 8 gives 4 and is
        // clamped to 3.
        return std::clamp(int((v - origin) * scale), 0, m_n - 1);
    }

    const std::vector<FlatSource>& m_islands;
    double m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0, m_sx = 1, m_sy = 1;
    int m_n = 0;
    std::vector<std::vector<int>> m_cells;
};

bool insideRegion(const DPoint2& p, const FlatSource& outline, const IslandIndex& islands)
{
    return outline.indexed && outline.Contains(p) && !islands.insideAny(p);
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
    const IslandIndex islandIndex(islands);

    axis.vertices.reserve(nv);
    for (int i = 0; i < nv; ++i) {
        MedialVertex v;
        v.pos = diagram.vertices.at(i).pos;
        map[size_t(i)] = axis.vertices.size();
        axis.vertices.append(v);
        // Vertices and edges share one scale: with 100 and 300 of them between 0.2 and 0.6, vertex
        // 64 reports 0.264 and edge 64 reports 0.364.
        if (progress && i % 64 == 0 && progress->Update(float(lower + span * i / total))) return;
    }

    for (int m = 0; m < diagram.edges.size(); ++m) {
        const voro::Edge& de = diagram.edges.at(m);
        if (de.vertex0 < 0 || de.vertex1 < 0 || de.vertex0 >= nv || de.vertex1 >= nv) continue;
        const int v0 = map[size_t(de.vertex0)], v1 = map[size_t(de.vertex1)];
        if (v0 < 0 || v1 < 0) continue;
        if (progress && m % 64 == 0 && progress->Update(float(lower + span * (nv + m) / total))) return;
        const DPoint2& a = axis.vertices.at(v0).pos;
        const DPoint2& b = axis.vertices.at(v1).pos;
        // An edge is kept or dropped whole by the middle of its chord; nothing is clipped. A
        // vertex left without edges stays in the list until filterMedial removes it.
        if (!insideRegion(mid(a, b), outline, islandIndex)) continue;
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
            // Point and segment can come in either order; in the medial edge siteA is the point's
            // and siteB the segment's.
            const bool aSeg = de.aIsSegment;
            const int segSite = aSeg ? de.siteA : de.siteB;
            if (segSite < 0 || segSite >= segments.size()) continue;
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
                // Where the edge's ends project onto the segment, 0 at p0 and 1 at p1: on (0,0) to
                // (10,0) an end at (3,4) gives 0.3. splitMedial cuts the edge by this parameter.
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
        if (v.edges.isEmpty()) continue;
        // A Voronoi vertex is equally far from all its sites, so the first edge's will do.
        const int site = axis.edges.at(v.edges.first()).siteA;
        if (site < 0 || site >= segments.size()) continue;
        const BoundarySegment& s = segments.at(site);
        const DPoint2 d = sub(s.p1, s.p0);
        const double l2 = len2(d);
        if (l2 < 1e-10) continue;
        // The clamp measures to the nearer end when the foot falls outside: for (12,2) over (0,0)
        // to (10,0), t drops from 1.2 to 1 and r is about 2.83.
        const double t = std::clamp(dot(sub(v.pos, s.p0), d) / l2, 0.0, 1.0);
        const double r = length(sub(v.pos, add(s.p0, mul(d, t))));
        v.radius = r < 1e-10 ? 0.0 : r;
    }
}
