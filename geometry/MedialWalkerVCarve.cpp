/*
 * Traces the loops of the medial axis into islands of points paired with radii, optionally holding
 * the radius to a limit. BuildVCarve puts a loop's first step in the shared current, and
 * WalkVCarveLoop follows the next links from there, marking steps so that a loop already covered
 * yields nothing. Where the radius exceeds the limit, pulled points valued at the limit stand in
 * for points of the axis, and capped tells the caller that this happened.
 */
#include "geometry/MedialWalker.h"

using namespace medialmath;

namespace {

// Both lists must grow together, since a value belongs to the point at the same index.
void appendValued(MedialWalker::ISLAND& island, const DPoint2& p, double value)
{
    island.points.append(p);
    island.values.append(float(value));
}

} // namespace

void MedialWalker::BuildVCarve(double limit, double tolerance, QList<ISLAND>& islands, bool& capped)
{
    capped = false;
    if (!axis) return;
    StartWalk();
    for (int s : axis->loopStarts) {
        current = anchor = s;
        ISLAND island;
        WalkVCarveLoop(limit, tolerance, island, capped);
        // The walk leaves the island empty when its first step was already visited.
        if (island.points.isEmpty()) continue;
        if (island.points.size() > 2) island.SimplifyWithValues(tolerance * 0.5);
        islands.append(island);
    }
}

// Starts from current, which the caller has to set first. A limit of zero or less means no limit.
// capped is only ever raised here, so it sums up all loops.
void MedialWalker::WalkVCarveLoop(double limit, double tol, ISLAND& island, bool& capped)
{
    const int s = current;
    if (s < 0 || !axis || Visited(s)) return;
    const bool limited = limit > 0.0;
    {
        // The loop below adds what follows the start of a step, so the very first point has to be
        // laid down here.
        const MedialVertex& f0 = axis->vertices.at(axis->steps.at(s).from);
        if (limited && limit < f0.radius) {
            appendValued(island, PulledPointAt(s, 0.0, limit), limit);
            capped = true;
        } else {
            appendValued(island, f0.pos, f0.radius);
        }
    }
    const int ns = axis->steps.size();
    int n = s;
    int count = 0;
    MedialSampleBuffer buffer;
    while (true) {
        const MedialStep& st = axis->steps.at(n);
        const MedialVertex& F = axis->vertices.at(st.from);
        const MedialVertex& T = axis->vertices.at(st.to);
        const MedialEdge& E = axis->edges.at(st.edge);
        const bool hasSite = E.siteA >= 0 && E.siteA < axis->segments.size();
        if (!limited) {
            buffer.clear();
            // Other kinds, and edges whose site index is out of range, get no samples in between,
            // just the end point.
            if (E.kind == 3 && hasSite) {
                sampleParabolicSpan(E, axis->segments.at(E.siteA), PointAt(n, 0.0), PointAt(n, 1.0),
                    st.from == E.vertex0, 0.0, 1.0, buffer, tol);
            } else if (E.kind == 2 && hasSite) {
                samplePointPointSpan(
                    axis->segments.at(E.siteA), F.pos, T.pos, F.radius, T.radius, 0.0, 1.0, tol, buffer, 0);
            }
            for (qsizetype i = 0; i < buffer.points.size(); ++i)
                appendValued(island, buffer.points.at(i), buffer.radii.at(i));
            appendValued(island, T.pos, T.radius);
        } else {
            LevelCrossing c[4];
            const int nc = LevelCrossings(n, limit, c);
            if (nc > 0) {
                // Tells which side of the limit the current stretch is on; each crossing resets it
                // by its direction. With radius 3 at F, limit 5 and a rising crossing at 0.4, the
                // span 0 to 0.4 keeps its radii, the crossing is added with value 5, and 0.4 to 1
                // is capped.
                bool above = limit < F.radius;
                double t = 0.0;
                auto span = [&](double t0, double t1) {
                    if (above) {
                        AppendCappedSpan(n, t0, t1, limit, tol, island);
                        capped = true;
                    } else {
                        AppendSpan(n, t0, t1, tol, island, true);
                    }
                };
                for (int i = 0; i < nc; ++i) {
                    // Skips empty stretches, as when a crossing falls on the start of the step or
                    // on the one before it.
                    if (c[i].t - t > 1e-10) span(t, c[i].t);
                    appendValued(island, c[i].point, limit);
                    above = c[i].rising;
                    t = c[i].t;
                }
                if (1.0 - t > 1e-10) span(t, 1.0);
                if (T.radius <= limit)
                    appendValued(island, T.pos, T.radius);
                else
                    appendValued(island, PulledPointAt(n, 1.0, limit), limit);
            } else if (F.radius > limit && T.radius > limit) {
                AppendCappedSpan(n, 0.0, 1.0, limit, tol, island);
                if (T.radius > 1e-10) appendValued(island, PulledPointAt(n, 1.0, limit), limit);
                capped = true;
            } else {
                AppendSpan(n, 0.0, 1.0, tol, island, true);
                appendValued(island, T.pos, T.radius);
            }
        }
        Mark(n);
        current = st.next;
        const int next = st.next;
        // Stops back at the start, at a dead end or at a visited step; the count bounds the walk
        // should none of these come.
        if (++count > 2 * ns || next == s || next < 0 || Visited(next)) break;
        n = next;
    }
}
