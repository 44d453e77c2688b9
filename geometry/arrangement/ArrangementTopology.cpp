/*
 * Derives loops, faces and shape ownership from finished vertices and edges. Sorting the
 * half-edges around each vertex lets traceLoops pick each one's successor locally, and the signed
 * area of a traced loop tells faces from outer contours. buildFaces then hangs the remaining loops
 * into the faces around them, and assignOwners works out which faces and edges each source shape
 * has. Loops, faces and edges refer to each other by number, so none may be removed or reordered
 * afterwards.
 */
#include "geometry/SetRoot.h"
#include "geometry/arrangement/Arrangement.h"

#include "geometry/SweepOrderings.h"
#include "geometry/arrangement/PathRebuild.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <span>

void Arrangement::sortHalfEdges()
{
    const int n = int(edges.size()) * 2;
    QList<double> angle(n), deviation(n);
    for (int h = 0; h < n; ++h) {
        const Edge& e = edges[h >> 1];
        vertices[origin(h)].halfEdges.append(h);
        const DPoint2 t = BezierEndTangent(e, h & 1);
        angle[h] = std::atan2(t.y, t.x);
        const QPointF a = (h & 1) ? e.polyline.last() : e.polyline.first();
        // Reads the polyline's second point seen from the half-edge's origin, so a polyline needs
        // at least two points.
        const QPointF b = (h & 1) ? e.polyline[e.polyline.size() - 2] : e.polyline[1];
        // The turn from the tangent to the first polyline step. remainder wraps it into -pi to pi;
        // otherwise directions 3.1 and -3.1, nearly equal, would differ by 6.2.
        deviation[h] = std::remainder(std::atan2(b.y() - a.y(), b.x() - a.x()) - angle[h], 2.0 * M_PI);
    }
    const HalfEdgeAngleLess less(std::span<const double>(angle.constData(), size_t(n)));
    for (Vertex& v : vertices) {
        QList<int>& list = v.halfEdges;
        std::sort(list.begin(), list.end(), less);
        // Half-edges leaving along one tangent go by the side their curve bends to.
        for (int i = 1; i < list.size(); ++i) {
            // An insertion pass over the sorted list that moves a half-edge only past neighbours
            // of practically equal angle. A wrong order here would make traceLoops join the wrong
            // curves at a tangential touch.
            for (int k = i; k > 0; --k) {
                const int a = list[k - 1];
                const int b = list[k];
                if (!(std::fabs(angle[b] - angle[a]) < ArrangementTol::SameAngle
                        && deviation[b] < deviation[a]))
                    break;
                std::swap(list[k - 1], list[k]);
            }
        }
    }
}

void Arrangement::traceLoops()
{
    const int n = int(edges.size()) * 2;
    // Inverse of the sorted lists, so finding a half-edge's place around its origin needs no
    // search.
    QList<int> position(n, 0);
    for (const Vertex& v : vertices)
        for (int i = 0; i < v.halfEdges.size(); ++i)
            position[v.halfEdges[i]] = i;

    nextHalfEdge.resize(n);
    for (int h = 0; h < n; ++h) {
        const QList<int>& around = vertices[destination(h)].halfEdges;
        const int c = int(around.size());
        // Continues with the half-edge just before the twin in the angle order; adding c keeps the
        // index from going negative. If 5 arrives where the list is 4, 7, 9, its twin 4 is at 0
        // and the next is 9. At a dead end the twin itself follows, so the walk turns back.
        nextHalfEdge[h] = around[(position[h ^ 1] - 1 + c) % c];
    }

    loopOfHalfEdge.fill(-1, n);
    for (int start = 0; start < n; ++start) {
        if (loopOfHalfEdge[start] != -1) continue;
        const int index = int(loops.size());
        Loop loop;
        int h = start;
        do {
            loopOfHalfEdge[h] = index;
            loop.halfEdges.append(h);
            // Each half-edge leaves out its last point, which the next one supplies as its first,
            // so corners are not doubled.
            const QList<QPointF>& poly = edges[h >> 1].polyline;
            const int count = int(poly.size());
            if (h & 1)
                for (int i = count - 1; i >= 1; --i)
                    loop.polygon.append(poly[i]);
            else
                for (int i = 0; i <= count - 2; ++i)
                    loop.polygon.append(poly[i]);
            h = nextHalfEdge[h];
        } while (h != start && loop.halfEdges.size() <= n);

        double twice = 0.0;
        const int m = int(loop.polygon.size());
        for (int i = 0; i < m; ++i) {
            const QPointF& a = loop.polygon[i];
            const QPointF& b = loop.polygon[(i + 1) % m];
            // Shoelace sum: the unit square (0,0), (1,0), (1,1), (0,1) gives 2, hence area 1, and
            // the reverse order gives -1.
            twice += a.x() * b.y() - b.x() * a.y();
        }
        loop.area = twice * 0.5;
        if (m > 0) {
            loop.bounds = Rect2::FromPoint(Point2(float(loop.polygon[0].x()), float(loop.polygon[0].y())));
            for (const QPointF& q : loop.polygon)
                loop.bounds.AddPoint(Point2(float(q.x()), float(q.y())));
        }
        loops.append(std::move(loop));
    }
}

void Arrangement::buildFaces()
{
    QList<int> parent(vertices.size());
    for (int v = 0; v < parent.size(); ++v)
        parent[v] = v;
    // Joins the ends of each edge, so vertices share a root exactly when they are connected.
    for (const Edge& e : edges) {
        const int re = FindSetRoot(parent, e.endVertex);
        const int rs = FindSetRoot(parent, e.startVertex);
        parent[rs] = re;
    }

    for (int i = 0; i < loops.size(); ++i) {
        Loop& loop = loops[i];
        // Only loops of positive area above the minimum become faces; slivers and outer contours
        // keep face -1 for now.
        if (!(loop.area > ArrangementTol::MinFaceArea)) continue;
        Face face;
        face.loops = { i };
        face.area = loop.area;
        face.bounds = loop.bounds;
        face.component = FindSetRoot(parent, origin(loop.halfEdges.first()));
        loop.face = int(faces.size());
        faceTree.Insert(Point2(face.bounds.x, face.bounds.y),
            Point2(face.bounds.Right(), face.bounds.Bottom()), loop.face);
        faces.append(std::move(face));
    }

    QList<int> candidates;
    for (int c = 0; c < loops.size(); ++c) {
        // Second pass over the loops that gave no face. It needs all faces to exist, because a
        // surrounding face may come from a later loop.
        Loop& loop = loops[c];
        if (loop.area > ArrangementTol::MinFaceArea) continue;
        const int v = origin(loop.halfEdges.first());
        const int root = FindSetRoot(parent, v);
        const DPoint2 p = vertices[v].pos;
        const double g = ArrangementTol::FaceProbe;
        candidates.clear();
        faceTree.Query(
            Rect2::FromCoords(float(p.x - g), float(p.y - g), float(p.x + g), float(p.y + g)), candidates);
        int best = -1;
        for (int f : candidates) {
            const Face& face = faces[f];
            // Connected geometry is no hole of its own faces, and its start vertex would lie right
            // on their border.
            if (face.component == root) continue;
            // Of nested faces the smallest is the direct surrounding: between areas 100 and 25,
            // the one of 25 takes the hole.
            if (best >= 0 && !(face.area < faces[best].area)) continue;
            if (loops[face.loops.first()].polygon.containsPoint(QPointF(p.x, p.y), Qt::OddEvenFill)) best = f;
        }
        // Without a surrounding face the loop keeps -1, which across and computeFaceGroups read as
        // the outside.
        if (best < 0) continue;
        loop.face = best;
        faces[best].loops.append(c);
    }

    // With the odd-even rule the hole loops cut their area out of the outer one, whichever way
    // they run.
    for (Face& face : faces) {
        face.path.setFillRule(Qt::OddEvenFill);
        for (int l : face.loops) {
            face.path.addPolygon(loops[l].polygon);
            face.path.closeSubpath();
        }
    }
}

void Arrangement::assignOwners(const QList<Segment>& segments)
{
    int subpathCount = 0;
    int shapeCount = 0;
    for (const Segment& s : segments) {
        subpathCount = std::max(subpathCount, s.subpathIndex + 1);
        shapeCount = std::max(shapeCount, s.shapeIndex + 1);
    }
    QList<int> shapeOf(subpathCount, -1);
    QList<bool> closedOf(subpathCount, false);
    for (const Segment& s : segments) {
        shapeOf[s.subpathIndex] = s.shapeIndex;
        closedOf[s.subpathIndex] = s.closed;
    }
    // Turns the edges' subpath lists round into an edge set per subpath, the form enclosedFaces
    // takes.
    QList<QSet<int>> edgeSet(subpathCount);
    for (int e = 0; e < edges.size(); ++e)
        for (int s : edges[e].subpaths)
            edgeSet[s].insert(e);

    paths.clear();
    paths.resize(shapeCount);
    QList<QHash<int, int>> enclosures(shapeCount);
    for (int s = 0; s < subpathCount; ++s) {
        const int u = shapeOf[s];
        // Subpath numbers may have gaps; one without segments has no shape.
        if (u < 0) continue;
        paths[u].edges.unite(edgeSet[s]);
        if (closedOf[s]) {
            // Counts how many closed subpaths of the shape enclose each face, and the loop below
            // keeps the odd counts. In a ring, the outer subpath encloses faces 0 and 1 and the
            // inner only 1, so the counts 1 and 2 leave face 0 covered and the hole free.
            for (int f : enclosedFaces(*this, edgeSet[s]))
                ++enclosures[u][f];
        } else {
            paths[u].openEdges.unite(edgeSet[s]);
        }
    }
    for (int u = 0; u < shapeCount; ++u)
        for (auto it = enclosures[u].cbegin(); it != enclosures[u].cend(); ++it)
            if (it.value() & 1) paths[u].faces.insert(it.key());

    // Groups depend on the use lists, so these come first.
    rebuildEdgeUse();
    computeFaceGroups();
}
