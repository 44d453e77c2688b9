#pragma once

#include "core/Point2.h"

class PathShape;

// Appends a plain vertex at p and a line to it from the path's last vertex.
void appendLineVert(PathShape& path, const Point2& p);

// Appends a cubic from the path's last vertex to `end`: c1 becomes the last
// vertex's outgoing control (marked smooth when asked), c2 the new vertex's
// incoming control.
void appendCubicVert(PathShape& path, const Point2& c1, const Point2& c2, const Point2& end, bool smooth);
