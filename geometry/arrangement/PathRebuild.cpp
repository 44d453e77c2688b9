/*
 * Rebuilds path records by two routes. From faces, connected groups are flood filled, the
 * half-edges on each group's rim are collected and then traced into contours. From edges,
 * half-edges are paired at each vertex and walked into chains, and a chain that closes gets its
 * faces from another flood fill. Both routes rely on one numbering: edge e owns half-edges 2e and
 * 2e + 1, so h >> 1 is the edge, h & 1 tells the reversed direction and h ^ 1 is the twin.
 */
#include "geometry/arrangement/PathRebuild.h"

#include "geometry/SweepOrderings.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Shoelace sum, left undivided because the caller only compares it. The sign gives the direction:
// a unit square walked (0,0), (1,0), (1,1), (0,1) yields 2, the reverse walk -2.
double TwiceArea(const Arrangement& arr, const QList<int>& contour)
{
    QList<QPointF> pts;
    for (int h : contour) {
        const QList<QPointF>& poly = arr.edges[h >> 1].polyline;
        const int n = int(poly.size());
        if (h & 1)
            for (int i = n - 1; i >= 1; --i)
                pts.append(poly[i]);
        else
            for (int i = 0; i <= n - 2; ++i)
                pts.append(poly[i]);
    }
    double a = 0.0;
    for (int i = 0; i < pts.size(); ++i) {
        const QPointF& p = pts[i];
        const QPointF& q = pts[(i + 1) % pts.size()];
        a += p.x() * q.y() - p.y() * q.x();
    }
    return a;
}

DPoint2 LeavingTangent(const Arrangement& arr, int h)
{
    return BezierEndTangent(arr.edges[h >> 1], h & 1).Normalized();
}

} // namespace

void rebuildClosedPaths(
    Arrangement& arr, const QSet<int>& faces, int source, QSet<int>& keptEdges, RegionOpResult& result)
{
    QSet<int> rest = faces;
    QList<int> stack;
    while (!rest.isEmpty()) {
        const int seed = *rest.cbegin();
        rest.remove(seed);
        QSet<int> group { seed };
        stack = { seed };
        while (!stack.isEmpty()) {
            const int f = stack.takeLast();
            for (int l : arr.faces[f].loops) {
                for (int h : arr.loops[l].halfEdges) {
                    const int g = arr.across(h);
                    // remove returns true just for a face still in rest, so one call tests
                    // membership and marks the face as taken.
                    if (g >= 0 && rest.remove(g)) {
                        group.insert(g);
                        stack.append(g);
                    }
                }
            }
        }

        // Half-edges with no group face across them, a negative across included. An edge with the
        // group on both sides drops out, so seams between joined faces leave no contour.
        QSet<int> boundary;
        for (int f : group)
            for (int l : arr.faces[f].loops)
                for (int h : arr.loops[l].halfEdges)
                    if (!group.contains(arr.across(h))) boundary.insert(h);

        if (source >= 0) {
            const QSet<int>& own = arr.paths[source].edges;
            bool needed = false;
            for (int h : boundary) {
                if (own.contains(h >> 1) && !keptEdges.contains(h >> 1)) {
                    needed = true;
                    break;
                }
            }
            if (!needed) continue;
        }

        Arrangement::PathRecord record;
        record.faces = group;
        record.closed = true;
        const int limit = int(arr.nextHalfEdge.size());
        QSet<int> todo = boundary;
        double best = -std::numeric_limits<double>::max();
        while (!todo.isEmpty()) {
            const int s = *todo.cbegin();
            QList<int> contour;
            int h = s;
            do {
                contour.append(h);
                todo.remove(h);
                record.edges.insert(h >> 1);
                int next = arr.nextHalfEdge[h];
                // When next is not on the rim, turn about the vertex: next ^ 1 arrives there, and
                // its successor is another half-edge leaving it. The limit ends the turning if
                // none belongs to the boundary.
                for (int i = 0; !boundary.contains(next) && i < limit; ++i)
                    next = arr.nextHalfEdge[next ^ 1];
                h = next;
            } while (h != s && contour.size() <= boundary.size());
            const double a = TwiceArea(arr, contour);
            // Keeps the contour with the largest signed area in front: sums of -4, 10 and -6 are
            // stored as 10, -4, -6.
            if (a > best) {
                record.contours.prepend(contour);
                best = a;
            } else {
                record.contours.append(contour);
            }
        }
        // Lets the needed test of later groups and calls see these edges as drawn.
        keptEdges.unite(record.edges);
        result.newPaths.append(NewPathEntry { int(arr.paths.size()), source });
        arr.paths.append(std::move(record));
    }
}

// h ^ 1 leaves the far end of the edge, and its partner starts the next one. With edge 0 from A to
// B, edge 1 from B to C and 1 paired with 2, starting at 0 gives 0, 2. An unpaired end stops an
// open chain, a visited edge a ring.
QList<int> walkChain(QSet<int>& visited, const QHash<int, int>& pairing, int h)
{
    QList<int> chain;
    for (;;) {
        chain.append(h);
        visited.insert(h >> 1);
        const auto it = pairing.constFind(h ^ 1);
        if (it == pairing.constEnd()) break;
        h = it.value();
        if (visited.contains(h >> 1)) break;
    }
    return chain;
}

void rebuildPathsFromEdges(Arrangement& arr, const QSet<int>& edges, int source, RegionOpResult& result)
{
    QMap<int, QList<int>> atVertex;
    for (int e : edges) {
        atVertex[arr.edges[e].startVertex].append(2 * e);
        atVertex[arr.edges[e].endVertex].append(2 * e + 1);
    }

    QHash<int, int> pairing;
    QList<ContinuationPair> candidates;
    for (auto it = atVertex.cbegin(); it != atVertex.cend(); ++it) {
        const QList<int>& list = it.value();
        // Two half-edges at a vertex are joined at any angle, so corners survive; only busier
        // vertices use the tangent test.
        if (list.size() == 2) {
            pairing[list[0]] = list[1];
            pairing[list[1]] = list[0];
            continue;
        }
        candidates.clear();
        for (int i = 0; i < list.size(); ++i) {
            const DPoint2 ta = LeavingTangent(arr, list[i]);
            for (int j = i + 1; j < list.size(); ++j) {
                const DPoint2 tb = LeavingTangent(arr, list[j]);
                // Zero means straight on: opposite unit tangents have dot product -1. The clamp
                // keeps rounding from taking acos outside its domain, and 0.26 radians is about 15
                // degrees.
                const double deviation = std::acos(std::clamp(-ta.Dot(tb), -1.0, 1.0));
                if (deviation < 0.26) candidates.append(ContinuationPair { deviation, list[i], list[j] });
            }
        }
        std::sort(candidates.begin(), candidates.end(), ContinuationPairLess());
        for (const ContinuationPair& c : candidates) {
            if (pairing.contains(c.firstHalfEdge) || pairing.contains(c.secondHalfEdge)) continue;
            pairing[c.firstHalfEdge] = c.secondHalfEdge;
            pairing[c.secondHalfEdge] = c.firstHalfEdge;
        }
    }

    QList<QList<int>> chains;
    QSet<int> visited;
    // Unpaired half-edges are chain ends, so open chains go first; what stays unvisited belongs to
    // rings, which may start anywhere.
    for (auto it = atVertex.cbegin(); it != atVertex.cend(); ++it)
        for (int h : it.value())
            if (!pairing.contains(h) && !visited.contains(h >> 1))
                chains.append(walkChain(visited, pairing, h));
    for (int e : edges)
        if (!visited.contains(e)) chains.append(walkChain(visited, pairing, 2 * e));

    for (const QList<int>& chain : chains) {
        Arrangement::PathRecord record;
        record.closed = arr.destination(chain.last()) == arr.origin(chain.first());
        for (int h : chain)
            record.edges.insert(h >> 1);
        record.contours = { chain };
        if (record.closed)
            record.faces = enclosedFaces(arr, record.edges);
        else
            record.openEdges = record.edges;
        result.newPaths.append(NewPathEntry { int(arr.paths.size()), source });
        arr.paths.append(std::move(record));
    }
}

QSet<int> enclosedFaces(const Arrangement& arr, const QSet<int>& edges)
{
    QSet<int> result;
    if (edges.isEmpty()) return result;
    Rect2 box;
    bool first = true;
    for (int e : edges) {
        DPoint2 lo, hi;
        BezierControlBounds(arr.edges[e], lo, hi);
        // A margin against the narrowing to float, so that a face touching the ring's extent still
        // fits in the box.
        const double g = ArrangementTol::Snap;
        const Rect2 r = Rect2::FromCoords(float(lo.x - g), float(lo.y - g), float(hi.x + g), float(hi.y + g));
        if (first)
            box = r;
        else
            box.Unite(r);
        first = false;
    }

    QList<int> found;
    arr.faceTree.Query(box, found);
    QSet<int> candidates;
    for (int f : found)
        if (box.ContainsRect(arr.faces[f].bounds)) candidates.insert(f);

    QSet<int> outside;
    QList<int> stack;
    // Seeds: a candidate with an uncut side towards a non-candidate lies open to the outside. The
    // flood below spreads from these, and candidates it does not reach are enclosed.
    for (int f : candidates) {
        bool reached = false;
        for (int l : arr.faces[f].loops) {
            for (int h : arr.loops[l].halfEdges) {
                if (edges.contains(h >> 1)) continue;
                const int g = arr.across(h);
                if (g >= 0 && candidates.contains(g)) continue;
                reached = true;
                break;
            }
            if (reached) break;
        }
        if (reached) {
            outside.insert(f);
            stack.append(f);
        }
    }
    while (!stack.isEmpty()) {
        const int f = stack.takeLast();
        for (int l : arr.faces[f].loops) {
            for (int h : arr.loops[l].halfEdges) {
                if (edges.contains(h >> 1)) continue;
                const int g = arr.across(h);
                if (g < 0 || !candidates.contains(g) || outside.contains(g)) continue;
                outside.insert(g);
                stack.append(g);
            }
        }
    }
    for (int f : candidates)
        if (!outside.contains(f)) result.insert(f);
    return result;
}
