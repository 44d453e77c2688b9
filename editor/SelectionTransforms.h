#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"
#include "editor/HandleMarker.h"

// The arithmetic of the selection tool's handle drags.

// The point a scale handle scales about: the bounds centre when centred
// (Ctrl), else the edge or corner opposite the handle.
Point2 ComputeScaleOrigin(const HandleMarker& handle, const Rect2& bounds, bool centred);

// The factors that take the handle's side of the bounds by the drag offset:
// per moved axis (the span from the fixed point to the handle's side plus
// the offset) over that span, 1 for an axis the handle does not move or a
// span within 1e-4. A corner keeps the aspect ratio (the larger factor on
// both axes, each keeping its sign) unless free (Shift).
Point2 ComputeScaleFactors(
    const HandleMarker& handle, const Rect2& bounds, const Point2& fixed, const Point2& offset, bool free);

// Radians from the press to the current point as seen from the centre, in
// steps of 15 degrees with snap (Shift), 5 with fine (Ctrl), 45 with both.
float ComputeRotationAngle(
    const Point2& centre, const Point2& press, const Point2& current, bool fine, bool snap);

// A rotation in degrees as the status shows it, in (-180, 180].
float DisplayDegrees(float radians);

// The corner radius a drag to the local point gives a rectangle of the half
// sizes: positive from the corner along x, negative (concave) along y.
float CornerRadiusForPoint(const Point2& local, const Point2& halfSize);

// The side count a drag to the local point (after axis mirroring) gives a
// polygon: 3 on its +y axis growing to 20 on its +x axis.
int PolygonSidesForPoint(const Point2& local);

// Where the shape controls of a single rectangle or polygon sit, in the
// shape's own coordinates.
Point2 CornerRadiusHandlePoint(float radius, const Point2& halfSize);
Point2 PolygonSidesHandlePoint(int sides, const Point2& radii, bool mirrorX, bool mirrorY);
