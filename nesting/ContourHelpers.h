#pragma once

// Value operations on contour lists: scaling millimetre points to units,
// flattening into rings, turning, mirroring, moving and counting. Pure functions,
// safe on any thread.

#include "nesting/FullNest.h"

namespace FullNest {

// x and y times scale, each rounded to the nearest integer, halves away from zero.
Point64 ScalePoint(double x, double y, double scale);

// For each contour in order its outer ring, then its holes.
Paths64 ContoursToPaths(const Contours& contours);

// Each point (x, y) becomes (round(m x cos - y sin), round(m x sin + y cos)), halves
// away from zero: mirrored in x first when m is -1, then turned counter-clockwise.
// A mirrored ring is reversed afterwards, so it keeps the orientation it had.
Path64 TransformPath(const Path64& ring, double cosA, double sinA, int m);

// Every outer ring and hole through TransformPath with the angle's cosine and sine,
// m = -1 when mirrored.
Contours RotateContours(const Contours& contours, double angleDegrees, bool mirrored);

Contours TranslateContours(const Contours& contours, std::int64_t dx, std::int64_t dy);

// Every point of every ring becomes (-x, -y): a half turn, so orientations stay.
Contours NegateContours(const Contours& contours);

// The points of all outer rings and holes.
int CountVertices(const Contours& contours);

} // namespace FullNest
