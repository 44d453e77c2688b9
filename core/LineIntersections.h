#pragma once

#include "core/DPoint2.h"
#include "core/Point2.h"
#include "core/Rect2.h"

#include <QList>

#include <span>

// Intersections of lines, segments, circles and rectangles. Outputs are written only
// on success; parallel lines (a zero denominator) never meet.

bool LineIntersection(const Point2& p1, const Point2& p2, const Point2& p3, const Point2& p4, Point2& out);
bool LineIntersection(
    const DPoint2& p1, const DPoint2& p2, const DPoint2& p3, const DPoint2& p4, DPoint2& out);

// Segments p1-p2 and p3-p4, ends included.
bool SegmentIntersection(const Point2& p1, const Point2& p2, const Point2& p3, const Point2& p4, Point2& out);
// Also hands back t on p1-p2 once computed (even out of range) and u on p3-p4 once t
// has passed; the point only on success.
bool SegmentIntersection(
    const Point2& p1, const Point2& p2, const Point2& p3, const Point2& p4, Point2& out, float& t, float& u);

// Appends where the infinite line p1-p2 meets the circle: one point when it touches,
// else two, the one further along p1->p2 first. Equal p1 and p2 give no line.
bool LineCircleIntersection(
    const DPoint2& p1, const DPoint2& p2, const DPoint2& centre, double radius, QList<DPoint2>& points);

// Whether the segment crosses or touches the rectangle's border, or lies inside it.
// A segment shorter than 1e-5 along both axes never counts.
bool SegmentIntersectsRect(const Point2& p, const Point2& q, const Rect2& rect);

// Over the heights both segments share, the horizontal offset of a-b from c-d with the
// smallest magnitude, sampled at the segments' end heights: positive when a-b lies on
// the high-x side.
bool SegmentGapAlongX(Point2 a, Point2 b, Point2 c, Point2 d, float& gap);
// The same with the axes exchanged.
bool SegmentGapAlongY(Point2 a, Point2 b, Point2 c, Point2 d, float& gap);

// Position of p's foot on the line a-b: 0 at a, 1 at b; 0 when a equals b.
double ProjectPointParam(const DPoint2& p, const DPoint2& a, const DPoint2& b);

// The largest distance of an inner point of the run from the chord between its first
// and last point.
float MaxChordDeviation(std::span<const Point2> points);
