#pragma once

#include "core/Point2.h"

#include <QList>

#include <cstdint>
#include <memory>

class PathRTree;
class PathShape;
class ToolpathWriter;

// The trochoidal layer: loops whose centres advance along a centre path (a
// row), so the tool only ever engages a small arc of material. Lengths are
// millimetres, angles radians.

// A position on a path: primitive index plus fraction along it, with the point.
struct PathPos
{
    int32_t segment = 0;
    float fraction = 0.0f;
    Point2 point {};

    float Position() const { return float(segment) + fraction; }
};

// A stretch of a path between two positions. Tab spans lie on the centre path
// of their row; wall (corner) spans lie on the wall path and are cleared when
// the loops reach the corner primitive of their row.
struct PathSpan
{
    int32_t startSegment = 0;
    float startFraction = 0.0f;
    Point2 startPoint {};
    int32_t endSegment = 0;
    float endFraction = 0.0f;
    Point2 endPoint {};
    int32_t row = 0;
    // Corner spans: the centre-path primitive whose start vertex is the corner.
    int32_t corner = 0;
    // Corner spans: the next span of the chain in the same list (itself for a
    // chain of one), -1 once handled.
    int32_t next = -1;

    float Start() const { return float(startSegment) + startFraction; }
    float End() const { return float(endSegment) + endFraction; }
    PathPos StartPos() const { return { startSegment, startFraction, startPoint }; }
    PathPos EndPos() const { return { endSegment, endFraction, endPoint }; }
    void SetStart(const PathPos& p)
    {
        startSegment = p.segment;
        startFraction = p.fraction;
        startPoint = p.point;
    }
    void SetEnd(const PathPos& p)
    {
        endSegment = p.segment;
        endFraction = p.fraction;
        endPoint = p.point;
    }
    // Whether x lies in the span (1e-6 margin); a span whose end lies before
    // its start wraps over the start of a closed path.
    bool Contains(float x) const;
    void DebugPrint() const;
};

// Metrics of one centre path: its length and the length and unit direction of
// each primitive, chord from start vertex to end vertex.
struct TrochoidRow
{
    PathShape* path = nullptr; // not owned
    float length = 0.0f;
    QList<float> segmentLengths;
    QList<Point2> segmentDirections;
    // The doubling-backs of the path were moved on (once, by the first pass).
    bool doublingBackDone = false;

    static TrochoidRow Of(PathShape* path);
};

// The shared settings and lists of the layer, written by a trochoidal
// generator before it calls the layer.
struct TrochoidState
{
    float loopRadius = 0.5f;
    float toolRadius = 0.0f;
    float stepSize = 0.5f;
    float minAdvance = 0.05f;
    float chordSine = 0.0f;
    // Profile only: tab length along the cut, tab top, final depth, height
    // above which the tool travels freely, tab type (0 full retract, 1
    // partial retract, 2 ramp).
    float tabLength = 0.0f;
    float tabTopZ = 0.0f;
    float bottomZ = 0.0f;
    float clearZ = 0.0f;
    int tabType = 0;
    bool halfCircle = true;
    // 0 along the line; 1 and 2 the two offset sides (selects the corner treatment).
    int side = 0;
    // Conventional cutting: loops run clockwise.
    bool reverseLoops = false;
    QList<PathSpan> cornerSpans;
    QList<PathSpan> tabSpans;
    // Profile only: where on their rows lay the tabs whose spans were
    // deleted as overlapped, for the whole operation.
    QList<Point2> droppedTabs;
    QList<QList<PathSpan>> islandSpans;
    QList<TrochoidRow> rows;

    static float ChordSine(float loopRadius);
};

// The one record every part of the layer reads; trochoidal operations are
// built one at a time on the build's thread.
TrochoidState& Trochoid();

// The target angle moved by whole turns to lie ahead of the loop angle in the
// direction the loops turn.
float AheadOf(float target, float loopAngle);

// Points of a full circle of that radius for a chord error of 0.01; at least 4.
int TrochoidLoopSegments(float radius);

// Where a loop starts for a direction: the right normal for climb cutting,
// the left one for conventional.
float NormalAngle(const Point2& direction);

// The unit vector from the primitive's start vertex to its end vertex.
Point2 PrimDirection(const PathShape& path, int primitive);
// The point at a fraction of a primitive, linear between its vertices.
Point2 PointOnPrim(const PathShape& path, int primitive, float fraction);

// Emits the vertices of a path between two positions, walking forward
// (wrapping); flag 1 emits the start point, flag 2 the end point.
enum TraceFlags
{
    TraceStart = 1,
    TraceEnd = 2,
};
void TracePathBetween(const PathShape& path, float startFraction, int startSegment, float endFraction,
    int endSegment, int flags, ToolpathWriter& writer);

// Sets the writer's x and y and emits.
void EmitAt(ToolpathWriter& writer, const Point2& p);

// Holder of the segment R-tree over a wall path that the passes share.
using PathRTreeHolder = std::shared_ptr<PathRTree>;
