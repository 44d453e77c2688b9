#pragma once

#include "core/Point2.h"

class Arrangement;
class PathShape;

// One primitive of a rebuilt path, as the shape maker appends it to a new path shape
// after the path's current last vertex.
struct ArrangementPrim
{
    enum Kind
    {
        Line = 0,
        Arc = 1,
        Cubic = 2
    };

    int kind = Line;
    Point2 end;
    Point2 c1; // cubic controls
    Point2 c2;
    Point2 centre; // arc, angles in radians
    float radius = 0.0f;
    float startAngle = 0.0f;
    float sweep = 0.0f;
};

// The primitive that travels along half-edge h of the arrangement.
ArrangementPrim arrangementPrimOf(const Arrangement& arrangement, int h);

// A line to the end; a cubic with the record's controls; an arc as cubic pieces of up
// to a quarter turn, the joints between them smooth and the last ending exactly at the
// record's end, or a line there when the arc is too short to give a piece.
void appendArrangementPrim(const ArrangementPrim& prim, PathShape& path);
