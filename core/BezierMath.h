#pragma once

#include "core/DPoint2.h"
#include "core/Point2.h"

#include <QList>

#include <array>

// A cubic Bezier as four consecutive points: start, first control, second control, end.
using BezierCurve = std::array<Point2, 4>;

// Halves a curve at t = 1/2 by de Casteljau's construction.
inline void HalveBezier(const BezierCurve& c, BezierCurve& left, BezierCurve& right)
{
    const Point2 m01 = (c[0] + c[1]) * 0.5f;
    const Point2 m12 = (c[1] + c[2]) * 0.5f;
    const Point2 m23 = (c[2] + c[3]) * 0.5f;
    const Point2 m012 = (m01 + m12) * 0.5f;
    const Point2 m123 = (m12 + m23) * 0.5f;
    const Point2 mid = (m012 + m123) * 0.5f;
    left = { c[0], m01, m012, mid };
    right = { mid, m123, m23, c[3] };
}

Point2 BezierPoint(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, float t);
// The derivative, not normalised.
Point2 BezierTangent(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, float t);

// The piece from B(t0) to B(t1); runs backwards when t0 > t1.
void BezierSubCurve(const BezierCurve& curve, float t0, float t1, BezierCurve& out);

// Parameter of the curve point nearest to p, by a grid search that narrows the range
// on every pass.
float BezierNearestParam(const Point2& p, const Point2& p0, const Point2& p1, const Point2& p2,
    const Point2& p3, int passes = 20, float tLo = 0.0f, float tHi = 1.0f, int samples = 8);
float BezierPointDistance(
    const Point2& p, const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, float& t);

// The curve's midpoint lies within the tolerance of its chord's midpoint.
bool BezierIsFlat(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, float toleranceSq);
// Boxes of the control points of both halves of each curve meet (touching counts).
bool BezierBoundsOverlap(const BezierCurve& a, const BezierCurve& b);

// Appends the crossings of a and b to points, with their parameters on a mapped into
// tA..tB. Coinciding curves give no crossings. Returns whether any were appended.
bool IntersectBeziers(const BezierCurve& a, const BezierCurve& b, float tolerance, QList<Point2>& points,
    QList<float>& params, float tA = 0.0f, float tB = 1.0f);
// Each self-crossing is appended twice, once with its parameter on either branch.
bool SelfIntersectBezier(
    const BezierCurve& curve, float tolerance, QList<Point2>& points, QList<float>& params);

// Real roots of a*t^3 + b*t^2 + c*t + d, sorted with missing roots (-1) last. A cubic
// keeps roots in [0, 1] only; when the cubic term is small the curve is solved as a
// quadratic or linear first, and those roots are not limited.
void SolveCubicUnit(double a, double b, double c, double d, double& r0, double& r1, double& r2);

// Whether the curve is a circular arc; writes centre and radius only then.
bool BezierArcFit(const DPoint2& p0, const DPoint2& p1, const DPoint2& p2, const DPoint2& p3, DPoint2& centre,
    double& radius);
bool BezierArcFit(
    const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, Point2& centre, float& radius);
