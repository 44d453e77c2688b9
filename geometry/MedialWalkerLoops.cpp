/*
 * Walks whole loops of the medial axis, either to find the largest radius or to record the axis as
 * points with their radii. The public methods open a new walk generation and pass each loop start
 * on through current; the per-loop methods follow next and mark each step, so a start on a loop
 * already walked yields nothing. Both traces share TraceLoopImpl, which tags points with edges
 * only when given a list.
 */
#include "geometry/MedialWalker.h"

#include "core/GeometryMeasures.h"

using namespace medialmath;

double MedialWalker::MaxRadius(DPoint2* centre)
{
    if (!axis) return 0.0;
    StartWalk();
    double best = 0.0;
    for (int s : axis->loopStarts) {
        current = anchor = s;
        DPoint2 p;
        const double r = LoopMaxRadius(&p);
        // Only a radius above zero gets through, so p has been set by then. Without one, the
        // caller's centre stays untouched.
        if (r > best) {
            best = r;
            if (centre) *centre = p;
        }
    }
    return best;
}

double MedialWalker::LoopMaxRadius(DPoint2* centre)
{
    const int s = current;
    if (s < 0 || !axis || Visited(s)) return 0.0;
    double r = 0.0;
    DPoint2 p;
    const MedialVertex& f0 = axis->vertices.at(axis->steps.at(s).from);
    if (f0.radius > 0.0) {
        r = f0.radius;
        p = f0.pos;
    }
    const int ns = axis->steps.size();
    int h = s;
    int count = 0;
    while (true) {
        const MedialStep& st = axis->steps.at(h);
        const MedialVertex& t = axis->vertices.at(st.to);
        // The strict comparison keeps the first of several equal maxima along the walk.
        if (t.radius > r) {
            r = t.radius;
            p = t.pos;
        }
        Mark(h);
        current = st.next;
        // Besides closing at s, the walk ends at a missing next step or one already marked; the
        // count is a last bound on its length.
        if (++count > 2 * ns || st.next < 0 || st.next == s || Visited(st.next)) break;
        h = st.next;
    }
    if (centre && r > 0.0) *centre = p;
    return r;
}

void MedialWalker::TraceLoops(double tolerance, QList<ISLAND>& islands)
{
    if (!axis) return;
    StartWalk();
    for (int s : axis->loopStarts) {
        current = anchor = s;
        ISLAND island;
        TraceLoop(tolerance, island);
        if (!island.points.isEmpty()) islands.append(island);
    }
}

void MedialWalker::TraceLoop(double tolerance, ISLAND& island)
{
    TraceLoopImpl(tolerance, island, nullptr);
}

void MedialWalker::TraceLoopsWithEdges(double tolerance, QList<ISLAND>& islands, QList<QList<int>>& edgeLists)
{
    if (!axis) return;
    StartWalk();
    for (int s : axis->loopStarts) {
        current = anchor = s;
        ISLAND island;
        QList<int> edges;
        TraceLoopWithEdges(tolerance, island, edges);
        // Skipping before both appends keeps each added island paired with its edge list.
        if (island.points.isEmpty()) continue;
        islands.append(island);
        edgeLists.append(edges);
    }
}

void MedialWalker::TraceLoopWithEdges(double, ISLAND& island, QList<int>& edges)
{
    // The edge-tagged trace feeds path building, which wants one fixed density.
    TraceLoopImpl(0.01, island, &edges);
}

void MedialWalker::TraceLoopImpl(double tolerance, ISLAND& island, QList<int>* edges)
{
    const int s = current;
    if (s < 0 || !axis || Visited(s)) return;
    const MedialVertex& f0 = axis->vertices.at(axis->steps.at(s).from);
    island.points.append(f0.pos);
    island.values.append(float(f0.radius));
    // The first point takes the edge of the first step and each later point the edge of the step
    // that led to it, so edges stays parallel to points and values.
    if (edges) edges->append(axis->steps.at(s).edge);
    const int ns = axis->steps.size();
    int h = s;
    int count = 0;
    MedialSampleBuffer buffer;
    while (true) {
        const MedialStep& st = axis->steps.at(h);
        const MedialEdge& e = axis->edges.at(st.edge);
        if (e.kind == 3 && e.siteA >= 0 && e.siteA < axis->segments.size()) {
            buffer.clear();
            const BoundarySegment& seg = axis->segments.at(e.siteA);
            const bool forward = st.from == e.vertex0;
            const DPoint2 a = PointAt(h, 0.0), b = PointAt(h, 1.0), m = PointAt(h, 0.5);
            const double dev = medialChordDeviation(m, a, b);
            // The samples exclude the span's ends, so m is added between the halves and the far
            // vertex after them, in walking order. The midpoint goes in even on a flat span: at
            // tolerance 0.01, a deviation of 0.005 gives just m, while 0.02 also samples both
            // halves.
            if (dev > tolerance) sampleParabolicSpan(e, seg, a, m, forward, 0.0, 0.5, buffer, tolerance);
            buffer.points.append(m);
            buffer.radii.append(PointSegmentDistance(m, seg.p0, seg.p1));
            buffer.parameters.append(0.5);
            if (dev > tolerance) sampleParabolicSpan(e, seg, m, b, forward, 0.5, 1.0, buffer, tolerance);
            for (qsizetype i = 0; i < buffer.points.size(); ++i) {
                island.points.append(buffer.points.at(i));
                island.values.append(float(buffer.radii.at(i)));
                if (edges) edges->append(st.edge);
            }
        }
        const MedialVertex& t = axis->vertices.at(st.to);
        island.points.append(t.pos);
        island.values.append(float(t.radius));
        if (edges) edges->append(st.edge);
        Mark(h);
        current = st.next;
        if (++count > 2 * ns || st.next < 0 || st.next == s || Visited(st.next)) break;
        h = st.next;
    }
}
