#pragma once

#include "cnc/trochoid/TrochoidState.h"

#include <QList>

class Cut_Cnc;
class PathShape;
class ToolpathWriter;

// Brings the tool from fromZ to toZ at a position (segment + fraction) of a
// row with the operation's entry type: plunge, zig-zag ramp along the row,
// or helix (spiral and helical), along the contour when one is given.
void TrochoidEntry(int row, float position, float fromZ, float toZ, const Cut_Cnc& operation,
    ToolpathWriter& writer, PathShape* contour);

// Ramps forward along the row and back, in as many zig-zags as the room
// before the next tab needs; ends exactly at toZ.
void ZigZagRampEntry(
    float rampAngle, float fromZ, float toZ, float position, int row, ToolpathWriter& writer);

// Length along a row from start to end (positions, wrapping past the end);
// may stop early once it exceeds limit.
float RowDistanceBetween(float start, float end, float limit, const QList<float>& lengths);

// Descends helically in turns along a copy of the contour rounded by the
// loop circle at its start.
void HelixAlongContour(PathShape& contour, float fromZ, float toZ, int turns, ToolpathWriter& writer);

// Spirals from the centre out to the loop radius, ending on the loop circle
// at the given angle.
void SpiralOut(float angle, const Point2& centre, ToolpathWriter& writer);
