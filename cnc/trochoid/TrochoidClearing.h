#pragma once

#include "cnc/trochoid/TrochoidState.h"

#include <QList>

class PathShape;
class ToolpathWriter;

// What the loops do at a corner of a centre path: roll round it (along the
// line), or clear the wall spans tied to it by a spiral along the bisector,
// a trace of a shallow stretch of wall, or rings in a deeper wall pocket.
// fromAngle is the current loop angle, toAngle the outgoing normal angle
// already moved ahead of it in the loop direction; a negative corner uses
// the writer's point.
void TrochoidCorner(float fromAngle, float toAngle, int segments, ToolpathWriter& writer,
    const PathShape* centre, PathShape* wall, int row, int corner, bool arcOnly,
    const PathRTreeHolder& treeHolder);

// Walks a distance along a path from a position towards a limit position
// without passing it; stops where the path turns sharply.
PathPos AdvancePathPos(
    const PathPos& from, const PathPos& limit, float distance, const PathShape& path, bool forward);

// The largest squared distance from the point to the end vertices of the
// span's primitives, and that primitive.
float FarthestVertexInSpan(const Point2& point, const PathSpan& span, const PathShape& path, int& index);

// Clears an area seen from C with arcs on growing circles, each limited to the
// part inside the region's outline. mode 0: a single wall span of a corner;
// 1: a region built from a chain of spans; 2: the whole inside of a closed path.
void ClearTrochoidRegion(const Point2& C, const PathSpan& span, int mode, float depth, int farIndex,
    ToolpathWriter& writer, const PathShape& region, const PathRTreeHolder& treeHolder);

// Where the circle crosses the path between two positions, in path order.
void CircleHitsAlongPath(const PathPos& start, const PathPos& end, const PathShape& path,
    const Point2& centre, float radius, QList<PathPos>& hits);
void SegmentCircleHits(const Point2& centre, float radius, const Point2& p, const Point2& q, int primitive,
    QList<PathPos>& hits);

// Flattens a rational cubic Bezier (four control points, four weights).
void FlattenRationalBezier(
    const Point2 (&points)[4], const float (&weights)[4], float tolerance, QList<Point2>& out);
