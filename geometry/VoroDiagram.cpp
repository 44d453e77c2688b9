/*
 * Builds a Voronoi diagram of line segments with Boost.Polygon and converts it to the caller's
 * coordinates and segment ids. The builder works on integers, so compute has chooseGrid pick a
 * step and centre, snaps the segments to that grid, and scales the resulting vertices back. Edges
 * refer to vertices by index, so both lists must keep matching order.
 */
#include "geometry/VoroDiagram.h"

#include "geometry/MedialProgressCB.h"
#include "geometry/VoroSnap.h"

#include <boost/polygon/voronoi.hpp>

#include <algorithm>
#include <cmath>

namespace voro {

namespace {

// Relays the builder's progress into the caller's range of the overall build.
class voroProg
{
public:
    voroProg(double lower, double upper, MedialProgressCB* cb)
        : m_lower(lower)
        , m_span(upper - lower)
        , m_cb(cb)
    {
    }

    bool Update(double fraction)
    {
        // Maps a fraction of this stage into the overall range: with bounds 0.2 and 0.6, a
        // fraction of 0.5 reports 0.4. A true result asks for a stop.
        m_last = m_cb->Update(float(m_lower + fraction * m_span));
        return m_last;
    }

private:
    double m_lower;
    double m_span;
    MedialProgressCB* m_cb;
    bool m_last = false;
};

using VD = boost::polygon::voronoi_diagram<double>;

} // namespace

// Without fitting, or when the input has no extent, the given step and the origin are used.
Grid chooseGrid(const QList<InputSegment>& segments, const Quantization& q)
{
    Grid g;
    g.step = q.step;
    g.centre = medialmath::pt(0.0, 0.0);
    if (q.fitToBounds != 1) return g;
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (const InputSegment& s : segments) {
        for (const DPoint2& p : { s.p0, s.p1 }) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    const double w = std::max(maxX - minX, maxY - minY);
    if (w > 0) {
        // At most 30 bits across the larger side keeps centred coordinates well inside int32_t. An
        // extent of 1024 at 20 bits gives a step of 1/1024, unless minStep is coarser.
        const int bits = std::max(8, std::min(30, q.bits));
        g.step = std::max(q.minStep, w / std::ldexp(1.0, bits));
        g.centre = medialmath::pt((minX + maxX) * 0.5, (minY + maxY) * 0.5);
    }
    return g;
}

Diagram compute(const QList<InputSegment>& segments, Quantization q, MedialProgressCB* progress, double lower,
    double upper)
{
    Diagram out;
    if (segments.isEmpty()) return out;
    const Grid grid = chooseGrid(segments, q);
    // The step must not be zero.
    const double scale = 1.0 / grid.step;

    const SnappedInput snapped = snapSegments(segments, grid);

    // The builder offers no hook into its event loop, so the construction runs
    // whole; a stop asked before it starts leaves the diagram empty.
    if (progress) {
        voroProg prog(lower, upper, progress);
        if (prog.Update(0.0)) return out;
    }
    if (snapped.segments.empty()) return out;

    boost::polygon::voronoi_builder<int32_t> builder;
    for (const IntSegment& s : snapped.segments)
        builder.insert_segment(s.a.x, s.a.y, s.b.x, s.b.y);
    VD vd;
    builder.construct(&vd);

    const auto& vv = vd.vertices();
    out.vertices.reserve(qsizetype(vv.size()));
    // Every vertex is copied in the builder's order, since the edges find theirs by position in
    // this list. Leaving one out would shift the later indices.
    for (const auto& v : vv)
        out.vertices.append({ medialmath::pt(v.x() / scale + grid.centre.x, v.y() / scale + grid.centre.y) });

    // A null vertex marks an end that runs to infinity and becomes -1.
    const auto vertexIndex = [&vv](const VD::vertex_type* v) { return v ? int(v - vv.data()) : -1; };

    const auto& ee = vd.edges();
    // The builder stores two opposite half-edges per edge. Marking both lets the pair come out
    // once.
    std::vector<char> taken(ee.size(), 0);
    out.edges.reserve(qsizetype(ee.size() / 2));
    for (size_t i = 0; i < ee.size(); ++i) {
        if (taken[i]) continue;
        const VD::edge_type& e = ee[i];
        const VD::edge_type* twin = e.twin();
        taken[i] = 1;
        taken[size_t(twin - ee.data())] = 1;
        // Secondary edges separate a segment from its own end point and are not wanted here.
        if (!e.is_primary()) continue;
        Edge edge;
        edge.vertex0 = vertexIndex(e.vertex0());
        edge.vertex1 = vertexIndex(twin->vertex0());
        auto site = [&](const VD::cell_type* cell, int& siteIdx, bool& isSegment, DPoint2& point) {
            // Only segments were inserted, so the source index is the insertion order and leads
            // through inputIndex to the input segment.
            const size_t piece = cell->source_index();
            siteIdx = segments.at(snapped.inputIndex[piece]).id;
            isSegment = cell->contains_segment();
            if (!isSegment)
                point = cell->source_category() == boost::polygon::SOURCE_CATEGORY_SEGMENT_START_POINT
                    ? snapped.ends[piece].first
                    : snapped.ends[piece].second;
        };
        site(e.cell(), edge.siteA, edge.aIsSegment, edge.pointA);
        site(twin->cell(), edge.siteB, edge.bIsSegment, edge.pointB);
        // 1 is between two segments, 2 between two end points, and 3 between one of each, where
        // the edge is a parabolic arc.
        edge.kind = edge.aIsSegment && edge.bIsSegment ? 1 : (!edge.aIsSegment && !edge.bIsSegment ? 2 : 3);
        out.edges.append(edge);
    }
    return out;
}

} // namespace voro
