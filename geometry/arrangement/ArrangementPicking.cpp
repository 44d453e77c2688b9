/*
 * Answers picking queries and keeps the data that depends on path records up to date. Two steps
 * link the records to the picking: rebuildEdgeUse notes which valid records use each edge, and
 * computeFaceGroups joins faces that no used edge separates. The queries read these results, so
 * both must be renewed, in that order, after the records change.
 */
#include "geometry/SetRoot.h"
#include "geometry/arrangement/Arrangement.h"

#include "core/GeometryMeasures.h"

int Arrangement::faceAt(const Point2& p) const
{
    const float g = float(ArrangementTol::FaceProbe);
    QList<int> candidates;
    // The tree only compares bounding boxes; the exact test against the face's path, holes
    // included, follows below.
    faceTree.Query(Rect2::FromPoints(Point2(p.x - g, p.y - g), Point2(p.x + g, p.y + g)), candidates);
    int best = -1;
    const QPointF q(p.x, p.y);
    for (int f : candidates) {
        // A NaN area counts as smaller, so such a face is still tested.
        if (best >= 0 && faces[f].area >= faces[best].area) continue;
        if (faces[f].path.contains(q)) best = f;
    }
    // A face joined to the outside through unused edges counts as outside. The size check allows
    // for groups that are not computed yet.
    if (best >= 0 && best < groupOfFace.size() && groupOfFace[best] == outsideGroup) return -1;
    return best;
}

int Arrangement::edgeAt(const Point2& p, double tolerance) const
{
    const float t = float(tolerance);
    QList<int> candidates;
    edgeTree.Query(Rect2::FromPoints(Point2(p.x - t, p.y - t), Point2(p.x + t, p.y + t)), candidates);
    int best = -1;
    // Shrinks with each closer hit, so the last one accepted is the nearest; on a tie the later
    // candidate wins.
    double limit = tolerance;
    const DPoint2 q(p);
    for (int e : candidates) {
        const Edge& edge = edges[e];
        if (edge.paths.isEmpty()) continue;
        for (int i = 0; i + 1 < edge.polyline.size(); ++i) {
            const QPointF& a = edge.polyline[i];
            const QPointF& b = edge.polyline[i + 1];
            const double d = PointSegmentDistance(q, DPoint2(a.x(), a.y()), DPoint2(b.x(), b.y()));
            if (d <= limit) {
                limit = d;
                best = e;
            }
        }
    }
    return best;
}

// Walks away from the edge at both ends in turn, so the result is not in order along the run: the
// given edge comes first, then one side, then the other.
QList<int> Arrangement::edgeRun(int e) const
{
    QList<int> run { e };
    const QList<int>& users = edges[e].paths;
    auto runsOn = [&](int o) {
        const QList<int>& other = edges[o].paths;
        // Record numbers occur once per list, so equal length plus containment means equal sets.
        if (other.size() != users.size()) return false;
        for (int p : other)
            if (!users.contains(p)) return false;
        return true;
    };
    for (int v : { edges[e].startVertex, edges[e].endVertex }) {
        int prev = e;
        while (vertices[v].halfEdges.size() == 2) {
            const int first = vertices[v].halfEdges[0] >> 1;
            const int o = first == prev ? vertices[v].halfEdges[1] >> 1 : first;
            // The contains test ends the walk when a closed run comes back to an edge it already
            // has.
            if (run.contains(o) || !runsOn(o)) break;
            run.append(o);
            v = edges[o].startVertex == v ? edges[o].endVertex : edges[o].startVertex;
            prev = o;
        }
    }
    return run;
}

QList<int> Arrangement::facesOfGroup(int face) const
{
    QList<int> out;
    if (face < 0 || face >= groupOfFace.size()) return out;
    const int g = groupOfFace[face];
    for (int i = 0; i < groupOfFace.size(); ++i)
        if (groupOfFace[i] == g) out.append(i);
    return out;
}

int Arrangement::groupOf(int face) const
{
    if (face < 0 || face >= groupOfFace.size()) return -1;
    const int g = groupOfFace[face];
    // The outside's group is reported as -1, so callers need not know its number.
    return g == outsideGroup ? -1 : g;
}

void Arrangement::rebuildEdgeUse()
{
    for (Edge& e : edges)
        e.paths.clear();
    for (int i = 0; i < paths.size(); ++i) {
        if (!paths[i].valid) continue;
        for (int e : paths[i].edges)
            edges[e].paths.append(i);
    }
}

void Arrangement::computeFaceGroups()
{
    const int n = int(faces.size());
    // The extra last element stands for the outside, which has no face number of its own.
    QList<int> parent(n + 1);
    for (int i = 0; i <= n; ++i)
        parent[i] = i;
    for (int e = 0; e < edges.size(); ++e) {
        // Only a used edge is a border. With two faces, an unused edge between face 0 and the
        // outside joins 0 with element 2, so face 0 gets the outside's group.
        if (!edges[e].paths.isEmpty()) continue;
        int a = loops[loopOfHalfEdge[2 * e]].face;
        int b = loops[loopOfHalfEdge[2 * e + 1]].face;
        if (a < 0) a = n;
        if (b < 0) b = n;
        const int rb = FindSetRoot(parent, b);
        const int ra = FindSetRoot(parent, a);
        parent[ra] = rb;
    }
    groupOfFace.resize(n);
    // Group numbers are set roots, neither consecutive nor lasting; only their equality within one
    // computation has meaning.
    for (int i = 0; i < n; ++i)
        groupOfFace[i] = FindSetRoot(parent, i);
    outsideGroup = FindSetRoot(parent, n);
}

// The records refer to edges and faces by number, so they fit only the build they were taken from.
void Arrangement::restorePaths(const QList<PathRecord>& records)
{
    paths = records;
    rebuildEdgeUse();
    computeFaceGroups();
}
