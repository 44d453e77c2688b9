#pragma once

#include "core/BezierMath.h"
#include "core/DPoint2.h"
#include "core/Point2.h"

#include <QList>

#include <array>

// A curve split in two: [0..3] is the left piece and [3..6] the right one.
using SplitBezier = std::array<Point2, 7>;

// de Casteljau split at t; t is not clamped.
void SplitCubicBezier(const BezierCurve& curve, float t, SplitBezier& out);

// Appends p0, the interior points and p3. Subdivision stops ten levels down, so at
// most 1023 interior points are added.
void FlattenBezier(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, float tolerance,
    QList<Point2>& points);
void FlattenBezier(const DPoint2& p0, const DPoint2& p1, const DPoint2& p2, const DPoint2& p3,
    double tolerance, QList<DPoint2>& points);

// Appends an arc of at most one turn as cubic segments of up to a quarter turn, four
// points per segment (start, controls, end). Angles in radians; the arc runs
// clockwise when startAngle > endAngle. Returns the list's count divided by 4.
int AppendArcBeziers(
    const Point2& centre, float radius, float startAngle, float endAngle, QList<Point2>& points);

// Whether p lies within the tolerance of the curve. Callers pass depth 0.
bool BezierHitTest(const Point2& p, const BezierCurve& curve, float tolerance, int depth = 0);

// Appends where the segment a-b meets the curve, with the curve parameters. Ends of
// either that lie on the other are reported as well, so a point may appear more than
// once. Returns whether the point list is non-empty afterwards.
bool IntersectBezierLine(
    const Point2& a, const Point2& b, const BezierCurve& curve, QList<Point2>& points, QList<float>& params);
// As IntersectBezierLine, true only when a found point lies on the segment itself.
bool SegmentCrossesBezier(
    const Point2& a, const Point2& b, const BezierCurve& curve, QList<Point2>& points, QList<float>& params);
