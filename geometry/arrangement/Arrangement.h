#pragma once

#include "core/DPoint2.h"
#include "core/Point2.h"
#include "core/Rect2.h"
#include "geometry/PathRTree.h"
#include "geometry/arrangement/ArrangementBezier.h"

#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QSet>

// The planar subdivision of the shape maker's selected paths: a vertex at every end,
// crossing and touching point, an edge per piece of curve between two vertices, the
// loops the half-edges form, the bounded faces with their holes, and per source
// shape a record of the faces it covers and the edges it contributes.
//
// Half-edge 2e runs along edge e from its start vertex to its end vertex, 2e + 1 back;
// the twin of h is h ^ 1. The geometry is fixed after buildArrangement; only the path
// records, the edges' use lists and the face groups change afterwards.
class Arrangement
{
public:
    struct Segment : DBezier
    {
        bool isLine = true; // a line's controls are ignored on input
        int shapeIndex = 0;
        int subpathIndex = 0; // counted over all selected shapes
        bool closed = false;
    };

    struct Vertex
    {
        DPoint2 pos;
        QList<int> halfEdges; // after the build, by ascending tangent angle
    };

    struct Edge : DBezier
    {
        bool isLine = true;
        int startVertex = -1;
        int endVertex = -1; // equals startVertex only for a closed piece
        QList<int> paths; // valid records using this edge, ascending
        QList<int> subpaths; // input subpaths that produced it, each once
        QList<QPointF> polyline;
    };

    struct Loop
    {
        QList<int> halfEdges; // starting with the cycle's lowest half-edge
        QPolygonF polygon;
        double area = 0.0; // > 0 for a bounded face, < 0 around a component
        Rect2 bounds;
        int face = -1;
    };

    struct Face
    {
        QList<int> loops; // outer loop first
        double area = 0.0; // of the outer loop alone
        Rect2 bounds;
        QPainterPath path; // odd-even
        int component = -1;
    };

    struct PathRecord
    {
        bool valid = true;
        QSet<int> faces;
        QSet<int> openEdges;
        QSet<int> edges;
        bool closed = false;
        QList<QList<int>> contours; // half-edge lists, outer first
        int ownerShape = -1;
        bool ownerBorrowed = false;
    };

    QList<Vertex> vertices;
    QList<Edge> edges;
    QList<Loop> loops;
    QList<Face> faces;
    QList<int> nextHalfEdge;
    QList<int> loopOfHalfEdge;
    QList<PathRecord> paths;
    QList<int> groupOfFace;
    int outsideGroup = -1;
    QHash<qint64, QList<int>> vertexGrid;
    QHash<qint64, QList<int>> edgesByEnds;
    PathRTree faceTree { 8 };
    PathRTree edgeTree { 8 };

    void reset();

    int origin(int h) const { return (h & 1) ? edges[h >> 1].endVertex : edges[h >> 1].startVertex; }
    int destination(int h) const { return (h & 1) ? edges[h >> 1].startVertex : edges[h >> 1].endVertex; }
    // The face on the other side of h; -1 for the outside.
    int across(int h) const { return loops[loopOfHalfEdge[h ^ 1]].face; }

    // Pipeline stages, run by buildArrangement.
    int findOrAddVertex(const DPoint2& p);
    void addEdge(const DBezier& curve, bool isLine, int a, int b, int subpath);
    void sortHalfEdges();
    void traceLoops();
    void buildFaces();
    void assignOwners(const QList<Segment>& segments);

    // Picking: the smallest face under a point (-1 when none or outside) and the
    // nearest used edge within the tolerance.
    int faceAt(const Point2& p) const;
    int edgeAt(const Point2& p, double tolerance) const;
    // The edge and those continuing it through two-way vertices with the same users.
    QList<int> edgeRun(int edge) const;
    QList<int> facesOfGroup(int face) const;
    int groupOf(int face) const;
    void rebuildEdgeUse();
    void computeFaceGroups();
    void restorePaths(const QList<PathRecord>& records);
};

// Resets the arrangement and builds it from the segments of the selection.
void buildArrangement(Arrangement& arrangement, QList<Arrangement::Segment> segments);
