#pragma once

#include "core/DPoint2.h"
#include "core/Point2.h"

#include <QList>

#include <span>

// Distances of a point from lines and segments, swept angles and circle fitting.
// A line through two equal points measures from that point, with foot parameter 0.

float PointLineDistance(const Point2& p, const Point2& a, const Point2& b);
double PointLineDistance(const DPoint2& p, const DPoint2& a, const DPoint2& b);

// Also hands back t, the position of p's foot on the line: 0 at a, 1 at b.
float PointLineDistanceParam(const Point2& p, const Point2& a, const Point2& b, float& t);
double PointLineDistanceParam(const DPoint2& p, const DPoint2& a, const DPoint2& b, double& t);

float PointSegmentDistance(const Point2& p, const Point2& a, const Point2& b);
double PointSegmentDistance(const DPoint2& p, const DPoint2& a, const DPoint2& b);

// Radians in [-pi, pi] from the direction c->p1 to c->p2; opposite points give +pi.
float SweepAngle(const Point2& p1, const Point2& c, const Point2& p2);

// Result of FitCircle when no circle fits.
inline constexpr float NoCircleFit = 1e23f;

// Fits a circle through a run of points in path order and returns the largest
// deviation of the points and of the midpoints between them, or NoCircleFit.
// When the points do not turn steadily about the centre, the deviation output is
// NoCircleFit and centre and radius are left alone. When no centre can be found
// (collinear points, fewer than three) the outputs become (0, 0), 0 and 0, which
// callers reject by the radius.
float FitCircle(std::span<const Point2> points, Point2& centre, float& radius, float& deviation);
