#pragma once

#include "geometry/MedialPoint.h"

#include <QList>

// Result of one medial-axis build. Every cross-reference is an index into one
// of the flat lists below, -1 meaning none.

struct BoundarySegment
{
    DPoint2 p0;
    DPoint2 p1;
};

// Where a boundary segment came from: source 0 is the outline, 1.. the
// islands; t0/t1 is the parameter range on primitive `prim` of that source.
struct SegmentOrigin
{
    int source = -1;
    int prim = -1;
    double t0 = 0.0;
    double t1 = 0.0;
};

struct MedialVertex
{
    DPoint2 pos;
    double radius = 0.0;
    QList<int> edges;
    QList<int> contacts;
    int kind = 0; // 0 from the Voronoi diagram, 2 inserted at a clearance minimum
};

struct MedialEdge
{
    int vertex0 = -1;
    int vertex1 = -1;
    int siteA = -1;
    int siteB = -1;
    int kind = 0; // 1 segment/segment, 2 point/point, 3 point/segment (parabolic)
    DPoint2 focus;
    DPoint2 lineP0;
    DPoint2 lineP1;
    int segment = -1;
    double t0 = 0.0;
    double t1 = 0.0;
};

struct MedialContact
{
    int segment = -1;
    double u = 0.0;
    DPoint2 pos;
    int originSource = -1;
    int originPrim = -1;
    double originT = 0.0;
    int polygon = -1;
    int vertex = -1;
    int nextOnPolygon = -1;
    int prevOnPolygon = -1;
    int nextAroundVertex = -1;
    int prevAroundVertex = -1;
    int mark = 0;
    bool active = true;
};

struct MedialAxis;

struct MedialStep
{
    int edge = -1;
    int from = -1;
    int to = -1;
    int next = -1;
    int prev = -1;
    int twin = -1;
    int visits = 0;
    DPoint2 rightAtFrom;
    DPoint2 rightAtTo;
    bool hasRightAtFrom = false;
    bool hasRightAtTo = false;

    // Foot point of the boundary on the right of this step, seen from p.
    DPoint2 ComputeRightSide(const MedialAxis& axis, const DPoint2& p) const;

    // Geometry of step h at parameter t, 0 at its from vertex and 1 at its to
    // vertex. Bad indices give the neutral answers: (0, 0), radius 0, -1.
    static DPoint2 PointAt(const MedialAxis& axis, int h, double t);
    static double RadiusAt(const MedialAxis& axis, int h, double t);
    // Where the inscribed radius first equals `level`, or -1.
    static double LevelParameter(const MedialAxis& axis, int h, double level);
    // Bisection over RadiusAt between lo and hi, at most 40 evaluations.
    static double BisectLevel(const MedialAxis& axis, int h, double level, double lo, double hi);
    static bool LevelPoint(const MedialAxis& axis, int h, double level, DPoint2& out);
};

struct MedialAxis
{
    QList<MedialVertex> vertices;
    QList<MedialEdge> edges;
    QList<MedialContact> contacts;
    QList<SegmentOrigin> origins;
    QList<BoundarySegment> segments;
    QList<MedialStep> steps;
    QList<int> loopStarts;
    double tolerance = 0.0;
};

// Point of segments[segment] nearest to q.
DPoint2 closestPointOnSegment(const MedialAxis& axis, int segment, const DPoint2& q);
