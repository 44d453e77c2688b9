#pragma once

#include "core/DPoint2.h"

#include <QList>

#include <utility>

// Double-precision cubic Bezier helpers of the planar arrangement. A line travels
// through them as a cubic whose controls sit at 1/3 and 2/3 of its chord, so lines
// and curves share every code path.

struct DBezier
{
    DPoint2 p0;
    DPoint2 c1;
    DPoint2 c2;
    DPoint2 p3;
};

// The arrangement's one snapping distance, always compared squared.
namespace ArrangementTol {
inline constexpr double Snap = 1.0 / 32.0;
inline constexpr double SnapSq = 1.0 / 1024.0;
inline constexpr double Flatten = 0.01;
// A closed piece smaller than this (width plus height of its control box) vanishes.
inline constexpr double MinClosedPiece = 0.125;
inline constexpr double MinFaceArea = 1.0 / 1024.0;
inline constexpr double FaceProbe = 0.001;
inline constexpr double SameAngle = 1e-6;
} // namespace ArrangementTol

inline bool NearSnap(const DPoint2& a, const DPoint2& b)
{
    return (a - b).LengthSquared() <= ArrangementTol::SnapSq;
}

DBezier LineBezier(const DPoint2& a, const DPoint2& b);
DPoint2 BezierPointAt(const DBezier& c, double t);
void BezierControlBounds(const DBezier& c, DPoint2& lo, DPoint2& hi);
// Width plus height of the control box.
double BezierControlSize(const DBezier& c);
void SplitBezierAt(const DBezier& c, double t, DBezier& left, DBezier& right);
// The piece between a and b, 0 <= a < b <= 1.
DBezier BezierSubCurve(const DBezier& c, double a, double b);
// Direction in which the curve leaves the given end (0 start, 1 end), not normalised;
// falls back through the other control and the other end to (1, 0).
DPoint2 BezierEndTangent(const DBezier& c, int side);
// Both controls within 1e-5 of the chord's line.
bool BezierIsFlat(const DBezier& c);
double BezierClosestParam(const DBezier& c, const DPoint2& p);
// Whether d runs along c (in either direction) within the snapping distance.
bool BezierCovers(const DBezier& c, const DBezier& d);
// Appends (parameter on a, parameter on b) of each crossing, mapped into the ranges
// [a0, a1] and [b0, b1]; a crossing near a subdivision border may come twice.
void IntersectBeziers(const DBezier& a, double a0, double a1, const DBezier& b, double b0, double b1,
    int depth, QList<std::pair<double, double>>& out);
