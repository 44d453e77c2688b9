#pragma once

#include "core/DPoint2.h"

#include <QList>
#include <cstdint>

class PathShape;

enum OpenJoin : int32_t
{
    JoinRound = 0,
    JoinBevel = 1,
    JoinMiter = 2
};

struct OffsetVertex
{
    DPoint2 position {};
    int32_t segment = 0;
    bool isStart = false;
};

struct PolylineCrossing
{
    int32_t edgeA = 0;
    int32_t edgeB = 0;
    double tA = 0.0;
    double tB = 0.0;
    DPoint2 point {};
};

// The offset of one open run of straight segments at a signed distance (positive
// to the left of travel), with the loops that tight corners and short segments
// make cut away. A new path owned by the caller, or null when the path is not a
// single open line run.
PathShape* OffsetOpenPath(
    const PathShape& path, double distance, int join, double arcTolerance, double miterLimit);

// Crossings between non-adjacent segments of a polyline, appended to out.
void FindPolylineSelfIntersections(const QList<DPoint2>& points, QList<PolylineCrossing>& out);
