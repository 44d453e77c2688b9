#pragma once

#include "core/DPoint2.h"
#include "core/Point2.h"

#include <QList>

#include <functional>

// A NURBS curve as a DXF SPLINE gives it, with the two ways of turning it into
// path geometry: exact conversion into cubic Beziers for the common kind
// (degree 2 or 3, unit weights, evenly spaced knots), and sampling into a
// polyline within a tolerance for the rest.
class NurbsCurve
{
public:
    // Falls back on unit weights when their count does not match, then sets
    // the domain. A knot vector that fits the control points keeps its own
    // domain [knot p, knot n], the curve clamped to it exactly; one that
    // does not is clamped at both ends, and a periodic curve wrapped.
    void Prepare(bool periodic);
    // A periodic curve given as one period (one knot more than control
    // points) spelled out into an ordinary curve over that period.
    void UnrollPeriod();
    // The same curve with its knot vector clamped to its domain, by knot
    // insertion; the knots must fit the control points.
    void ClampToDomain();

    // Cox-de Boor basis value N(i, q, u) over the knots.
    double Basis(int i, int q, double u) const;
    // The point at t in [0, 1] over the domain. At t = 1 every half-open basis
    // interval is empty and the answer is (0, 0): samplers take the end point
    // themselves.
    DPoint2 PointAt(double t) const;

    // Fills output with four points per cubic segment; false when the curve
    // is not of the kind that converts exactly.
    bool ToBezier();
    // Boehm's knot insertion; false when u lies in no knot span.
    bool InsertKnot(double u);

    // Appends the sampled polyline to points; a zig-zag of control points
    // may sample into millions of them. keepGoing, when set, is asked after
    // every EmitBatch points with how many there are: false stops the
    // sampling, and stopped says the polyline is not whole.
    void Flatten(double tolerance, bool closed);
    static constexpr qsizetype EmitBatch = 1024;
    std::function<bool(qsizetype points)> keepGoing;
    bool stopped = false;
    void Subdivide(const DPoint2& p0, const DPoint2& p1, double t0, double t1, double tolerance);

    int degree = 0;
    bool periodic = false;
    double domainStart = 0.0;
    double domainLength = 0.0;
    QList<DPoint2> controlPoints;
    QList<double> weights;
    QList<double> knots;
    // ToBezier: start, first control, second control, end per segment.
    QList<Point2> output;
    // Flatten: the polyline.
    QList<Point2> points;

private:
    void Emit(const Point2& p);
    int subdivisionDepth = 0;
};

// The cubic through the fit points, as CAD programs interpolate a spline
// given only by them: continuous in curvature over their chord lengths,
// with the given end tangents (directions; a zero one is none) or natural
// ends, a closed one periodic through its first point again. Four points
// per Bezier segment; empty for fewer than two distinct points.
QList<Point2> FitPointBeziers(
    const QList<DPoint2>& fitPoints, const DPoint2& startTangent, const DPoint2& endTangent, bool closed);

// In knots[lo..hi]: the first of a run of knots equal to x, else the first
// index whose knot is greater than x.
int FindKnotIndex(double x, const QList<double>& knots, int lo, int hi);
