#pragma once

// Fitting a dense polyline (a freehand stroke, the points of a path to be
// simplified) with a short chain of lines, circular arcs and cubic Beziers
// that stays within a tolerance of every point. The polyline is split at
// sharp corners; between corners pieces are fitted greedily from the start,
// each as long as the tolerance allows, and consecutive pieces share their
// tangent, so the result is smooth except at the corners.

#include "core/Point2.h"

#include <QList>

#include <cstdint>

struct CurveFitParams
{
    enum Kinds : int
    {
        Lines = 1,
        Arcs = 2,
        Cubics = 4,
        AllKinds = 7
    };

    // Largest distance of an input point from the pieces (mm); none fits at 0.
    float tolerance = 0.0f;
    // Bits of Kinds; a value without any means lines only.
    int kinds = Lines;
    // Turning angle in degrees above which a point is a corner.
    float cornerAngle = 60.0f;
    // The corner test looks this many tolerances along the polyline each way.
    float spanFactor = 3.0f;
    // Between two neighbouring points a cubic may stray from their chord by
    // this fraction of the chord length plus the tolerance.
    float bulgeFactor = 0.5f;
};

struct FittedPiece
{
    enum Kind : int
    {
        Line = 0,
        Arc = 1,
        Cubic = 2
    };

    int kind = Line;
    // Input indices; the next piece starts at endIndex.
    int startIndex = 0;
    int endIndex = 0;
    // Set when the piece starts at a corner, or at the start of the fit
    // without a start tangent.
    uint8_t corner = 0;
    Point2 start {};
    Point2 end {};
    // A cubic's controls; a line or an arc holds its start and end here.
    Point2 control1 {};
    Point2 control2 {};
    Point2 centre {};
    float radius = 0.0f;
    // Radians: the start point's angle about the centre and the signed
    // sweep (positive counter-clockwise), never more than half a circle.
    float startAngle = 0.0f;
    float sweep = 0.0f;
};

// Fits points first..last, appending the pieces to out. A start tangent is
// used unless first is a corner; an end tangent binds the last piece. Does
// nothing unless 0 <= first < last < points.size() and the tolerance is
// above 0.
void FitCurves(const QList<Point2>& points, int first, int last, const CurveFitParams& params,
    QList<FittedPiece>& out, const Point2* startTangent, const Point2* endTangent);

// FitCurves with the span factor 3 and the bulge factor 0.5 of every caller.
void FitCurvesWith(const QList<Point2>& points, int first, int last, float tolerance, int kinds,
    float cornerAngle, QList<FittedPiece>& out, const Point2* startTangent, const Point2* endTangent);

// Fits a whole stroke whose two ends may meet smoothly: when the stroke ends
// running on in the direction it started (within the corner angle), both
// ends share one tangent. True when they did.
bool PathEndDirections(const QList<Point2>& points, const CurveFitParams& params, QList<FittedPiece>& out);

// Unit directions in which a piece ends and starts.
Point2 SegmentDirection(const FittedPiece& piece);
Point2 SegmentStartDirection(const FittedPiece& piece);
