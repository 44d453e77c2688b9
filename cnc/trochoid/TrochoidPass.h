#pragma once

#include "cnc/trochoid/TrochoidState.h"

class Cut_Cnc;
class PathShape;
class ToolpathWriter;

// One depth pass of loops along a centre path (row) from startZ to passZ:
// corners turned or cleared, tabs lifted over or ramped across, a spiral
// entry's descent spread over the pass. wall is the contour on an offset
// side, the centre path itself when its inside is to be cleared, or null
// along the line. treeHolder may hold a segment R-tree over the wall.
void TrochoidPass(PathShape* wall, PathShape* centre, int row, ToolpathWriter& writer, float startZ,
    float passZ, Cut_Cnc& operation, const PathRTreeHolder& treeHolder);

// Loops between two positions (segment + fraction) of a row; angle receives
// the normal angle the loops end on, centre and direction follow the walk.
// Returns the length covered.
float TrochoidLoopsAlong(float from, float to, float& angle, int segments, Point2& centre, Point2& direction,
    const TrochoidRow& row, const PathShape& path, ToolpathWriter& writer);

// Moves a position forward along a row by a distance, wrapping to segment 0
// after the last; true when it wrapped.
bool AdvanceRowPos(const TrochoidRow& row, float distance, int& segment, float& fraction);

// Widens a doubling-back of a closed row at the vertex between back and
// forward to where the two sides stop running against each other.
void FindReversalWindow(const TrochoidRow& row, float stepAngle, int& back, int& forward);
